// The start-up values the tesvik layer gets in these tests: the SDK library the build made
// (PELMORA_LIBRARY_PATH) and the message numbers the application gives the layer.
#pragma once

#include "platform/tesvik/Tesvik.h"

#include <string>

inline TesvikInitParams SdkTestParams()
{
    // The layer may keep the path for as long as it runs.
    static const std::u16string path = [] {
        std::u16string p;
        for (const char* c = PELMORA_LIBRARY_PATH; *c; ++c)
            p.push_back(char16_t(*c));
        return p;
    }();
    TesvikInitParams params{};
    params.sdkLibrary = path.c_str();
    params.msgCameraEvent = 1128;
    params.msgVideoSize = 1131;
    params.msgCaptureState = 1126;
    params.msgRedraw = 2124;
    params.msgCaptureRequest = 2125;
    return params;
}
