// ExportsStreaming: the exported start, pull and companion-interface wrappers.
#include "sdk/api/ApiTrace.h"
#include "sdk/api/ExportMacros.h"
#include "sdk/api/PelmoraExports.h"
#include "sdk/api/PelmoraInterface.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/camera/CameraRegistry.h"

#include <cstring>

using namespace pelmora;

namespace {

// Pull mode with a null event callback still needs a callback to mark pull mode.
void IgnoreEvent(uint32_t, void*) {}

// Shared body of the pull exports that report a PelmoraFrameInfoV2; still picks the vtable slot.
// The exports without a row pitch parameter pass 0 together with the row-pitch trace name, so a
// Pelmora_PullImageV2 call is logged as Pelmora_PullImageWithRowPitchV2 with pitch 0.
HRESULT PullV2(IPelmora* h, bool still, void* buffer, int32_t bits, int32_t rowPitch,
               PelmoraFrameInfoV2* info, const char* traceName) {
    // Tracing comes before the checks, so a call that is then refused still leaves its arguments
    // in the trace.
    if (TraceOn())
        ApiTrace(traceName, "%p, %p, %d, %d, %p", static_cast<void*>(h), buffer, bits, rowPitch,
                 static_cast<void*>(info));
    // The pin is tested before h->vtbl is read and lives until the function returns, so it spans
    // the whole vtable call. Keep it a named local: an unnamed temporary would end at its own
    // semicolon.
    const CameraPin pin(h);
    // One of the two outputs may be null, but not both. A null buffer with a valid info goes
    // through, as does a buffer without info.
    if (!pin || (buffer == nullptr && info == nullptr))
        return HrInvalidArg;
    return still ? h->vtbl->PullStillImageV2(h, buffer, bits, rowPitch, info)
                 : h->vtbl->PullImageV2(h, buffer, bits, rowPitch, info);
}

// Width-and-height form of the pull, built on the same V2 slots as PullV2: it supplies its own
// info record and copies two fields out of it.
HRESULT PullSize(IPelmora* h, bool still, void* buffer, int32_t bits, int32_t rowPitch,
                 int32_t* width, int32_t* height, const char* traceName) {
    if (TraceOn())
        ApiTrace(traceName, "%p, %p, %d, %d, %p, %p", static_cast<void*>(h), buffer, bits, rowPitch,
                 static_cast<void*>(width), static_cast<void*>(height));
    const CameraPin pin(h);
    // Without a buffer both size pointers are needed: buffer null, width set and height null is
    // refused. With a buffer either or both may be null, and the missing sizes are simply not
    // reported.
    if (!pin || (buffer == nullptr && (width == nullptr || height == nullptr)))
        return HrInvalidArg;
    // The local record is passed on each call, whichever sizes the caller asked for, and starts
    // zeroed.
    PelmoraFrameInfoV2 info{};
    const HRESULT hr = still ? h->vtbl->PullStillImageV2(h, buffer, bits, rowPitch, &info)
                             : h->vtbl->PullImageV2(h, buffer, bits, rowPitch, &info);
    // A negative result returns here, leaving the caller's width and height untouched. Zero and
    // positive results go on to the copy and are returned unchanged.
    if (hr < 0)
        return hr;
    if (width)
        *width = static_cast<int32_t>(info.width);
    if (height)
        *height = static_cast<int32_t>(info.height);
    return hr;
}

// Each start export ends in this one vtable call, and the arguments left null tell the modes
// apart: push passes exactly one of v1, v2 and v4, pull passes none of them and gives either an
// event callback or a window with a message. It checks nothing itself, so callers must pin the
// handle and validate first.
HRESULT Start(IPelmora* h, PelmoraPushCallbackV1 v1, PelmoraPushCallbackV2 v2,
              PelmoraPushCallbackV4 v4, void* ctx, PelmoraEventCallback ev, void* evCtx,
              void* window, uint32_t message) {
    return h->vtbl->start(h, v1, v2, v4, nullptr, nullptr, ctx, ev, evCtx, window, message, 0);
}

// Asks the camera for a companion interface and returns null when the query fails, which the
// getters below turn into HrNotImpl. The cast from void* is unchecked, so iid must be the
// identifier of Companion; a mismatched pair would call through the wrong table.
template <typename Companion> Companion* QueryCompanion(IPelmora* h, const PelmoraGuid& iid) {
    void* out = nullptr;
    if (h->vtbl->QueryInterface(h, &iid, &out) < 0)
        return nullptr;
    return static_cast<Companion*>(out);
}

} // namespace

