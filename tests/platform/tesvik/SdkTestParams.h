// The start-up values the tesvik layer gets in these tests: the SDK library the build made
// (PELMORA_LIBRARY_PATH) and the message numbers the application gives the layer; the emulated
// cameras' settings home and the tests' wait.
#pragma once

#include "platform/tesvik/Tesvik.h"
#include "tests/RealTimeSlack.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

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

// A fresh settings home for the emulated cameras named by models (a camera keeps its settings
// there between opens), and the SDK library loaded: null when it could not be (dlerror says why).
inline void* LoadEmulatedSdk(const std::filesystem::path& home, const char* models)
{
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("PELMORA_SYSTEM_SETTINGS", "/nonexistent/pelmora-test.key", 1);
    setenv("PELMORA_EMULATE", models, 1);
    return dlopen(PELMORA_LIBRARY_PATH, RTLD_NOW);
}

// Polls until done holds or the deadline (the sanitizer's slack included) passes.
inline bool TesvikTestWait(const std::function<bool()>& done, int ms = 10000)
{
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(ms) * ORB_REAL_TIME_SLACK;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
