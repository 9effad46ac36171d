// ExportsCameraSpecial: exported camera wrappers whose checks or arguments depart from the plain
// frame.
#include "sdk/api/ApiTrace.h"
#include "sdk/api/ExportMacros.h"
#include "sdk/api/PelmoraExports.h"
#include "sdk/api/PelmoraInterface.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/camera/CameraRegistry.h"

using namespace pelmora;

namespace {

// Exported calls on an already open camera, each forwarding to a slot in the handle's function
// table. Except for the two process-mode functions, which ignore the handle, a call first builds a
// CameraPin and reads h->vtbl only if the pin tests true; otherwise it returns HrInvalidArg, null
// or nothing. Where a call is traced, the trace comes before the pin, so refused calls are logged
// as well. Names that share one slot go through a common helper.
HRESULT StillSlotFfc(IPelmora* h, const char* name) {
    if (TraceOn())
        ApiTrace(name, "%p", static_cast<void*>(h));
    // The pin is a named local so that it lasts until the slot call below has returned; an unnamed
    // temporary would be gone at the end of its own statement.
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->FfcOnce(h);
}

// The name reaches only the trace, so the two exports that come here behave the same otherwise.
HRESULT StillSlotDfc(IPelmora* h, const char* name) {
    if (TraceOn())
        ApiTrace(name, "%p", static_cast<void*>(h));
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->DfcOnce(h);
}

// Serves three exports, Pelmora_put_TempTintInit among them. The callback and its context go to
// the slot unchanged; only the handle is checked here.
HRESULT AwbForward(IPelmora* h, PelmoraTempTintCallback fn, void* ctx, const char* name) {
    if (TraceOn())
        ApiTrace(name, "%p, %p, %p", static_cast<void*>(h), FnPtr(fn), ctx);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->AwbOnce(h, fn, ctx);
}

HRESULT AbbForward(IPelmora* h, PelmoraBlackBalanceCallback fn, void* ctx, const char* name) {
    if (TraceOn())
        ApiTrace(name, "%p, %p, %p", static_cast<void*>(h), FnPtr(fn), ctx);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->AbbOnce(h, fn, ctx);
}

// Takes no name parameter, so a call through HandleST4PlusGuide is traced as Pelmora_ST4PlusGuide
// too.
HRESULT GuideForward(IPelmora* h, uint32_t direction, uint32_t duration) {
    if (TraceOn())
        ApiTrace("Pelmora_ST4PlusGuide", "%p, %u, %u", static_cast<void*>(h), direction, duration);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->ST4PlusGuide(h, direction, duration);
}

// Turns the slot's number into a status: 1 or any other positive value becomes HrOk, 0 becomes
// HrFalse, and a negative value is returned as it is.
HRESULT GuideState(IPelmora* h) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    const HRESULT running = h->vtbl->ST4PlusGuideState(h);
    // Has to come before the test below, because a negative error is also non-zero and would
    // otherwise be reported as HrOk.
    if (running < 0)
        return running;
    return running ? HrOk : HrFalse;
}

} // namespace

PELMORA_EXPORT HRESULT Pelmora_put_AutoExpoEnable(IPelmora* h, int32_t mode) {
    if (TraceOn())
        ApiTrace("Pelmora_put_AutoExpoEnable", "%p, %d", static_cast<void*>(h), mode);
    const CameraPin pin(h);
    // The cast covers both ends of the range in one comparison: 0, 1 and 2 pass, while -1 becomes
    // 4294967295 and is refused.
    if (!pin || static_cast<uint32_t>(mode) > 2)
        return HrInvalidArg;
    return h->vtbl->put_AutoExpoEnable(h, mode);
}

PELMORA_EXPORT HRESULT Pelmora_put_LEDState(IPelmora* h, uint16_t led, uint16_t state,
                                            uint16_t period) {
    // Traced before the adjustment below, so the log shows the period the caller gave and not the
    // one sent on.
    if (TraceOn())
        ApiTrace("Pelmora_put_LEDState", "%p, %hu, %hu, %hu", static_cast<void*>(h), led, state,
                 period);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    // A blinking LED needs a period the firmware can show.
    if (state == 2 && period < 500)
        period = 500;
    // In state 2 a period of 100 arrives here as 500 and one of 800 stays 800; in other states the
    // period is passed on untouched.
    return h->vtbl->put_LEDState(h, led, state, period);
}

PELMORA_EXPORT HRESULT Pelmora_get_RawFormat(IPelmora* h, uint32_t* fourcc, uint32_t* bitDepth) {
    const CameraPin pin(h);
    // Either output may be null if the caller wants just the other one, but asking for neither is
    // an error.
    if (!pin || (fourcc == nullptr && bitDepth == nullptr))
        return HrInvalidArg;
    return h->vtbl->get_RawFormat(h, fourcc, bitDepth);
}

PELMORA_EXPORT HRESULT Pelmora_put_Demosaic(IPelmora* h, PelmoraDemosaicCallback fn, void* ctx) {
    if (TraceOn())
        ApiTrace("Pelmora_put_Demosaic", "%p, %p, %p", static_cast<void*>(h), FnPtr(fn), ctx);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    // Nothing from the slot is passed back: HrOk here means that the handle was accepted.
    h->vtbl->put_Demosaic(h, fn, ctx);
    return HrOk;
}

PELMORA_EXPORT HRESULT Pelmora_Stop(IPelmora* h) {
    if (TraceOn())
        ApiTrace("Pelmora_Stop", "%p", static_cast<void*>(h));
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    h->vtbl->Stop(h);
    return HrOk;
}