// Push start with the V1 frame callback and no event callback.
PELMORA_EXPORT HRESULT Pelmora_StartPushMode(IPelmora* h, PelmoraPushCallbackV1 fn, void* ctx) {
    if (TraceOn())
        ApiTrace("Pelmora_StartPushMode", "%p, %p, %p", static_cast<void*>(h), FnPtr(fn), ctx);
    const CameraPin pin(h);
    // A null fn is refused because Start would otherwise receive neither a frame callback, an
    // event callback nor a window.
    if (!pin || fn == nullptr)
        return HrInvalidArg;
    return Start(h, fn, nullptr, nullptr, ctx, nullptr, nullptr, nullptr, 0);
}

// Same as the V1 start, except that fn goes into the second callback position; the V1 and V4
// positions stay null.
PELMORA_EXPORT HRESULT Pelmora_StartPushModeV2(IPelmora* h, PelmoraPushCallbackV2 fn, void* ctx) {
    if (TraceOn())
        ApiTrace("Pelmora_StartPushModeV2", "%p, %p, %p", static_cast<void*>(h), FnPtr(fn), ctx);
    const CameraPin pin(h);
    if (!pin || fn == nullptr)
        return HrInvalidArg;
    return Start(h, nullptr, fn, nullptr, ctx, nullptr, nullptr, nullptr, 0);
}

// Uses the same V2 callback type and position as Pelmora_StartPushModeV2, and adds an event
// callback with a context of its own. Only fn is required: with ev and evCtx null the call to
// Start is identical to the V2 one.
PELMORA_EXPORT HRESULT Pelmora_StartPushModeV3(IPelmora* h, PelmoraPushCallbackV2 fn, void* ctx,
                                               PelmoraEventCallback ev, void* evCtx) {
    if (TraceOn())
        ApiTrace("Pelmora_StartPushModeV3", "%p, %p, %p, %p, %p", static_cast<void*>(h), FnPtr(fn),
                 ctx, FnPtr(ev), evCtx);
    const CameraPin pin(h);
    if (!pin || fn == nullptr)
        return HrInvalidArg;
    return Start(h, nullptr, fn, nullptr, ctx, ev, evCtx, nullptr, 0);
}

// Differs from the V3 start only in the frame callback type, which goes into the v4 position. Here
// too ev may be null.
PELMORA_EXPORT HRESULT Pelmora_StartPushModeV4(IPelmora* h, PelmoraPushCallbackV4 fn, void* ctx,
                                               PelmoraEventCallback ev, void* evCtx) {
    if (TraceOn())
        ApiTrace("Pelmora_StartPushModeV4", "%p, %p, %p, %p, %p", static_cast<void*>(h), FnPtr(fn),
                 ctx, FnPtr(ev), evCtx);
    const CameraPin pin(h);
    if (!pin || fn == nullptr)
        return HrInvalidArg;
    return Start(h, nullptr, nullptr, fn, ctx, ev, evCtx, nullptr, 0);
}

// Pull start with events delivered by callback. A null ev is accepted, unlike a null fn in the
// push starts.
PELMORA_EXPORT HRESULT Pelmora_StartPullModeWithCallback(IPelmora* h, PelmoraEventCallback ev,
                                                         void* ctx) {
    if (TraceOn())
        ApiTrace("Pelmora_StartPullModeWithCallback", "%p, %p, %p", static_cast<void*>(h),
                 FnPtr(ev), ctx);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    // All frame callbacks are null, so ctx travels in the event context position, not the frame
    // one. IgnoreEvent stands in for a null ev, so start still receives a callback.
    return Start(h, nullptr, nullptr, nullptr, nullptr, ev ? ev : IgnoreEvent, ctx, nullptr, 0);
}

