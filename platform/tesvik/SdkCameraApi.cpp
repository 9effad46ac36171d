// Binding the camera SDK's camera calls by their prefixed names.
#include "platform/tesvik/SdkCameraApi.h"

#include "platform/win/InterfaceSlots.h"

#include <dlfcn.h>

#include <cstdio>

namespace {

// The pointer type of out sets the signature the symbol is called with; dlsym checks only the
// name, so a wrong declaration in SdkCameraApi still binds.
template <class Fn> void Bind(void* library, const char* prefix, const char* name, Fn& out)
{
    char full[128];
    const int n = std::snprintf(full, sizeof full, "%s_%s", prefix, name);
    // snprintf returns the full length even when it cuts the text, so a name of 128 characters or
    // more gives null instead of a lookup of its first 127.
    out = (n > 0 && size_t(n) < sizeof full) ? reinterpret_cast<Fn>(dlsym(library, full)) : nullptr;
}

// The hook has no export: it is set through the camera object's own table.
int32_t PutRawFrameHookBySlot(void* camera, SdkRawFrameHook hook, void* ctx)
{
    const auto put = InterfaceSlots::Slot<SdkPutRawFrameHook>(camera, SdkSlotRawFrameHook);
    // The negative result makes SdkSource::InstallRawHook count the hook as not installed.
    return put ? put(camera, hook, ctx) : -1;
}

} // namespace

bool BindSdkCameraApi(void* library, SdkCameraApi& api)
{
    // Cleared first, so a failed bind leaves no pointers from an earlier library.
    api = SdkCameraApi{};
    if (!library)
        return false;
    auto prefixFn = reinterpret_cast<const char* (*)()>(dlsym(library, "DllPrefix"));
    const char* prefix = prefixFn ? prefixFn() : nullptr;
    if (!prefix)
        return false;
    Bind(library, prefix, "Open", api.open);
    Bind(library, prefix, "Close", api.close);
    Bind(library, prefix, "StartPullModeWithCallback", api.startPull);
    Bind(library, prefix, "PullImageV3", api.pullImage);
    Bind(library, prefix, "Stop", api.stop);
    Bind(library, prefix, "Snap", api.snap);
    Bind(library, prefix, "get_Size", api.getSize);
    Bind(library, prefix, "get_StillResolution", api.getStillResolution);
    Bind(library, prefix, "get_StillResolutionNumber", api.getStillResolutionNumber);
    Bind(library, prefix, "get_eSize", api.getESize);
    Bind(library, prefix, "put_eSize", api.putESize);
    Bind(library, prefix, "put_Option", api.putOption);
    Bind(library, prefix, "get_Option", api.getOption);
    // Never null after a bind, so only the call's result tells whether a camera takes the hook.
    api.putRawFrameHook = &PutRawFrameHookBySlot;
    Bind(library, prefix, "get_RawFormat", api.getRawFormat);
    Bind(library, prefix, "deBayerV2", api.deBayer);
    // True even when exports were missing; SdkSource::Open checks complete() before using the
    // table.
    return true;
}
