// ExportsCamera: the exported wrappers that trace, check the handle and forward to a camera slot.
#include "sdk/api/ApiTrace.h"
#include "sdk/api/ExportMacros.h"
#include "sdk/api/PelmoraExports.h"
#include "sdk/api/PelmoraInterface.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/TextConvert.h"
#include "sdk/api/camera/CameraRegistry.h"

using namespace pelmora;

// Exports the camera calls with C linkage, each one a thin wrapper around the slot of the same
// name in the handle's function table. Control runs the same way throughout: an optional trace
// line, a CameraPin built from the handle, HrInvalidArg if the pin tests false, then the slot
// call, whose result goes back unchanged. The table is read only after the pin has been tested.
// The wrappers keep no state and don't check the other arguments, so ranges and null pointers
// reach the slot as the caller gave them.
PELMORA_EXPORT HRESULT Pelmora_put_Size(IPelmora* h, int32_t width, int32_t height) {
    // Tested first so that a call costs no formatting while tracing is off. The line is written
    // before the handle is checked, so calls refused for a bad handle show up in the log too.
    if (TraceOn())
        ApiTrace("Pelmora_put_Size", "%p, %u, %u", static_cast<void*>(h), width, height);
    // Has to be a named local: a temporary would be destroyed at the end of its own statement,
    // while this one lives until the slot has returned.
    const CameraPin pin(h);
    // Keeps the next statement from reading h->vtbl through a handle that was refused. The caller
    // can't tell this HrInvalidArg from one that a slot returns itself.
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_Size(h, width, height);
}

// The index is not compared with any count here; whatever 32-bit value comes in is traced and
// forwarded.
PELMORA_EXPORT HRESULT Pelmora_put_eSize(IPelmora* h, uint32_t index) {
    if (TraceOn())
        ApiTrace("Pelmora_put_eSize", "%p, %u", static_cast<void*>(h), index);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_eSize(h, index);
}

// The handle is the sole argument, so the trace shows that the call was made but nothing about its
// effect.
PELMORA_EXPORT HRESULT Pelmora_LevelRangeAuto(IPelmora* h) {
    if (TraceOn())
        ApiTrace("Pelmora_LevelRangeAuto", "%p", static_cast<void*>(h));
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->LevelRangeAuto(h);
}

// The wrapper neither calls the callback nor reads ctx. Its pin ends with this call, so it covers
// the registration and not any later use of the callback.
PELMORA_EXPORT HRESULT Pelmora_put_ExpoCallback(IPelmora* h, PelmoraNotifyCallback callback,
                                                void* ctx) {
    // %p expects an object pointer, which is why the function pointer is cast; the log then shows
    // the callback's address.
    if (TraceOn())
        ApiTrace("Pelmora_put_ExpoCallback", "%p, %p, %p", static_cast<void*>(h),
                 reinterpret_cast<void*>(callback), static_cast<const void*>(ctx));
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_ExpoCallback(h, callback, ctx);
}

// The 16-bit value is widened to int when passed as a variable argument, and %hu narrows it again
// for printing.
PELMORA_EXPORT HRESULT Pelmora_put_AutoExpoTarget(IPelmora* h, uint16_t target) {
    if (TraceOn())
        ApiTrace("Pelmora_put_AutoExpoTarget", "%p, %hu", static_cast<void*>(h), target);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_AutoExpoTarget(h, target);
}

// Takes its own callback type rather than PelmoraNotifyCallback, so the compiler refuses a handler
// written for the plain notifications unless the signatures agree.
PELMORA_EXPORT HRESULT Pelmora_AwbInit(IPelmora* h, PelmoraWbGainCallback callback, void* ctx) {
    if (TraceOn())
        ApiTrace("Pelmora_AwbInit", "%p, %p, %p", static_cast<void*>(h),
                 reinterpret_cast<void*>(callback), static_cast<const void*>(ctx));
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->AwbInit(h, callback, ctx);
}

// The switch is a 32-bit integer, not a bool, and is not reduced to 0 or 1: a caller's 2 arrives
// at the slot as 2.
PELMORA_EXPORT HRESULT Pelmora_put_VignetEnable(IPelmora* h, int32_t on) {
    if (TraceOn())
        ApiTrace("Pelmora_put_VignetEnable", "%p, %d", static_cast<void*>(h), on);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_VignetEnable(h, on);
}

// As a parameter, gain[3] is just a pointer, so the compiler doesn't enforce the length; the
// caller has to supply three elements.
PELMORA_EXPORT HRESULT Pelmora_put_WhiteBalanceGain(IPelmora* h, const int32_t gain[3]) {
    // Logs the address of the array, not the gains, so nothing is read through the pointer before
    // the handle has been checked.
    if (TraceOn())
        ApiTrace("Pelmora_put_WhiteBalanceGain", "%p, %p", static_cast<void*>(h),
                 static_cast<const void*>(gain));
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_WhiteBalanceGain(h, gain);
}

