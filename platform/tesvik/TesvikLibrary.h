// What the sources of the capture library take from its start-up: the SDK's camera calls, the
// message numbers and the program's poster.
#pragma once

#include "platform/tesvik/CaptureSource.h"
#include "platform/tesvik/SdkCameraApi.h"
#include "platform/tesvik/Tesvik.h"

struct TesvikLibraryContext {
    SdkCameraApi camera;
    TesvikMessages messages;
    TesvikPoster poster = nullptr;
    void (*triggerFrame)() = nullptr;
};

TesvikLibraryContext TesvikContext();
