// SdkCameraControl: each call forwards to "<prefix>_<name>" of the SDK with the camera.
#include "camerapane/SdkCameraControl.h"

#include <dlfcn.h>

#include <string>

// The SDK's camera functions, bound once per camera.
struct SdkControlFunctions {
    // The one export without the prefix: "DllVenReq".
    int32_t (*venReq)(void*, int32_t, int32_t, int32_t, int32_t, int32_t, void*, int32_t,
                      uint32_t*) = nullptr;
    // A pointer that stays null marks a function the loaded library does not export, and the
    // method of the same name then answers NotImpl. Each signature has to match the library's own
    // exactly: dlsym yields an untyped address, so a wrong parameter type here compiles without
    // complaint and breaks the call at run time.
    int32_t (*get_ExpTimeRange)(void*, uint32_t*, uint32_t*, uint32_t*) = nullptr;
    int32_t (*get_ExpoAGainRange)(void*, uint16_t*, uint16_t*, uint16_t*) = nullptr;
    int32_t (*get_ExpoTime)(void*, uint32_t*) = nullptr;
    int32_t (*get_RealExpoTime)(void*, uint32_t*) = nullptr;
    int32_t (*put_ExpoTime)(void*, uint32_t) = nullptr;
    int32_t (*get_ExpoAGain)(void*, uint16_t*) = nullptr;
    int32_t (*put_ExpoAGain)(void*, uint16_t) = nullptr;
    int32_t (*get_AutoExpoEnable)(void*, int32_t*) = nullptr;
    int32_t (*put_AutoExpoEnable)(void*, int32_t) = nullptr;
    int32_t (*get_AutoExpoTarget)(void*, uint16_t*) = nullptr;
    int32_t (*put_AutoExpoTarget)(void*, uint16_t) = nullptr;
    // Callbacks are plain function pointers paired with an untyped context, so an object can only
    // be reached through that context argument.
    int32_t (*put_ExpoCallback)(void*, CameraControl::NotifyCallback, void*) = nullptr;
    int32_t (*get_Option)(void*, uint32_t, int32_t*) = nullptr;
    int32_t (*put_Option)(void*, uint32_t, int32_t) = nullptr;
    int32_t (*put_MaxAutoExpoTimeAGain)(void*, uint32_t, uint16_t) = nullptr;
    int32_t (*put_VignetEnable)(void*, int32_t) = nullptr;
    int32_t (*get_HFlip)(void*, int32_t*) = nullptr;
    int32_t (*put_HFlip)(void*, int32_t) = nullptr;
    int32_t (*get_VFlip)(void*, int32_t*) = nullptr;
    int32_t (*put_VFlip)(void*, int32_t) = nullptr;
    int32_t (*get_TempTint)(void*, int32_t*, int32_t*) = nullptr;
    int32_t (*put_TempTint)(void*, int32_t, int32_t) = nullptr;
    int32_t (*get_WhiteBalanceGain)(void*, int32_t*) = nullptr;
    // The const pointer stands for three consecutive gains; the length is not part of the type and
    // nothing here checks it.
    int32_t (*put_WhiteBalanceGain)(void*, const int32_t*) = nullptr;
    int32_t (*AwbOnce)(void*, CameraControl::TempTintCallback, void*) = nullptr;
    int32_t (*AwbInit)(void*, CameraControl::WbGainCallback, void*) = nullptr;
    int32_t (*get_Chrome)(void*, int32_t*) = nullptr;
    int32_t (*put_Chrome)(void*, int32_t) = nullptr;
    int32_t (*get_Speed)(void*, uint16_t*) = nullptr;
    int32_t (*put_Speed)(void*, uint16_t) = nullptr;
    // This function and the next have no output parameter: the number itself is the return value,
    // in the same int32_t that otherwise carries a result code.
    int32_t (*get_MaxSpeed)(void*) = nullptr;
    int32_t (*get_FanMaxSpeed)(void*) = nullptr;
    int32_t (*get_HZ)(void*, int32_t*) = nullptr;
    int32_t (*put_HZ)(void*, int32_t) = nullptr;
    int32_t (*FfcOnce)(void*) = nullptr;
    int32_t (*DfcOnce)(void*) = nullptr;
    // The four file functions take UTF-16 text. wchar_t is no substitute on Linux, where it is 32
    // bits wide.
    int32_t (*FfcImport)(void*, const char16_t*) = nullptr;
    int32_t (*FfcExport)(void*, const char16_t*) = nullptr;
    int32_t (*DfcImport)(void*, const char16_t*) = nullptr;
    int32_t (*DfcExport)(void*, const char16_t*) = nullptr;
    int32_t (*get_Mode)(void*, int32_t*) = nullptr;
    int32_t (*put_Mode)(void*, int32_t) = nullptr;
    int32_t (*get_MaxBitDepth)(void*) = nullptr;
    int32_t (*get_BlackBalance)(void*, uint16_t*) = nullptr;
    int32_t (*put_BlackBalance)(void*, const uint16_t*) = nullptr;
    int32_t (*AbbOnce)(void*, CameraControl::BlackBalanceCallback, void*) = nullptr;
    int32_t (*get_ResolutionNumber)(void*) = nullptr;
    int32_t (*get_Resolution)(void*, uint32_t, int32_t*, int32_t*) = nullptr;
    int32_t (*get_eSize)(void*, uint32_t*) = nullptr;
    int32_t (*put_eSize)(void*, uint32_t) = nullptr;
    int32_t (*get_Size)(void*, int32_t*, int32_t*) = nullptr;
    int32_t (*get_Roi)(void*, uint32_t*, uint32_t*, uint32_t*, uint32_t*) = nullptr;
    int32_t (*put_Roi)(void*, uint32_t, uint32_t, uint32_t, uint32_t) = nullptr;
    int32_t (*GetHistogram)(void*, CameraControl::HistogramCallback, void*) = nullptr;
    int32_t (*get_LevelRange)(void*, uint16_t*, uint16_t*) = nullptr;
    // Takes two separate arrays of four values each, the low ends first and the high ends second.
    // Both have the same type, so swapping them would not be caught by the compiler.
    int32_t (*put_LevelRange)(void*, const uint16_t*, const uint16_t*) = nullptr;
    int32_t (*LevelRangeAuto)(void*) = nullptr;
};