// Negative values are passed on with their sign and traced with %d, so -20 appears as -20 in the
// log. No clamping takes place here.
PELMORA_EXPORT HRESULT Pelmora_put_Hue(IPelmora* h, int32_t hue) {
    if (TraceOn())
        ApiTrace("Pelmora_put_Hue", "%p, %d", static_cast<void*>(h), hue);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_Hue(h, hue);
}

// A value is not remembered on this side; reading it back goes through the separate slot behind
// Pelmora_get_Saturation.
PELMORA_EXPORT HRESULT Pelmora_put_Saturation(IPelmora* h, int32_t saturation) {
    if (TraceOn())
        ApiTrace("Pelmora_put_Saturation", "%p, %d", static_cast<void*>(h), saturation);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_Saturation(h, saturation);
}

// The trace records the value requested, not the outcome: it is written before the slot runs and
// the returned HRESULT is not logged.
PELMORA_EXPORT HRESULT Pelmora_put_Brightness(IPelmora* h, int32_t brightness) {
    if (TraceOn())
        ApiTrace("Pelmora_put_Brightness", "%p, %d", static_cast<void*>(h), brightness);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_Brightness(h, brightness);
}

// Taken as microseconds, 32 bits reach 4,294,967,295, or about 71 minutes. A caller that computes
// in milliseconds must multiply by 1000 first and stay below that limit.
PELMORA_EXPORT HRESULT Pelmora_put_ExpoTime(IPelmora* h, uint32_t microseconds) {
    if (TraceOn())
        ApiTrace("Pelmora_put_ExpoTime", "%p, %u", static_cast<void*>(h), microseconds);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_ExpoTime(h, microseconds);
}

// A wider integer is reduced modulo 65536 on its way into the parameter, so a caller's 65636 is
// seen, traced and forwarded as 100.
PELMORA_EXPORT HRESULT Pelmora_put_ExpoAGain(IPelmora* h, uint16_t percent) {
    if (TraceOn())
        ApiTrace("Pelmora_put_ExpoAGain", "%p, %hu", static_cast<void*>(h), percent);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_ExpoAGain(h, percent);
}

// Both arrays need four elements. They have the same type, so swapping low and high still
// compiles; only the argument order tells them apart.
PELMORA_EXPORT HRESULT Pelmora_put_LevelRange(IPelmora* h, const uint16_t low[4],
                                              const uint16_t high[4]) {
    if (TraceOn())
        ApiTrace("Pelmora_put_LevelRange", "%p, %p, %p", static_cast<void*>(h),
                 static_cast<const void*>(low), static_cast<const void*>(high));
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_LevelRange(h, low, high);
}

// The signed value goes through as it is, and a refusal by the slot reaches the caller as the
// returned HRESULT.
PELMORA_EXPORT HRESULT Pelmora_put_Contrast(IPelmora* h, int32_t contrast) {
    if (TraceOn())
        ApiTrace("Pelmora_put_Contrast", "%p, %d", static_cast<void*>(h), contrast);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_Contrast(h, contrast);
}

// An integer setting, so a fractional gamma given by a C caller loses its fraction before it gets
// here: 1.8 would arrive as 1.
PELMORA_EXPORT HRESULT Pelmora_put_Gamma(IPelmora* h, int32_t gamma) {
    if (TraceOn())
        ApiTrace("Pelmora_put_Gamma", "%p, %d", static_cast<void*>(h), gamma);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_Gamma(h, gamma);
}

// Forwards the integer unchanged; code that compares the setting with exactly 1 must not count on
// this wrapper to normalise it.
PELMORA_EXPORT HRESULT Pelmora_put_Chrome(IPelmora* h, int32_t mono) {
    if (TraceOn())
        ApiTrace("Pelmora_put_Chrome", "%p, %d", static_cast<void*>(h), mono);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_Chrome(h, mono);
}

// Vertical and horizontal flip are separate calls, each with its own pin, so setting both is not
// one atomic step at this level.
PELMORA_EXPORT HRESULT Pelmora_put_VFlip(IPelmora* h, int32_t flip) {
    if (TraceOn())
        ApiTrace("Pelmora_put_VFlip", "%p, %d", static_cast<void*>(h), flip);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_VFlip(h, flip);
}

PELMORA_EXPORT HRESULT Pelmora_put_HFlip(IPelmora* h, int32_t flip) {
    if (TraceOn())
        ApiTrace("Pelmora_put_HFlip", "%p, %d", static_cast<void*>(h), flip);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_HFlip(h, flip);
}

// The level is unsigned, so a caller's -1 becomes 65535 rather than a negative number by the time
// it is traced.
PELMORA_EXPORT HRESULT Pelmora_put_Speed(IPelmora* h, uint16_t level) {
    if (TraceOn())
        ApiTrace("Pelmora_put_Speed", "%p, %hu", static_cast<void*>(h), level);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_Speed(h, level);
}

// The number is neither converted nor matched against a list here; the log holds exactly what the
// caller passed.
PELMORA_EXPORT HRESULT Pelmora_put_HZ(IPelmora* h, int32_t frequency) {
    if (TraceOn())
        ApiTrace("Pelmora_put_HZ", "%p, %d", static_cast<void*>(h), frequency);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_HZ(h, frequency);
}