// Second exported name for the same start. It forwards to the other export, which does the
// tracing, pinning and checking, so the trace shows the Pelmora_ name.
PELMORA_EXPORT HRESULT DllStartPullModeWithCallback(IPelmora* h, PelmoraEventCallback ev,
                                                    void* ctx) {
    return Pelmora_StartPullModeWithCallback(h, ev, ctx);
}

// Pull start with events announced by a window message; no callback of either kind is passed.
PELMORA_EXPORT HRESULT Pelmora_StartPullModeWithWndMsg(IPelmora* h, void* window,
                                                       uint32_t message) {
    if (TraceOn())
        ApiTrace("Pelmora_StartPullModeWithWndMsg", "%p, %p, %u", static_cast<void*>(h), window,
                 message);
    const CameraPin pin(h);
    // The window and message are the only sign of this mode in the call to Start, so a null window
    // or a message of 0 is refused.
    if (!pin || window == nullptr || message == 0)
        return HrInvalidArg;
    return Start(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, window, message);
}

PELMORA_EXPORT HRESULT Pelmora_PullImageWithRowPitchV2(IPelmora* h, void* buffer, int32_t bits,
                                                       int32_t rowPitch, PelmoraFrameInfoV2* info) {
    return PullV2(h, false, buffer, bits, rowPitch, info, "Pelmora_PullImageWithRowPitchV2");
}
// Calls PullV2 directly with the Pelmora_ trace name, so the trace does not show which of the two
// exports was used.
PELMORA_EXPORT HRESULT DllPullImageWithRowPitchV2(IPelmora* h, void* buffer, int32_t bits,
                                                  int32_t rowPitch, PelmoraFrameInfoV2* info) {
    return PullV2(h, false, buffer, bits, rowPitch, info, "Pelmora_PullImageWithRowPitchV2");
}
// Passes a row pitch of 0, leaving the choice of row layout to the vtable method.
PELMORA_EXPORT HRESULT Pelmora_PullImageV2(IPelmora* h, void* buffer, int32_t bits,
                                           PelmoraFrameInfoV2* info) {
    return PullV2(h, false, buffer, bits, 0, info, "Pelmora_PullImageWithRowPitchV2");
}
// Goes through PullSize, so a null buffer is accepted only with both width and height present.
PELMORA_EXPORT HRESULT Pelmora_PullImageWithRowPitch(IPelmora* h, void* buffer, int32_t bits,
                                                     int32_t rowPitch, int32_t* width,
                                                     int32_t* height) {
    return PullSize(h, false, buffer, bits, rowPitch, width, height,
                    "Pelmora_PullImageWithRowPitch");
}
PELMORA_EXPORT HRESULT Pelmora_PullImage(IPelmora* h, void* buffer, int32_t bits, int32_t* width,
                                         int32_t* height) {
    return PullSize(h, false, buffer, bits, 0, width, height, "Pelmora_PullImageWithRowPitch");
}
// The still exports mirror the live ones and differ in the true flag, which selects
// PullStillImageV2, and in the trace name.
PELMORA_EXPORT HRESULT Pelmora_PullStillImageWithRowPitchV2(IPelmora* h, void* buffer, int32_t bits,
                                                            int32_t rowPitch,
                                                            PelmoraFrameInfoV2* info) {
    return PullV2(h, true, buffer, bits, rowPitch, info, "Pelmora_PullStillImageWithRowPitchV2");
}
PELMORA_EXPORT HRESULT Pelmora_PullStillImageV2(IPelmora* h, void* buffer, int32_t bits,
                                                PelmoraFrameInfoV2* info) {
    return PullV2(h, true, buffer, bits, 0, info, "Pelmora_PullStillImageWithRowPitchV2");
}
PELMORA_EXPORT HRESULT Pelmora_PullStillImageWithRowPitch(IPelmora* h, void* buffer, int32_t bits,
                                                          int32_t rowPitch, int32_t* width,
                                                          int32_t* height) {
    return PullSize(h, true, buffer, bits, rowPitch, width, height,
                    "Pelmora_PullStillImageWithRowPitch");
}
PELMORA_EXPORT HRESULT Pelmora_PullStillImage(IPelmora* h, void* buffer, int32_t bits,
                                              int32_t* width, int32_t* height) {
    return PullSize(h, true, buffer, bits, 0, width, height, "Pelmora_PullStillImageWithRowPitch");
}