// Builds the exported name and looks it up: prefix "Abc" and name "get_Size" give "Abc_get_Size".
// The result is null when the library has no such symbol. The joined string is a temporary that
// lives until dlsym returns, which is long enough because dlsym does not keep it.
void* FindSdkExport(void* library, const std::string& prefix, const char* name)
{
    return dlsym(library, (prefix + "_" + name).c_str());
}

// Makes a control in three steps: ask the library for its name prefix, fill the function table
// with the exports found under that prefix, then attach the panel and picture functions. A single
// missing camera function does not stop creation, but a missing prefix does, since no name could
// be built without it. The library has to stay loaded while the control is in use, because the
// table holds addresses inside it.
std::shared_ptr<SdkCameraControl> SdkCameraControl::Create(void* library, void* camera)
{
    if (!library || !camera)
        return nullptr;
    // Like "DllVenReq", this export is looked up by its bare name, as the prefix is not known
    // until it has been called.
    auto prefixFn = reinterpret_cast<const char* (*)()>(dlsym(library, "DllPrefix"));
    const char* prefix = prefixFn ? prefixFn() : nullptr;
    if (!prefix)
        return nullptr;
    // The table is filled through this non-const pointer and handed over as pointer to const, so
    // it no longer changes once the control holds it.
    auto fn = std::make_shared<SdkControlFunctions>();
    const std::string p(prefix);
    // The quoted name and the table member must agree on each of these lines. Two functions with
    // the same signature, such as get_HFlip and get_VFlip, could be crossed without any compile
    // error.
    BindSdkExport(library, p, "get_ExpTimeRange", fn->get_ExpTimeRange);
    BindSdkExport(library, p, "get_ExpoAGainRange", fn->get_ExpoAGainRange);
    BindSdkExport(library, p, "get_ExpoTime", fn->get_ExpoTime);
    BindSdkExport(library, p, "get_RealExpoTime", fn->get_RealExpoTime);
    BindSdkExport(library, p, "put_ExpoTime", fn->put_ExpoTime);
    BindSdkExport(library, p, "get_ExpoAGain", fn->get_ExpoAGain);
    BindSdkExport(library, p, "put_ExpoAGain", fn->put_ExpoAGain);
    BindSdkExport(library, p, "get_AutoExpoEnable", fn->get_AutoExpoEnable);
    BindSdkExport(library, p, "put_AutoExpoEnable", fn->put_AutoExpoEnable);
    BindSdkExport(library, p, "get_AutoExpoTarget", fn->get_AutoExpoTarget);
    BindSdkExport(library, p, "put_AutoExpoTarget", fn->put_AutoExpoTarget);
    BindSdkExport(library, p, "put_ExpoCallback", fn->put_ExpoCallback);
    BindSdkExport(library, p, "get_Option", fn->get_Option);
    BindSdkExport(library, p, "put_Option", fn->put_Option);
    BindSdkExport(library, p, "put_MaxAutoExpoTimeAGain", fn->put_MaxAutoExpoTimeAGain);
    BindSdkExport(library, p, "put_VignetEnable", fn->put_VignetEnable);
    BindSdkExport(library, p, "get_HFlip", fn->get_HFlip);
    BindSdkExport(library, p, "put_HFlip", fn->put_HFlip);
    BindSdkExport(library, p, "get_VFlip", fn->get_VFlip);
    BindSdkExport(library, p, "put_VFlip", fn->put_VFlip);
    // Bound by hand because the binding used for the others puts the prefix in front of the name.
    // The decltype keeps the cast in step with the member's declaration.
    fn->venReq = reinterpret_cast<decltype(fn->venReq)>(dlsym(library, "DllVenReq"));
    BindSdkExport(library, p, "get_TempTint", fn->get_TempTint);
    BindSdkExport(library, p, "put_TempTint", fn->put_TempTint);
    BindSdkExport(library, p, "get_WhiteBalanceGain", fn->get_WhiteBalanceGain);
    BindSdkExport(library, p, "put_WhiteBalanceGain", fn->put_WhiteBalanceGain);
    BindSdkExport(library, p, "AwbOnce", fn->AwbOnce);
    BindSdkExport(library, p, "AwbInit", fn->AwbInit);
    BindSdkExport(library, p, "get_Chrome", fn->get_Chrome);
    BindSdkExport(library, p, "put_Chrome", fn->put_Chrome);
    BindSdkExport(library, p, "get_Speed", fn->get_Speed);
    BindSdkExport(library, p, "put_Speed", fn->put_Speed);
    BindSdkExport(library, p, "get_MaxSpeed", fn->get_MaxSpeed);
    BindSdkExport(library, p, "get_FanMaxSpeed", fn->get_FanMaxSpeed);
    BindSdkExport(library, p, "get_HZ", fn->get_HZ);
    BindSdkExport(library, p, "put_HZ", fn->put_HZ);
    BindSdkExport(library, p, "FfcOnce", fn->FfcOnce);
    BindSdkExport(library, p, "DfcOnce", fn->DfcOnce);
    BindSdkExport(library, p, "FfcImport", fn->FfcImport);
    BindSdkExport(library, p, "FfcExport", fn->FfcExport);
    BindSdkExport(library, p, "DfcImport", fn->DfcImport);
    BindSdkExport(library, p, "DfcExport", fn->DfcExport);
    BindSdkExport(library, p, "get_Mode", fn->get_Mode);
    BindSdkExport(library, p, "put_Mode", fn->put_Mode);
    BindSdkExport(library, p, "get_MaxBitDepth", fn->get_MaxBitDepth);
    BindSdkExport(library, p, "get_BlackBalance", fn->get_BlackBalance);
    BindSdkExport(library, p, "put_BlackBalance", fn->put_BlackBalance);
    BindSdkExport(library, p, "AbbOnce", fn->AbbOnce);
    BindSdkExport(library, p, "get_ResolutionNumber", fn->get_ResolutionNumber);
    BindSdkExport(library, p, "get_Resolution", fn->get_Resolution);
    BindSdkExport(library, p, "get_eSize", fn->get_eSize);
    BindSdkExport(library, p, "put_eSize", fn->put_eSize);
    BindSdkExport(library, p, "get_Size", fn->get_Size);
    BindSdkExport(library, p, "get_Roi", fn->get_Roi);
    BindSdkExport(library, p, "put_Roi", fn->put_Roi);
    BindSdkExport(library, p, "GetHistogram", fn->GetHistogram);
    BindSdkExport(library, p, "get_LevelRange", fn->get_LevelRange);
    BindSdkExport(library, p, "put_LevelRange", fn->put_LevelRange);
    BindSdkExport(library, p, "LevelRangeAuto", fn->LevelRangeAuto);
    // fn is empty after this move, so further exports of this table have to be bound above.
    auto control = std::make_shared<SdkCameraControl>(std::move(fn), camera);
    // These two groups come from their own binding functions, with the same library and prefix.
    // They are set after construction because the constructor takes only the table and the camera.
    control->m_panel = BindSdkPanelFunctions(library, p);
    control->m_picture = BindSdkPictureFunctions(library, p);
    return control;
}