// The parameter is an integer and keeps its full value, so the slot may receive more than 0 and 1.
PELMORA_EXPORT HRESULT Pelmora_put_Mode(IPelmora* h, int32_t skip) {
    if (TraceOn())
        ApiTrace("Pelmora_put_Mode", "%p, %d", static_cast<void*>(h), skip);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_Mode(h, skip);
}

// Shares its callback type with Pelmora_put_ExpoCallback, so mixing up the two exports compiles.
// When copying this wrapper, check the traced name and the slot as well as the signature.
PELMORA_EXPORT HRESULT Pelmora_put_ChromeCallback(IPelmora* h, PelmoraNotifyCallback callback,
                                                  void* ctx) {
    if (TraceOn())
        ApiTrace("Pelmora_put_ChromeCallback", "%p, %p, %p", static_cast<void*>(h),
                 reinterpret_cast<void*>(callback), static_cast<const void*>(ctx));
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_ChromeCallback(h, callback, ctx);
}

// Temperature comes first and tint second in the signature, the trace and the slot call. Both are
// int32_t, so a swap in any of them goes unnoticed by the compiler.
PELMORA_EXPORT HRESULT Pelmora_put_TempTint(IPelmora* h, int32_t temperature, int32_t tint) {
    if (TraceOn())
        ApiTrace("Pelmora_put_TempTint", "%p, %d, %d", static_cast<void*>(h), temperature, tint);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_TempTint(h, temperature, tint);
}

// Amount and midpoint have separate setters, and this one forwards nothing about the midpoint.
PELMORA_EXPORT HRESULT Pelmora_put_VignetAmountInt(IPelmora* h, int32_t amount) {
    if (TraceOn())
        ApiTrace("Pelmora_put_VignetAmountInt", "%p, %d", static_cast<void*>(h), amount);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_VignetAmountInt(h, amount);
}

// Same shape as the amount setter, so the slot name is the one thing that decides which of the two
// values changes.
PELMORA_EXPORT HRESULT Pelmora_put_VignetMidPointInt(IPelmora* h, int32_t midpoint) {
    if (TraceOn())
        ApiTrace("Pelmora_put_VignetMidPointInt", "%p, %d", static_cast<void*>(h), midpoint);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_VignetMidPointInt(h, midpoint);
}

// The rectangle is taken by const pointer and not looked at here. A null pointer is traced and
// forwarded like any other.
PELMORA_EXPORT HRESULT Pelmora_put_AWBAuxRect(IPelmora* h, const PelmoraRect* rect) {
    if (TraceOn())
        ApiTrace("Pelmora_put_AWBAuxRect", "%p, %p", static_cast<void*>(h),
                 static_cast<const void*>(rect));
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_AWBAuxRect(h, rect);
}

// Accepts the same PelmoraRect type as the AWB and ABB setters, so one rectangle can be given to
// all three, in three separate calls.
PELMORA_EXPORT HRESULT Pelmora_put_AEAuxRect(IPelmora* h, const PelmoraRect* rect) {
    if (TraceOn())
        ApiTrace("Pelmora_put_AEAuxRect", "%p, %p", static_cast<void*>(h),
                 static_cast<const void*>(rect));
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_AEAuxRect(h, rect);
}

// Time and gain travel together in one slot call under one pin, so there is no moment between two
// calls in which just one of them has been handed over.
PELMORA_EXPORT HRESULT Pelmora_put_MaxAutoExpoTimeAGain(IPelmora* h, uint32_t time, uint16_t gain) {
    if (TraceOn())
        ApiTrace("Pelmora_put_MaxAutoExpoTimeAGain", "%p, %u, %hu", static_cast<void*>(h), time,
                 gain);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_MaxAutoExpoTimeAGain(h, time, gain);
}

// The option is traced in hexadecimal with at least two digits and the value in decimal: option 10
// with value -1 prints as 0x0a, -1, and option 300 prints as 0x12c.
PELMORA_EXPORT HRESULT Pelmora_put_Option(IPelmora* h, uint32_t option, int32_t value) {
    if (TraceOn())
        ApiTrace("Pelmora_put_Option", "%p, 0x%02x, %d", static_cast<void*>(h), option, value);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_Option(h, option, value);
}

// Two tables of different element width are passed without lengths, so the caller must provide as
// many entries as the slot reads; this layer can't check that.
PELMORA_EXPORT HRESULT Pelmora_put_Linear(IPelmora* h, const uint8_t* table8,
                                          const uint16_t* table16) {
    // Both pointers are logged, which shows whether the 8-bit table, the 16-bit table or both were
    // supplied.
    if (TraceOn())
        ApiTrace("Pelmora_put_Linear", "%p, %p, %p", static_cast<void*>(h),
                 static_cast<const void*>(table8), static_cast<const void*>(table16));
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_Linear(h, table8, table16);
}