PELMORA_EXPORT void Pelmora_Close(IPelmora* h) {
    if (TraceOn())
        ApiTrace("Pelmora_Close", "%p", static_cast<void*>(h));
    // A second close, or a handle never opened, is answered by doing nothing: the object is
    // already gone and must not be touched.
    const CameraPin pin(h);
    // The pin is still held while Close runs and is released when this function returns.
    if (pin)
        h->vtbl->Close(h);
}

PELMORA_EXPORT const ModelRecord* Pelmora_query_Model(IPelmora* h) {
    const CameraPin pin(h);
    // There is no status to return here, so a refused handle shows up as a null record.
    return pin ? h->vtbl->query_Model(h) : nullptr;
}

PELMORA_EXPORT HRESULT Pelmora_FfcOnce(IPelmora* h) {
    return StillSlotFfc(h, "Pelmora_FfcOnce");
}
PELMORA_EXPORT HRESULT Pelmora_FfcOnePush(IPelmora* h) {
    return StillSlotFfc(h, "Pelmora_FfcOnePush");
}
PELMORA_EXPORT HRESULT Pelmora_DfcOnce(IPelmora* h) {
    return StillSlotDfc(h, "Pelmora_DfcOnce");
}
PELMORA_EXPORT HRESULT Pelmora_DfcOnePush(IPelmora* h) {
    return StillSlotDfc(h, "Pelmora_DfcOnePush");
}

PELMORA_EXPORT HRESULT Pelmora_AwbOnce(IPelmora* h, PelmoraTempTintCallback fn, void* ctx) {
    return AwbForward(h, fn, ctx, "Pelmora_AwbOnce");
}
PELMORA_EXPORT HRESULT Pelmora_AwbOnePush(IPelmora* h, PelmoraTempTintCallback fn, void* ctx) {
    return AwbForward(h, fn, ctx, "Pelmora_AwbOnePush");
}
PELMORA_EXPORT HRESULT Pelmora_put_TempTintInit(IPelmora* h, PelmoraTempTintCallback fn,
                                                void* ctx) {
    return AwbForward(h, fn, ctx, "Pelmora_put_TempTintInit");
}
PELMORA_EXPORT HRESULT Pelmora_AbbOnce(IPelmora* h, PelmoraBlackBalanceCallback fn, void* ctx) {
    return AbbForward(h, fn, ctx, "Pelmora_AbbOnce");
}
PELMORA_EXPORT HRESULT Pelmora_AbbOnePush(IPelmora* h, PelmoraBlackBalanceCallback fn, void* ctx) {
    return AbbForward(h, fn, ctx, "Pelmora_AbbOnePush");
}

PELMORA_EXPORT HRESULT Pelmora_Snap(IPelmora* h, uint32_t resolutionIndex) {
    if (TraceOn())
        ApiTrace("Pelmora_Snap", "%p, %u", static_cast<void*>(h), resolutionIndex);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    // Pelmora_SnapN with a count fixed at 1; the last two arguments are the same zeros.
    return h->vtbl->Snap(h, resolutionIndex, 1, 0, 0);
}

PELMORA_EXPORT HRESULT Pelmora_SnapN(IPelmora* h, uint32_t resolutionIndex, uint32_t count) {
    if (TraceOn())
        ApiTrace("Pelmora_SnapN", "%p, %u, %u", static_cast<void*>(h), resolutionIndex, count);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->Snap(h, resolutionIndex, count, 0, 0);
}

PELMORA_EXPORT HRESULT Pelmora_SnapR(IPelmora* h, uint32_t resolutionIndex, uint32_t count) {
    if (TraceOn())
        ApiTrace("Pelmora_SnapR", "%p, %u, %u", static_cast<void*>(h), resolutionIndex, count);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    // Differs from Pelmora_SnapN only in the fourth argument after the handle's index and count,
    // which is 1 here and 0 there.
    return h->vtbl->Snap(h, resolutionIndex, count, 1, 0);
}

PELMORA_EXPORT HRESULT Pelmora_ST4PlusGuide(IPelmora* h, uint32_t direction, uint32_t duration) {
    return GuideForward(h, direction, duration);
}
PELMORA_EXPORT HRESULT HandleST4PlusGuide(IPelmora* h, uint32_t direction, uint32_t duration) {
    return GuideForward(h, direction, duration);
}
PELMORA_EXPORT HRESULT Pelmora_ST4PlusGuideState(IPelmora* h) {
    return GuideState(h);
}
PELMORA_EXPORT HRESULT HandleST4PlusGuideState(IPelmora* h) {
    return GuideState(h);
}

// Passes the request through as it came: only the handle is checked here, and the call is not
// traced.
PELMORA_EXPORT HRESULT DllVenReq(IPelmora* h, int32_t mask, int32_t request, int32_t direction,
                                 int32_t index, int32_t value, void* data, int32_t length,
                                 uint32_t* transferred) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->VenReq(h, mask, request, direction, index, value, data, length, transferred);
}

// The process mode is kept for old callers; it has no effect.
PELMORA_EXPORT HRESULT Pelmora_put_ProcessMode(IPelmora*, int32_t) {
    // The handle is not looked at, so this succeeds even for a null or closed one.
    return HrOk;
}
PELMORA_EXPORT HRESULT Pelmora_get_ProcessMode(IPelmora*, int32_t* mode) {
    // Reports 0 whatever was set before, and accepts a null pointer.
    if (mode)
        *mode = 0;
    return HrOk;
}