// Keeps the camera handle as given, without a check; Create has already turned away a null one.
// The forwarding methods use m_fn without testing it, so the table must not be null either.
SdkCameraControl::SdkCameraControl(std::shared_ptr<const SdkControlFunctions> functions,
                                   void* camera)
    : m_fn(std::move(functions)), m_camera(camera)
{
}

// The handle is a plain pointer, so destroying the control does not close the camera; whoever
// opened it still has to do that, and only after the last call through this object.
SdkCameraControl::~SdkCameraControl() = default;

// Sets the pattern for the methods below: test the pointer, pass the camera first and the
// arguments unchanged, and return the SDK's own code untranslated. When the function is missing,
// NotImpl comes back and the outputs are not written, so callers must check the result before
// reading them.
int32_t SdkCameraControl::get_ExpTimeRange(uint32_t* minimum, uint32_t* maximum, uint32_t* def)
{
    return m_fn->get_ExpTimeRange ? m_fn->get_ExpTimeRange(m_camera, minimum, maximum, def)
                                  : CameraResult::NotImpl;
}

// Gains are 16 bits wide where exposure times are 32, so variables meant for get_ExpTimeRange
// cannot be reused here.
int32_t SdkCameraControl::get_ExpoAGainRange(uint16_t* minimum, uint16_t* maximum, uint16_t* def)
{
    return m_fn->get_ExpoAGainRange ? m_fn->get_ExpoAGainRange(m_camera, minimum, maximum, def)
                                    : CameraResult::NotImpl;
}