// Takes the same pair of types as Pelmora_put_Linear, in the same order, so a table set for one is
// accepted by the other without a compiler message.
PELMORA_EXPORT HRESULT Pelmora_put_Curve(IPelmora* h, const uint8_t* table8,
                                         const uint16_t* table16) {
    if (TraceOn())
        ApiTrace("Pelmora_put_Curve", "%p, %p, %p", static_cast<void*>(h),
                 static_cast<const void*>(table8), static_cast<const void*>(table16));
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_Curve(h, table8, table16);
}

// Nine doubles behind a plain pointer, with no length passed. Whether they run by row or by column
// is not decided here, as the pointer is forwarded untouched.
PELMORA_EXPORT HRESULT Pelmora_put_ColorMatrix(IPelmora* h, const double matrix[9]) {
    if (TraceOn())
        ApiTrace("Pelmora_put_ColorMatrix", "%p, %p", static_cast<void*>(h),
                 static_cast<const void*>(matrix));
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_ColorMatrix(h, matrix);
}

// These gains are uint16_t, while Pelmora_put_WhiteBalanceGain takes int32_t: three elements are 6
// bytes here and 12 there, so one array can't serve both.
PELMORA_EXPORT HRESULT Pelmora_put_InitWBGain(IPelmora* h, const uint16_t gain[3]) {
    if (TraceOn())
        ApiTrace("Pelmora_put_InitWBGain", "%p, %p", static_cast<void*>(h),
                 static_cast<const void*>(gain));
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_InitWBGain(h, gain);
}

// Has the same array type as Pelmora_put_InitWBGain, three uint16_t, so the compiler won't catch
// an offset array given to the wrong one.
PELMORA_EXPORT HRESULT Pelmora_put_BlackBalance(IPelmora* h, const uint16_t offset[3]) {
    if (TraceOn())
        ApiTrace("Pelmora_put_BlackBalance", "%p, %p", static_cast<void*>(h),
                 static_cast<const void*>(offset));
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_BlackBalance(h, offset);
}

// Completes the set of rectangle setters; the rectangle must stay readable at least until this
// call returns, since just its address is passed on.
PELMORA_EXPORT HRESULT Pelmora_put_ABBAuxRect(IPelmora* h, const PelmoraRect* rect) {
    if (TraceOn())
        ApiTrace("Pelmora_put_ABBAuxRect", "%p, %p", static_cast<void*>(h),
                 static_cast<const void*>(rect));
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_ABBAuxRect(h, rect);
}

// One entry serves both directions: outValue goes in by value and inValue is a pointer that the
// slot can write through.
PELMORA_EXPORT HRESULT Pelmora_IoControl(IPelmora* h, uint32_t line, uint32_t type,
                                         int32_t outValue, int32_t* inValue) {
    // inValue is logged as an address because the trace runs before the slot; a value read from
    // the line can't appear here.
    if (TraceOn())
        ApiTrace("Pelmora_IoControl", "%p, %u, %u, %d, %p", static_cast<void*>(h), line, type,
                 outValue, static_cast<const void*>(inValue));
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->IoControl(h, line, type, outValue, inValue);
}

// The parameter is a mode rather than a switch, so values other than 0 and 1 have to be kept
// intact on the way.
PELMORA_EXPORT HRESULT Pelmora_put_RealTime(IPelmora* h, int32_t mode) {
    if (TraceOn())
        ApiTrace("Pelmora_put_RealTime", "%p, %d", static_cast<void*>(h), mode);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_RealTime(h, mode);
}

// Runs in the caller's thread with the pin held until the slot returns, so the pin lasts as long
// as the flush call does.
PELMORA_EXPORT HRESULT Pelmora_Flush(IPelmora* h) {
    if (TraceOn())
        ApiTrace("Pelmora_Flush", "%p", static_cast<void*>(h));
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->Flush(h);
}

// Sets the value without reading the current one; a caller that wants to toggle must fetch it
// first through Pelmora_get_Negative.
PELMORA_EXPORT HRESULT Pelmora_put_Negative(IPelmora* h, int32_t on) {
    if (TraceOn())
        ApiTrace("Pelmora_put_Negative", "%p, %d", static_cast<void*>(h), on);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_Negative(h, on);
}

// The buffer must hold at least length readable bytes. Neither the pointer nor the address range
// is examined before the slot gets them.
PELMORA_EXPORT HRESULT Pelmora_write_EEPROM(IPelmora* h, uint32_t address, const uint8_t* buffer,
                                            uint32_t length) {
    // Address and length are printed in decimal, so 16 bytes at address 0x100 show as 256 and 16.
    // The bytes themselves are not logged.
    if (TraceOn())
        ApiTrace("Pelmora_write_EEPROM", "%p, %u, %p, %u", static_cast<void*>(h), address,
                 static_cast<const void*>(buffer), length);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->write_EEPROM(h, address, buffer, length);
}

