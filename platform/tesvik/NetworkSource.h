// NetworkSource: a network camera (kind 2) or stream URL (kind 6) as a capture source, through
// the network-camera library: its push thread hands pictures into the mailbox.
#pragma once

#include "platform/tesvik/CaptureSource.h"
#include "platform/tesvik/NetworkApi.h"

#include <memory>
#include <string>

// The start of a source whose address did not open.
inline constexpr int32_t TesvikNetworkOpenFailed = int32_t(0x80004005u); // E_FAIL
// Event codes a network source posts when its stream ends.
inline constexpr int32_t TesvikEventStreamEnd = 0x01;  // a URL's stream is complete
inline constexpr int32_t TesvikEventCameraFailed = -1; // a network camera stopped delivering

class NetworkSource {
public:
    // Null without a usable network library or address; an address that does not open gives a
    // source whose start fails with TesvikNetworkOpenFailed.
    static std::unique_ptr<CaptureSource> Open(const NetworkApi& api, const std::u16string& address,
                                               int32_t kind, TesvikNotify notify,
                                               TesvikMessages messages);
};