int32_t SdkCameraControl::get_ExpoTime(uint32_t* microseconds)
{
    return m_fn->get_ExpoTime ? m_fn->get_ExpoTime(m_camera, microseconds) : CameraResult::NotImpl;
}

// A separate export from get_ExpoTime, and there is no falling back to that one: a library without
// it gives NotImpl, and the caller decides what to show instead.
int32_t SdkCameraControl::get_RealExpoTime(uint32_t* microseconds)
{
    return m_fn->get_RealExpoTime ? m_fn->get_RealExpoTime(m_camera, microseconds)
                                  : CameraResult::NotImpl;
}

int32_t SdkCameraControl::put_ExpoTime(uint32_t microseconds)
{
    return m_fn->put_ExpoTime ? m_fn->put_ExpoTime(m_camera, microseconds) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::get_ExpoAGain(uint16_t* percent)
{
    return m_fn->get_ExpoAGain ? m_fn->get_ExpoAGain(m_camera, percent) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::put_ExpoAGain(uint16_t percent)
{
    return m_fn->put_ExpoAGain ? m_fn->put_ExpoAGain(m_camera, percent) : CameraResult::NotImpl;
}

// The state is an int32_t mode passed through as it is, not reduced to a bool, so values other
// than 0 and 1 survive in both directions.
int32_t SdkCameraControl::get_AutoExpoEnable(int32_t* mode)
{
    return m_fn->get_AutoExpoEnable ? m_fn->get_AutoExpoEnable(m_camera, mode)
                                    : CameraResult::NotImpl;
}

int32_t SdkCameraControl::put_AutoExpoEnable(int32_t mode)
{
    return m_fn->put_AutoExpoEnable ? m_fn->put_AutoExpoEnable(m_camera, mode)
                                    : CameraResult::NotImpl;
}

int32_t SdkCameraControl::get_AutoExpoTarget(uint16_t* target)
{
    return m_fn->get_AutoExpoTarget ? m_fn->get_AutoExpoTarget(m_camera, target)
                                    : CameraResult::NotImpl;
}

int32_t SdkCameraControl::put_AutoExpoTarget(uint16_t target)
{
    return m_fn->put_AutoExpoTarget ? m_fn->put_AutoExpoTarget(m_camera, target)
                                    : CameraResult::NotImpl;
}

// Callback and context go straight to the SDK and no copy is kept here, so the control cannot tell
// later what was registered. The context must outlive its registration.
int32_t SdkCameraControl::put_ExpoCallback(NotifyCallback callback, void* context)
{
    return m_fn->put_ExpoCallback ? m_fn->put_ExpoCallback(m_camera, callback, context)
                                  : CameraResult::NotImpl;
}

// One entry point for many settings: the option number selects which, and the meaning of the value
// depends on it. The numbers in MiscOption, such as Curve = 10, are examples.
int32_t SdkCameraControl::get_Option(uint32_t option, int32_t* value)
{
    return m_fn->get_Option ? m_fn->get_Option(m_camera, option, value) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::put_Option(uint32_t option, int32_t value)
{
    return m_fn->put_Option ? m_fn->put_Option(m_camera, option, value) : CameraResult::NotImpl;
}

// Both limits travel in one call, so changing one means supplying the other as well. The table has
// no matching getter, and the caller has to remember the values it set.
int32_t SdkCameraControl::put_MaxAutoExpoTimeAGain(uint32_t microseconds, uint16_t gain)
{
    return m_fn->put_MaxAutoExpoTimeAGain
               ? m_fn->put_MaxAutoExpoTimeAGain(m_camera, microseconds, gain)
               : CameraResult::NotImpl;
}

int32_t SdkCameraControl::put_VignetEnable(int32_t on)
{
    return m_fn->put_VignetEnable ? m_fn->put_VignetEnable(m_camera, on) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::get_HFlip(int32_t* flip)
{
    return m_fn->get_HFlip ? m_fn->get_HFlip(m_camera, flip) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::put_HFlip(int32_t flip)
{
    return m_fn->put_HFlip ? m_fn->put_HFlip(m_camera, flip) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::get_VFlip(int32_t* flip)
{
    return m_fn->get_VFlip ? m_fn->get_VFlip(m_camera, flip) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::put_VFlip(int32_t flip)
{
    return m_fn->put_VFlip ? m_fn->put_VFlip(m_camera, flip) : CameraResult::NotImpl;
}

// Temperature and tint are read together, which gives a caller the matching pair to hand back to
// put_TempTint when only one of them is to change.
int32_t SdkCameraControl::get_TempTint(int32_t* temperature, int32_t* tint)
{
    return m_fn->get_TempTint ? m_fn->get_TempTint(m_camera, temperature, tint)
                              : CameraResult::NotImpl;
}

int32_t SdkCameraControl::put_TempTint(int32_t temperature, int32_t tint)
{
    return m_fn->put_TempTint ? m_fn->put_TempTint(m_camera, temperature, tint)
                              : CameraResult::NotImpl;
}

// The [3] is documentation only: the parameter is a plain pointer, and the caller must provide
// room for three values.
int32_t SdkCameraControl::get_WhiteBalanceGain(int32_t gain[3])
{
    return m_fn->get_WhiteBalanceGain ? m_fn->get_WhiteBalanceGain(m_camera, gain)
                                      : CameraResult::NotImpl;
}

int32_t SdkCameraControl::put_WhiteBalanceGain(const int32_t gain[3])
{
    return m_fn->put_WhiteBalanceGain ? m_fn->put_WhiteBalanceGain(m_camera, gain)
                                      : CameraResult::NotImpl;
}

// The callback receives the TempTintCallback form, while AwbInit takes a WbGainCallback; the two
// are different routes and their callbacks are declared as separate types.
int32_t SdkCameraControl::AwbOnce(TempTintCallback callback, void* context)
{
    return m_fn->AwbOnce ? m_fn->AwbOnce(m_camera, callback, context) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::AwbInit(WbGainCallback callback, void* context)
{
    return m_fn->AwbInit ? m_fn->AwbInit(m_camera, callback, context) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::get_Chrome(int32_t* mono)
{
    return m_fn->get_Chrome ? m_fn->get_Chrome(m_camera, mono) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::put_Chrome(int32_t mono)
{
    return m_fn->put_Chrome ? m_fn->put_Chrome(m_camera, mono) : CameraResult::NotImpl;
}

// The count is the return value, and NotImpl arrives the same way. A caller has to rule out a
// failure code before using the result as a loop bound for get_Resolution.
int32_t SdkCameraControl::get_ResolutionNumber()
{
    return m_fn->get_ResolutionNumber ? m_fn->get_ResolutionNumber(m_camera)
                                      : CameraResult::NotImpl;
}

int32_t SdkCameraControl::get_Resolution(uint32_t index, int32_t* width, int32_t* height)
{
    return m_fn->get_Resolution ? m_fn->get_Resolution(m_camera, index, width, height)
                                : CameraResult::NotImpl;
}

// Works with an index, whereas get_Size reports width and height in two outputs.
int32_t SdkCameraControl::get_eSize(uint32_t* index)
{
    return m_fn->get_eSize ? m_fn->get_eSize(m_camera, index) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::put_eSize(uint32_t index)
{
    return m_fn->put_eSize ? m_fn->put_eSize(m_camera, index) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::get_Size(int32_t* width, int32_t* height)
{
    return m_fn->get_Size ? m_fn->get_Size(m_camera, width, height) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::get_Roi(uint32_t* x, uint32_t* y, uint32_t* width, uint32_t* height)
{
    return m_fn->get_Roi ? m_fn->get_Roi(m_camera, x, y, width, height) : CameraResult::NotImpl;
}

// All four numbers are unsigned, so a negative coordinate computed by a caller would arrive as a
// very large one. No range check happens here; the SDK's answer is returned as it is.
int32_t SdkCameraControl::put_Roi(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    return m_fn->put_Roi ? m_fn->put_Roi(m_camera, x, y, width, height) : CameraResult::NotImpl;
}

// The histogram is delivered through the callback, not through the return value, which only tells
// how the request itself went.
int32_t SdkCameraControl::GetHistogram(HistogramCallback callback, void* context)
{
    return m_fn->GetHistogram ? m_fn->GetHistogram(m_camera, callback, context)
                              : CameraResult::NotImpl;
}

// Both arrays need room for four values, as the sizes in the brackets do not bind the compiler.
int32_t SdkCameraControl::get_LevelRange(uint16_t low[4], uint16_t high[4])
{
    return m_fn->get_LevelRange ? m_fn->get_LevelRange(m_camera, low, high) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::put_LevelRange(const uint16_t low[4], const uint16_t high[4])
{
    return m_fn->put_LevelRange ? m_fn->put_LevelRange(m_camera, low, high) : CameraResult::NotImpl;
}

// Takes no outputs; levels have to be read back with get_LevelRange.
int32_t SdkCameraControl::LevelRangeAuto()
{
    return m_fn->LevelRangeAuto ? m_fn->LevelRangeAuto(m_camera) : CameraResult::NotImpl;
}

// Passes a raw request on in the order the parameters are declared. Five neighbouring int32_t
// arguments look alike to the compiler, so their order must be kept by hand. The data pointer is
// untyped and its size is known only from length, which has to match the buffer.
int32_t SdkCameraControl::VenReq(int32_t obscure, int32_t request, int32_t direction, int32_t index,
                                 int32_t value, void* data, int32_t length, uint32_t* transferred)
{
    return m_fn->venReq ? m_fn->venReq(m_camera, obscure, request, direction, index, value, data,
                                       length, transferred)
                        : CameraResult::NotImpl;
}

int32_t SdkCameraControl::get_Speed(uint16_t* level)
{
    return m_fn->get_Speed ? m_fn->get_Speed(m_camera, level) : CameraResult::NotImpl;
}

// The level is 16 bits wide although get_MaxSpeed returns an int32_t, so a caller passing that
// maximum on narrows it and should first make sure it is not a failure code.
int32_t SdkCameraControl::put_Speed(uint16_t level)
{
    return m_fn->put_Speed ? m_fn->put_Speed(m_camera, level) : CameraResult::NotImpl;
}

// Returns the maximum itself or a failure code in one value, as get_MaxSpeed and get_MaxBitDepth
// do.
int32_t SdkCameraControl::get_FanMaxSpeed()
{
    return m_fn->get_FanMaxSpeed ? m_fn->get_FanMaxSpeed(m_camera) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::get_HZ(int32_t* frequency)
{
    return m_fn->get_HZ ? m_fn->get_HZ(m_camera, frequency) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::put_HZ(int32_t frequency)
{
    return m_fn->put_HZ ? m_fn->put_HZ(m_camera, frequency) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::FfcOnce()
{
    return m_fn->FfcOnce ? m_fn->FfcOnce(m_camera) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::DfcOnce()
{
    return m_fn->DfcOnce ? m_fn->DfcOnce(m_camera) : CameraResult::NotImpl;
}

// The path is handed over as a bare UTF-16 pointer without a length, so the text must end in a
// zero character and stay valid during the call.
int32_t SdkCameraControl::FfcImport(const char16_t* path)
{
    return m_fn->FfcImport ? m_fn->FfcImport(m_camera, path) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::FfcExport(const char16_t* path)
{
    return m_fn->FfcExport ? m_fn->FfcExport(m_camera, path) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::DfcImport(const char16_t* path)
{
    return m_fn->DfcImport ? m_fn->DfcImport(m_camera, path) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::DfcExport(const char16_t* path)
{
    return m_fn->DfcExport ? m_fn->DfcExport(m_camera, path) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::get_MaxSpeed()
{
    return m_fn->get_MaxSpeed ? m_fn->get_MaxSpeed(m_camera) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::get_Mode(int32_t* skip)
{
    return m_fn->get_Mode ? m_fn->get_Mode(m_camera, skip) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::put_Mode(int32_t skip)
{
    return m_fn->put_Mode ? m_fn->put_Mode(m_camera, skip) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::get_MaxBitDepth()
{
    return m_fn->get_MaxBitDepth ? m_fn->get_MaxBitDepth(m_camera) : CameraResult::NotImpl;
}

// Three 16-bit offsets, where the white balance gains are 32-bit; the two arrays are not
// interchangeable.
int32_t SdkCameraControl::get_BlackBalance(uint16_t offset[3])
{
    return m_fn->get_BlackBalance ? m_fn->get_BlackBalance(m_camera, offset)
                                  : CameraResult::NotImpl;
}

int32_t SdkCameraControl::put_BlackBalance(const uint16_t offset[3])
{
    return m_fn->put_BlackBalance ? m_fn->put_BlackBalance(m_camera, offset)
                                  : CameraResult::NotImpl;
}

// Follows AwbOnce in shape but has its own callback type, BlackBalanceCallback. If the function is
// missing, NotImpl is returned and the callback is never passed on, so a caller waiting for it
// must check the result first.
int32_t SdkCameraControl::AbbOnce(BlackBalanceCallback callback, void* context)
{
    return m_fn->AbbOnce ? m_fn->AbbOnce(m_camera, callback, context) : CameraResult::NotImpl;
}