// Has no address, unlike the EEPROM write: buffer and length are all that describe the transfer.
PELMORA_EXPORT HRESULT Pelmora_write_UART(IPelmora* h, const uint8_t* buffer, uint32_t length) {
    if (TraceOn())
        ApiTrace("Pelmora_write_UART", "%p, %p, %u", static_cast<void*>(h),
                 static_cast<const void*>(buffer), length);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->write_UART(h, buffer, length);
}

// The file name stays UTF-16 for the slot; the UTF-8 form exists for the log alone and is built
// only while tracing is on.
PELMORA_EXPORT HRESULT Pelmora_DfcImport(IPelmora* h, const char16_t* file) {
    // The converted string is a temporary that lives until the end of the full ApiTrace call, so
    // the pointer from c_str() must not be stored beyond it.
    if (TraceOn())
        ApiTrace("Pelmora_DfcImport", "%p, %s", static_cast<void*>(h), Utf8(file).c_str());
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->DfcImport(h, file);
}

// Works like the Dfc import but reaches a different slot; the file is not opened or checked at
// this level.
PELMORA_EXPORT HRESULT Pelmora_FfcImport(IPelmora* h, const char16_t* file) {
    if (TraceOn())
        ApiTrace("Pelmora_FfcImport", "%p, %s", static_cast<void*>(h), Utf8(file).c_str());
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->FfcImport(h, file);
}

// The pipe number selects the target and is not checked here. The untyped buffer lets a caller
// pass any object type, with length counted apart from that type.
PELMORA_EXPORT HRESULT Pelmora_write_Pipe(IPelmora* h, uint32_t pipe, const void* buffer,
                                          uint32_t length) {
    if (TraceOn())
        ApiTrace("Pelmora_write_Pipe", "%p, %u, %p, %u", static_cast<void*>(h), pipe,
                 static_cast<const void*>(buffer), length);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->write_Pipe(h, pipe, buffer, length);
}

// Carries a pipe number but no data, so it can't stand in for Pelmora_write_Pipe.
PELMORA_EXPORT HRESULT Pelmora_feed_Pipe(IPelmora* h, uint32_t pipe) {
    if (TraceOn())
        ApiTrace("Pelmora_feed_Pipe", "%p, %u", static_cast<void*>(h), pipe);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->feed_Pipe(h, pipe);
}

// Mirrors the maximum setter with the same types. The pair is not compared with the maximum here,
// so a minimum above it is still forwarded.
PELMORA_EXPORT HRESULT Pelmora_put_MinAutoExpoTimeAGain(IPelmora* h, uint32_t time, uint16_t gain) {
    if (TraceOn())
        ApiTrace("Pelmora_put_MinAutoExpoTimeAGain", "%p, %u, %hu", static_cast<void*>(h), time,
                 gain);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_MinAutoExpoTimeAGain(h, time, gain);
}

// Adds a mode and a rectangle in front of the two four-element arrays that Pelmora_put_LevelRange
// takes; low still comes before high.
PELMORA_EXPORT HRESULT Pelmora_put_LevelRangeV2(IPelmora* h, uint16_t mode, const PelmoraRect* rect,
                                                const uint16_t low[4], const uint16_t high[4]) {
    if (TraceOn())
        ApiTrace("Pelmora_put_LevelRangeV2", "%p, %hu, %p, %p, %p", static_cast<void*>(h), mode,
                 static_cast<const void*>(rect), static_cast<const void*>(low),
                 static_cast<const void*>(high));
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_LevelRangeV2(h, mode, rect, low, high);
}

// The count is unsigned 16-bit, so it tops out at 65535, and a C caller's -1 arrives as exactly
// that number.
PELMORA_EXPORT HRESULT Pelmora_Trigger(IPelmora* h, uint16_t count) {
    if (TraceOn())
        ApiTrace("Pelmora_Trigger", "%p, %u", static_cast<void*>(h), count);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->Trigger(h, count);
}

// One entry both pauses and resumes according to the integer, which is forwarded unchanged, so the
// traced value tells which was requested.
PELMORA_EXPORT HRESULT Pelmora_Pause(IPelmora* h, int32_t pause) {
    if (TraceOn())
        ApiTrace("Pelmora_Pause", "%p, %d", static_cast<void*>(h), pause);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->Pause(h, pause);
}

// The mode is signed but the two offsets are unsigned, so a negative offset wraps: -1 is traced
// and forwarded as 4294967295.
PELMORA_EXPORT HRESULT Pelmora_put_RoiMode(IPelmora* h, int32_t mode, uint32_t x, uint32_t y) {
    if (TraceOn())
        ApiTrace("Pelmora_put_RoiMode", "%p, %d, %u, %u", static_cast<void*>(h), mode, x, y);
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_RoiMode(h, mode, x, y);
}

// TraceText affects the log line alone; the slot receives the caller's own pointer. The name is
// narrow text, unlike the UTF-16 file names of the imports.
PELMORA_EXPORT HRESULT Pelmora_set_Name(IPelmora* h, const char* name) {
    if (TraceOn())
        ApiTrace("Pelmora_set_Name", "%p, %s", static_cast<void*>(h), TraceText(name));
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->set_Name(h, name);
}