// Uses the V3 slots and the PelmoraFrameInfo record, so it cannot share PullV2, though the rules
// for null buffer and info are the same. Live or still is the caller's choice at run time: any
// nonzero still selects the still slot.
PELMORA_EXPORT HRESULT Pelmora_PullImageV3(IPelmora* h, void* buffer, int32_t still, int32_t bits,
                                           int32_t rowPitch, PelmoraFrameInfo* info) {
    if (TraceOn())
        ApiTrace("Pelmora_PullImageV3", "%p, %p, %d, %d, %d, %p", static_cast<void*>(h), buffer,
                 still, bits, rowPitch, static_cast<void*>(info));
    const CameraPin pin(h);
    if (!pin || (buffer == nullptr && info == nullptr))
        return HrInvalidArg;
    return still ? h->vtbl->pullstillimageV3(h, buffer, bits, rowPitch, info)
                 : h->vtbl->pullimageV3(h, buffer, bits, rowPitch, info);
}

// Pattern of the companion getters from here on: pin, query, then return the companion's own
// result.
PELMORA_EXPORT HRESULT Pelmora_get_StillResolutionNumber(IPelmora* h) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    auto* c = QueryCompanion<IPelmoraStillImage>(h, IID_IPelmoraStillImage);
    // Two failures stay distinct: HrInvalidArg means the handle was refused, HrNotImpl that the
    // companion query gave nothing.
    return c ? c->vtbl->get_StillResolutionNumber(c) : HrNotImpl;
}

PELMORA_EXPORT HRESULT Pelmora_get_StillResolution(IPelmora* h, uint32_t index, int32_t* width,
                                                   int32_t* height) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    auto* c = QueryCompanion<IPelmoraStillImage>(h, IID_IPelmoraStillImage);
    return c ? c->vtbl->get_StillResolution(c, index, width, height) : HrNotImpl;
}

// An array parameter is a plain char* in C++, so the 32 is not enforced by the compiler.
PELMORA_EXPORT HRESULT Pelmora_get_SerialNumber(IPelmora* h, char serial[32]) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    auto* c = QueryCompanion<IPelmoraSerialNumber>(h, IID_IPelmoraSerialNumber);
    return c ? c->vtbl->get_SerialNumber(c, serial) : HrNotImpl;
}

// First of five getters that share the IPelmoraVersion companion; if that query fails, all five
// answer HrNotImpl.
PELMORA_EXPORT HRESULT Pelmora_get_FwVersion(IPelmora* h, char version[16]) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    auto* c = QueryCompanion<IPelmoraVersion>(h, IID_IPelmoraVersion);
    return c ? c->vtbl->get_FwVersion(c, version) : HrNotImpl;
}

PELMORA_EXPORT HRESULT Pelmora_get_HwVersion(IPelmora* h, char version[16]) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    auto* c = QueryCompanion<IPelmoraVersion>(h, IID_IPelmoraVersion);
    return c ? c->vtbl->get_HwVersion(c, version) : HrNotImpl;
}

PELMORA_EXPORT HRESULT Pelmora_get_ProductionDate(IPelmora* h, char date[10]) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    auto* c = QueryCompanion<IPelmoraVersion>(h, IID_IPelmoraVersion);
    return c ? c->vtbl->get_ProductionDate(c, date) : HrNotImpl;
}

PELMORA_EXPORT HRESULT Pelmora_get_FpgaVersion(IPelmora* h, char version[16]) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    auto* c = QueryCompanion<IPelmoraVersion>(h, IID_IPelmoraVersion);
    return c ? c->vtbl->get_FpgaVersion(c, version) : HrNotImpl;
}

// The revision comes back through the pointer; the return value carries only the status.
PELMORA_EXPORT HRESULT Pelmora_get_Revision(IPelmora* h, uint16_t* revision) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    auto* c = QueryCompanion<IPelmoraVersion>(h, IID_IPelmoraVersion);
    return c ? c->vtbl->get_Revision(c, revision) : HrNotImpl;
}
