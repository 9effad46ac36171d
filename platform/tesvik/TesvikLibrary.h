// What the sources of the capture library take from its start-up: the SDK's camera calls, the
// message numbers and the program's poster.
#pragma once

#include "platform/tesvik/CaptureSource.h"
#include "platform/tesvik/NetworkApi.h"
#include "platform/tesvik/SdkCameraApi.h"
#include "platform/tesvik/Tesvik.h"
#include "platform/tesvik/TesvikSource.h"

#include <string>

#include <memory>

struct TesvikLibraryContext {
    SdkCameraApi camera;
    NetworkApi network;
    TesvikMessages messages;
    TesvikPoster poster = nullptr;
    void (*triggerFrame)() = nullptr;
    // What an SDK camera is opened with after its id: its white-balance mode and the settings
    // store kept under the user's profile.
    std::u16string sdkOpenOptions;
    // The program's window of the start-up record (the main frame).
    uint64_t notifyWindow = 0;
};

TesvikLibraryContext TesvikContext();
// How a source reports to the program's window rather than to its view (empty before the
// library is started).
TesvikNotify TesvikProgramNotifier(const TesvikLibraryContext& context);

// Puts a source opened apart from tesvik_device and tesvik_file under a new handle (0 for
// null); it reports to notify.
TesvikHandle TesvikAddSource(std::shared_ptr<CaptureSource> source, TesvikNotify notify);
// The open source behind a handle, or null.
std::shared_ptr<CaptureSource> TesvikFindSource(TesvikHandle handle);
// How the source behind a handle reports to its view window (empty when none).
TesvikNotify TesvikNotifierOf(TesvikHandle handle);