// From here to the end no trace line is written, so reading values doesn't add to the log. If the
// handle is refused, width and height are left untouched; callers must test the result before
// using them.
PELMORA_EXPORT HRESULT Pelmora_get_Size(IPelmora* h, int32_t* width, int32_t* height) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_Size(h, width, height);
}

// Reports an index where Pelmora_get_Size reports dimensions; the two are separate slot calls, so
// a change made between them can show in one and not the other.
PELMORA_EXPORT HRESULT Pelmora_get_eSize(IPelmora* h, uint32_t* index) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_eSize(h, index);
}

// Results go to the callback instead of an output pointer, so a successful return doesn't by
// itself hand the caller any data.
PELMORA_EXPORT HRESULT Pelmora_GetHistogram(IPelmora* h, PelmoraHistogramCallback callback,
                                            void* ctx) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->GetHistogram(h, callback, ctx);
}

// The output is a 32-bit mode, so callers should store it as an integer rather than squeeze it
// into a bool, which would lose the difference between nonzero values.
PELMORA_EXPORT HRESULT Pelmora_get_AutoExpoEnable(IPelmora* h, int32_t* mode) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_AutoExpoEnable(h, mode);
}

// The output must be a real 16-bit variable: casting the address of a wider one would leave its
// other bytes unset.
PELMORA_EXPORT HRESULT Pelmora_get_AutoExpoTarget(IPelmora* h, uint16_t* target) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_AutoExpoTarget(h, target);
}

// Writes through an int32_t pointer, so the address of a one-byte bool must not be cast to fit;
// four bytes may be written.
PELMORA_EXPORT HRESULT Pelmora_get_VignetEnable(IPelmora* h, int32_t* on) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_VignetEnable(h, on);
}

// The caller must provide room for three int32_t, 12 bytes; the bound in the signature is not
// enforced.
PELMORA_EXPORT HRESULT Pelmora_get_WhiteBalanceGain(IPelmora* h, int32_t gain[3]) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_WhiteBalanceGain(h, gain);
}

PELMORA_EXPORT HRESULT Pelmora_get_Hue(IPelmora* h, int32_t* hue) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_Hue(h, hue);
}

PELMORA_EXPORT HRESULT Pelmora_get_Saturation(IPelmora* h, int32_t* saturation) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_Saturation(h, saturation);
}

PELMORA_EXPORT HRESULT Pelmora_get_Brightness(IPelmora* h, int32_t* brightness) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_Brightness(h, brightness);
}

// Reads a different slot from Pelmora_get_RealExpoTime, so the two values should not be taken as
// interchangeable.
PELMORA_EXPORT HRESULT Pelmora_get_ExpoTime(IPelmora* h, uint32_t* microseconds) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_ExpoTime(h, microseconds);
}

// Uses the same 16-bit width as its setter, so a value that was read can be written back without
// narrowing.
PELMORA_EXPORT HRESULT Pelmora_get_ExpoAGain(IPelmora* h, uint16_t* percent) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_ExpoAGain(h, percent);
}

// Needs two separate arrays with room for four values each, in the same low and high order as the
// setter.
PELMORA_EXPORT HRESULT Pelmora_get_LevelRange(IPelmora* h, uint16_t low[4], uint16_t high[4]) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_LevelRange(h, low, high);
}

PELMORA_EXPORT HRESULT Pelmora_get_Contrast(IPelmora* h, int32_t* contrast) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_Contrast(h, contrast);
}

PELMORA_EXPORT HRESULT Pelmora_get_Gamma(IPelmora* h, int32_t* gamma) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_Gamma(h, gamma);
}

PELMORA_EXPORT HRESULT Pelmora_get_Chrome(IPelmora* h, int32_t* mono) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_Chrome(h, mono);
}

PELMORA_EXPORT HRESULT Pelmora_get_VFlip(IPelmora* h, int32_t* flip) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_VFlip(h, flip);
}

PELMORA_EXPORT HRESULT Pelmora_get_HFlip(IPelmora* h, int32_t* flip) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_HFlip(h, flip);
}

PELMORA_EXPORT HRESULT Pelmora_get_Speed(IPelmora* h, uint16_t* level) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_Speed(h, level);
}

// Has no output pointer, so a number can come back only in the HRESULT itself. Callers must rule
// out a failure code before using it as a speed.
PELMORA_EXPORT HRESULT Pelmora_get_MaxSpeed(IPelmora* h) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_MaxSpeed(h);
}

PELMORA_EXPORT HRESULT Pelmora_get_HZ(IPelmora* h, int32_t* frequency) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_HZ(h, frequency);
}

PELMORA_EXPORT HRESULT Pelmora_get_Mode(IPelmora* h, int32_t* skip) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_Mode(h, skip);
}

// The order is minimum, maximum, default. All three pointers have one type, so a wrong order
// compiles and just mixes up the numbers.
PELMORA_EXPORT HRESULT Pelmora_get_ExpTimeRange(IPelmora* h, uint32_t* minimum, uint32_t* maximum,
                                                uint32_t* defaultValue) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_ExpTimeRange(h, minimum, maximum, defaultValue);
}

