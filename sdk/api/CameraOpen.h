// CameraOpen: camera enumeration into device records, the id grammar of open, and open itself.
#pragma once

#include "sdk/api/PelmoraInterface.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// What an id text asks for: the camera id alone and the settings option string (the prefix's
// defaults followed by the caller's options).
struct OpenRequest {
    std::u16string id;
    std::u16string options;
};
// Reads an optional "$" or "@" prefix, the camera id and ";options"; nothing for an empty text.
std::optional<OpenRequest> ParseOpenId(std::u16string_view text);

// The cameras present: USB cameras in model-table order (rows, their product ids, then the
// device index), then the cameras of the other sources; names shared by several cameras get
// " #1", " #2" ... in list order. withoutFilterWheels leaves out models with the filter-wheel
// flag.
std::vector<PelmoraDeviceRecord> EnumCameras(bool withoutFilterWheels);
// Copies at most kPelmoraMaxDevices records to out (when given); the number copied.
uint32_t CopyRecords(const std::vector<PelmoraDeviceRecord>& records, PelmoraDeviceRecord* out);

// Open by id text (the common road of every open export); null when nothing opens.
IPelmora* OpenInternal(std::u16string_view text);
// Opens the first enumerated camera, keeping the prefix's options.
IPelmora* OpenFirst(char16_t prefix);

// A further source of cameras (GigE): it appends its records and opens ids beginning "~" (the
// text after "~" and the option string). Null functions remove the source.
struct CameraSource {
    void (*enumerate)(std::vector<PelmoraDeviceRecord>& out) = nullptr;
    IPelmora* (*open)(std::u16string_view id, std::u16string_view options) = nullptr;
};
void SetCameraSource(const CameraSource& source);

} // namespace pelmora