// Same order as the time range, but with 16-bit outputs to match the type of the gain itself.
PELMORA_EXPORT HRESULT Pelmora_get_ExpoAGainRange(IPelmora* h, uint16_t* minimum, uint16_t* maximum,
                                                  uint16_t* defaultValue) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_ExpoAGainRange(h, minimum, maximum, defaultValue);
}

// The number shares the return value with error codes; used unchecked as a loop limit, a failure
// would be taken for a count.
PELMORA_EXPORT HRESULT Pelmora_get_ResolutionNumber(IPelmora* h) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_ResolutionNumber(h);
}

// The index is an input and is passed on unchecked, while width and height are outputs; on a
// refused handle both keep their old contents.
PELMORA_EXPORT HRESULT Pelmora_get_Resolution(IPelmora* h, uint32_t index, int32_t* width,
                                              int32_t* height) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_Resolution(h, index, width, height);
}

// Both values come from one slot call, in the same order in which Pelmora_put_TempTint takes them.
PELMORA_EXPORT HRESULT Pelmora_get_TempTint(IPelmora* h, int32_t* temperature, int32_t* tint) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_TempTint(h, temperature, tint);
}

PELMORA_EXPORT HRESULT Pelmora_get_VignetAmountInt(IPelmora* h, int32_t* amount) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_VignetAmountInt(h, amount);
}

PELMORA_EXPORT HRESULT Pelmora_get_VignetMidPointInt(IPelmora* h, int32_t* midpoint) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_VignetMidPointInt(h, midpoint);
}

// The caller owns the rectangle; this layer allocates nothing and passes the pointer on for the
// slot to fill.
PELMORA_EXPORT HRESULT Pelmora_get_AWBAuxRect(IPelmora* h, PelmoraRect* rect) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_AWBAuxRect(h, rect);
}

PELMORA_EXPORT HRESULT Pelmora_get_AEAuxRect(IPelmora* h, PelmoraRect* rect) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_AEAuxRect(h, rect);
}

// The answer can be carried by the HRESULT alone, so testing for success is not the same as
// testing the mode: two different success codes both pass a sign test.
PELMORA_EXPORT HRESULT Pelmora_get_MonoMode(IPelmora* h) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_MonoMode(h);
}

// Same signature as Pelmora_get_ExpoTime, so calling the wrong one compiles without a message.
PELMORA_EXPORT HRESULT Pelmora_get_RealExpoTime(IPelmora* h, uint32_t* microseconds) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_RealExpoTime(h, microseconds);
}

PELMORA_EXPORT HRESULT Pelmora_get_MaxBitDepth(IPelmora* h) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_MaxBitDepth(h);
}

// The parameter counts tenths in a signed 16-bit value: 255 means 25.5 and -105 means -10.5, with
// limits of -3276.8 and 3276.7.
PELMORA_EXPORT HRESULT Pelmora_get_Temperature(IPelmora* h, int16_t* tenths) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_Temperature(h, tenths);
}

// Takes the same tenths as the getter, so 10 degrees is passed as 100. Nothing is traced, so the
// log can't show whether this was called.
PELMORA_EXPORT HRESULT Pelmora_put_Temperature(IPelmora* h, int16_t tenths) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_Temperature(h, tenths);
}

// Offsets come before the dimensions, and all four are uint32_t, so the compiler can't catch a
// mixed order. The rectangle is not compared with the frame here.
PELMORA_EXPORT HRESULT Pelmora_put_Roi(IPelmora* h, uint32_t x, uint32_t y, uint32_t width,
                                       uint32_t height) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->put_Roi(h, x, y, width, height);
}

// All four outputs come from one slot call, which spares the caller from combining parts read at
// different times.
PELMORA_EXPORT HRESULT Pelmora_get_Roi(IPelmora* h, uint32_t* x, uint32_t* y, uint32_t* width,
                                       uint32_t* height) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_Roi(h, x, y, width, height);
}

// Returns the ratio as two integers, which avoids rounding: 1 and 3 stay exact where a float would
// not. Callers should check for a zero denominator before dividing.
PELMORA_EXPORT HRESULT Pelmora_get_ResolutionRatio(IPelmora* h, uint32_t index, int32_t* numerator,
                                                   int32_t* denominator) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_ResolutionRatio(h, index, numerator, denominator);
}

// Without an output pointer, any value has to come back in the HRESULT, where the invalid-handle
// code also appears.
PELMORA_EXPORT HRESULT Pelmora_get_Field(IPelmora* h) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_Field(h);
}

// Depends on the resolution index passed in, not on one remembered here, so it can be asked about
// a resolution without selecting it first.
PELMORA_EXPORT HRESULT Pelmora_get_PixelSize(IPelmora* h, uint32_t resolutionIndex, float* x,
                                             float* y) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_PixelSize(h, resolutionIndex, x, y);
}

// Another value that shares the HRESULT with failures; the caller must separate the two before
// using it as an upper limit.
PELMORA_EXPORT HRESULT Pelmora_get_FanMaxSpeed(IPelmora* h) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_FanMaxSpeed(h);
}

// Gives a frame count and a time span rather than a finished rate: 60 frames in 2000 ms is 60 *
// 1000 / 2000 = 30 per second. Callers must guard against a span of 0.
PELMORA_EXPORT HRESULT Pelmora_get_FrameRate(IPelmora* h, uint32_t* frames, uint32_t* milliseconds,
                                             uint32_t* totalFrames) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_FrameRate(h, frames, milliseconds, totalFrames);
}

// Each option comes back through the same int32_t, so how to read the value depends on the option
// number the caller passed.
PELMORA_EXPORT HRESULT Pelmora_get_Option(IPelmora* h, uint32_t option, int32_t* value) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_Option(h, option, value);
}

// Fills three uint16_t, 6 bytes, in the layout that Pelmora_put_BlackBalance accepts.
PELMORA_EXPORT HRESULT Pelmora_get_BlackBalance(IPelmora* h, uint16_t offset[3]) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_BlackBalance(h, offset);
}

PELMORA_EXPORT HRESULT Pelmora_get_ABBAuxRect(IPelmora* h, PelmoraRect* rect) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_ABBAuxRect(h, rect);
}

PELMORA_EXPORT HRESULT Pelmora_get_RealTime(IPelmora* h, int32_t* mode) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_RealTime(h, mode);
}

PELMORA_EXPORT HRESULT Pelmora_get_Negative(IPelmora* h, int32_t* on) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_Negative(h, on);
}

// The buffer must have room for length bytes. As the result is passed through, callers should look
// at it before relying on the contents.
PELMORA_EXPORT HRESULT Pelmora_read_EEPROM(IPelmora* h, uint32_t address, uint8_t* buffer,
                                           uint32_t length) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->read_EEPROM(h, address, buffer, length);
}

// Reads into the caller's buffer; length is what this layer passes on about its size, so it must
// not exceed the real space.
PELMORA_EXPORT HRESULT Pelmora_read_UART(IPelmora* h, uint8_t* buffer, uint32_t length) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->read_UART(h, buffer, length);
}

// Here the file name is an input and stays const; the slot gets the caller's UTF-16 pointer
// without conversion.
PELMORA_EXPORT HRESULT Pelmora_DfcExport(IPelmora* h, const char16_t* file) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->DfcExport(h, file);
}

PELMORA_EXPORT HRESULT Pelmora_FfcExport(IPelmora* h, const char16_t* file) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->FfcExport(h, file);
}

// The buffer is writable and untyped, so the caller is responsible for both its size in relation
// to length and its alignment for later use.
PELMORA_EXPORT HRESULT Pelmora_read_Pipe(IPelmora* h, uint32_t pipe, void* buffer,
                                         uint32_t length) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->read_Pipe(h, pipe, buffer, length);
}

// Returns time and gain from a single call, as a matching pair for
// Pelmora_put_MaxAutoExpoTimeAGain.
PELMORA_EXPORT HRESULT Pelmora_get_MaxAutoExpoTimeAGain(IPelmora* h, uint32_t* time,
                                                        uint16_t* gain) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_MaxAutoExpoTimeAGain(h, time, gain);
}

PELMORA_EXPORT HRESULT Pelmora_get_MinAutoExpoTimeAGain(IPelmora* h, uint32_t* time,
                                                        uint16_t* gain) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_MinAutoExpoTimeAGain(h, time, gain);
}

// Values come back in one caller-owned structure, so its layout is part of the exported interface:
// changing it breaks programs built against the old one.
PELMORA_EXPORT HRESULT Pelmora_get_AfParam(IPelmora* h, PelmoraAfParam* param) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_AfParam(h, param);
}

// Kept apart from Pelmora_get_Size by its own slot; code that sizes a buffer has to choose
// deliberately between the two.
PELMORA_EXPORT HRESULT Pelmora_get_FinalSize(IPelmora* h, int32_t* width, int32_t* height) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_FinalSize(h, width, height);
}

// Reads what the V2 setter takes, but mode becomes a pointer here, since it is an output too.
PELMORA_EXPORT HRESULT Pelmora_get_LevelRangeV2(IPelmora* h, uint16_t* mode, PelmoraRect* rect,
                                                uint16_t low[4], uint16_t high[4]) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_LevelRangeV2(h, mode, rect, low, high);
}

// Returns the mode and both offsets together; the signed and unsigned types match the setter, so
// the values can be passed back as they are.
PELMORA_EXPORT HRESULT Pelmora_get_RoiMode(IPelmora* h, int32_t* mode, uint32_t* x, uint32_t* y) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->get_RoiMode(h, mode, x, y);
}

// No length is passed, and the bound in the signature is not enforced, so the caller must supply
// the full 64 bytes.
PELMORA_EXPORT HRESULT Pelmora_query_Name(IPelmora* h, char name[64]) {
    const CameraPin pin(h);
    if (!pin)
        return HrInvalidArg;
    return h->vtbl->query_Name(h, name);
}
