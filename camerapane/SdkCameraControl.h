// SdkCameraControl: the camera interface of an SDK camera, through the SDK's exported camera
// functions bound by name from the loaded library.
#pragma once

#include "camerapane/CameraControl.h"

#include <atomic>
#include <memory>
#include <string>

// Forwards CameraControl calls to one SDK camera by several routes: exports bound by name into
// function tables, numbered slots of the camera object, interfaces obtained from that object, and
// helper calls that take the camera pointer. A table must be bound before its calls can reach the
// SDK; until then they answer NotImpl. The panel and picture tables are defined in the .cpp files
// that bind and use them, so their entries can change without touching this header. The histogram
// callback adds state of its own, two atomics shared between the registering thread and the
// camera's thread.
struct SdkControlFunctions;
struct SdkPanelFunctions;
struct SdkPictureFunctions;

// The SDK's export "<prefix>_<name>" in library, or null when the library lacks it.
void* FindSdkExport(void* library, const std::string& prefix, const char* name);

// Binds out to that export (null when the library lacks it).
template <class Fn>
void BindSdkExport(void* library, const std::string& prefix, const char* name, Fn& out)
{
    // Fn is deduced from the table field, and the cast checks nothing: the field's declared
    // signature must match the export's real one, or the call passes its arguments wrongly. out is
    // overwritten in either case, so a missing export leaves null there, which callers test before
    // calling.
    out = reinterpret_cast<Fn>(FindSdkExport(library, prefix, name));
}

// Binds the panel calls of "<prefix>_<name>" (SdkCameraControlPanels.cpp).
std::shared_ptr<const SdkPanelFunctions> BindSdkPanelFunctions(void* library,
                                                               const std::string& prefix);

// Binds the picture and focus calls (SdkCameraControlPicture.cpp).
std::shared_ptr<const SdkPictureFunctions> BindSdkPictureFunctions(void* library,
                                                                   const std::string& prefix);

// Settings pass through without range checks in the panel, picture, settings and trigger code, and
// the SDK's return value comes back as it is, except in QueryIspState.
class SdkCameraControl final : public CameraControl {
public:
    // Null when the library gives no prefix or the camera is null. Functions the SDK lacks
    // answer E_NOTIMPL.
    static std::shared_ptr<SdkCameraControl> Create(void* library, void* camera);
    // Neither parameter carries the panel or the picture table, so calls through m_panel and
    // m_picture test the table pointer first and the entry second.
    SdkCameraControl(std::shared_ptr<const SdkControlFunctions> functions, void* camera);
    ~SdkCameraControl() override;

    int32_t get_ExpTimeRange(uint32_t* minimum, uint32_t* maximum, uint32_t* def) override;
    int32_t get_ExpoAGainRange(uint16_t* minimum, uint16_t* maximum, uint16_t* def) override;
    int32_t get_ExpoTime(uint32_t* microseconds) override;
    int32_t get_RealExpoTime(uint32_t* microseconds) override;
    int32_t put_ExpoTime(uint32_t microseconds) override;
    int32_t get_ExpoAGain(uint16_t* percent) override;
    int32_t put_ExpoAGain(uint16_t percent) override;
    int32_t get_AutoExpoEnable(int32_t* mode) override;
    int32_t put_AutoExpoEnable(int32_t mode) override;
    int32_t get_AutoExpoTarget(uint16_t* target) override;
    int32_t put_AutoExpoTarget(uint16_t target) override;
    int32_t put_ExpoCallback(NotifyCallback callback, void* context) override;
    int32_t get_Option(uint32_t option, int32_t* value) override;
    // put_HistogramCallback also goes through here: it writes option 5 with 1 when a callback is
    // installed and 0 when it is removed, so other writers of that option affect the histogram
    // panel.
    int32_t put_Option(uint32_t option, int32_t value) override;
    int32_t Trigger(uint16_t count) override;
    int32_t IoControl(uint32_t line, uint32_t type, int32_t out, int32_t* in) override;
    // The trigger flag selects which mode's exposure is set, and reaches the SDK as 1 or 0. It
    // goes through the camera's internal interface, not through a named export.
    int32_t put_ModeExpoTime(bool trigger, uint32_t microseconds) override;
    int32_t get_ModeExpoTime(bool trigger, uint32_t* microseconds) override;
    int32_t get_TriggerTiming(int32_t* percent, int32_t* addMs, int32_t* minExtraMs) override;
    // The answer is the return value itself, with no out parameter, so a caller must tell NotImpl
    // apart from a real answer.
    int32_t query_TransportCapB() override;
    int32_t put_MaxAutoExpoTimeAGain(uint32_t microseconds, uint16_t gain) override;
    int32_t put_VignetEnable(int32_t on) override;
    int32_t get_FanMaxSpeed() override;
    int32_t get_HZ(int32_t* frequency) override;
    int32_t put_HZ(int32_t frequency) override;
    int32_t FfcOnce() override;
    int32_t DfcOnce() override;
    int32_t FfcImport(const char16_t* path) override;
    int32_t FfcExport(const char16_t* path) override;
    int32_t DfcImport(const char16_t* path) override;
    int32_t DfcExport(const char16_t* path) override;
    int32_t get_HFlip(int32_t* flip) override;
    int32_t put_HFlip(int32_t flip) override;
    int32_t get_VFlip(int32_t* flip) override;
    int32_t put_VFlip(int32_t flip) override;
    int32_t get_TempTint(int32_t* temperature, int32_t* tint) override;
    int32_t put_TempTint(int32_t temperature, int32_t tint) override;
    int32_t get_WhiteBalanceGain(int32_t gain[3]) override;
    int32_t put_WhiteBalanceGain(const int32_t gain[3]) override;
    int32_t AwbOnce(TempTintCallback callback, void* context) override;
    int32_t AwbInit(WbGainCallback callback, void* context) override;
    int32_t get_Chrome(int32_t* mono) override;
    int32_t put_Chrome(int32_t mono) override;
    int32_t get_Speed(uint16_t* level) override;
    int32_t put_Speed(uint16_t level) override;
    int32_t get_MaxSpeed() override;
    int32_t get_Mode(int32_t* skip) override;
    int32_t put_Mode(int32_t skip) override;
    int32_t get_MaxBitDepth() override;
    int32_t get_BlackBalance(uint16_t offset[3]) override;
    int32_t put_BlackBalance(const uint16_t offset[3]) override;
    int32_t AbbOnce(BlackBalanceCallback callback, void* context) override;
    int32_t get_ResolutionNumber() override;
    int32_t get_Resolution(uint32_t index, int32_t* width, int32_t* height) override;
    int32_t get_eSize(uint32_t* index) override;
    int32_t put_eSize(uint32_t index) override;
    int32_t get_Size(int32_t* width, int32_t* height) override;
    int32_t get_Roi(uint32_t* x, uint32_t* y, uint32_t* width, uint32_t* height) override;
    int32_t put_Roi(uint32_t x, uint32_t y, uint32_t width, uint32_t height) override;
    int32_t GetHistogram(HistogramCallback callback, void* context) override;
    int32_t get_LevelRange(uint16_t low[4], uint16_t high[4]) override;
    int32_t put_LevelRange(const uint16_t low[4], const uint16_t high[4]) override;
    int32_t LevelRangeAuto() override;

    // Panels of histogram, levels, formats and presets (SdkCameraControlPanels.cpp).
    int32_t put_HistogramCallback(HistogramBlocksCallback callback, void* context,
                                  int32_t mode) override;
    // Callback and context go straight to the SDK and are not kept here, so the caller must keep
    // the context valid while the callback is registered.
    int32_t put_ChromeCallback(NotifyCallback callback, void* context) override;
    int32_t get_LevelRangeV2(uint16_t* mode, uint16_t low[4], uint16_t high[4]) override;
    // Takes plain pointers where the getter has arrays of 4, and passes them on without a null or
    // length check.
    int32_t put_LevelRangeV2(uint16_t mode, const uint16_t* low, const uint16_t* high) override;
    int32_t get_RawFormat(uint32_t* fourcc, uint32_t* bitDepth) override;
    // The preset calls need only the camera pointer and do not look at m_panel, so they are not
    // tied to the panel table being bound.
    int32_t get_PresetCount() override;
    int32_t get_PresetModel(char16_t name[64]) override;
    int32_t get_Preset(int32_t index, void* record480) override;
    int32_t AddPreset(const char16_t* name) override;
    int32_t ApplyPreset(int32_t index) override;
    int32_t UpdatePreset(int32_t index) override;
    int32_t put_Presets(const void* records480, uint32_t count) override;

    // Colour adjustments, negative and the focus range (SdkCameraControlPicture.cpp).
    int32_t get_Hue(int32_t* hue) override;
    int32_t put_Hue(int32_t hue) override;
    int32_t get_Saturation(int32_t* saturation) override;
    int32_t put_Saturation(int32_t saturation) override;
    int32_t get_Brightness(int32_t* brightness) override;
    int32_t put_Brightness(int32_t brightness) override;
    int32_t get_Contrast(int32_t* contrast) override;
    int32_t put_Contrast(int32_t contrast) override;
    int32_t get_Gamma(int32_t* gamma) override;
    int32_t put_Gamma(int32_t gamma) override;
    int32_t get_Negative(int32_t* on) override;
    int32_t put_Negative(int32_t on) override;
    // The SDK fills the structure directly, so the layout of AfParam must match the one the SDK
    // writes.
    int32_t get_AfParam(AfParam* param) override;

    // Settings export and its probes, through the camera object's own slots
    // (SdkCameraControlSettings.cpp).
    int32_t get_ProductionDate(char date[64]) override;
    // The caller's buffer must hold at least length bytes, since the pointer and the length are
    // passed on as given.
    int32_t read_EEPROM(uint32_t address, uint8_t* buffer, uint32_t length) override;
    int32_t ExportSettings(const char* target) override;
    // Returns 1 or 0 and no error code, unlike its neighbours: a missing slot or a failed query
    // also gives 0.
    int32_t QueryIspState() override;
    // Still resolutions through the camera's still interface (SdkCameraControlStill.cpp).
    int32_t get_StillResolutionNumber() override;
    int32_t get_StillResolution(uint32_t index, int32_t* width, int32_t* height) override;
    int32_t get_eStillSize(uint32_t* index) override;
    int32_t put_eStillSize(uint32_t index) override;
    int32_t get_StillSize(int32_t* width, int32_t* height) override;
    int32_t VenReq(int32_t obscure, int32_t request, int32_t direction, int32_t index,
                   int32_t value, void* data, int32_t length, uint32_t* transferred) override;

private:
    // Static because the SDK takes a plain function pointer; the object comes back through
    // context. The signature must stay that of HistogramCallback.
    static void ForwardHistogram(const float* a, const float* r, const float* g, const float* b,
                                 int32_t mono, void* context);

    // Tables are shared as const, so the bindings cannot be changed through this object.
    std::shared_ptr<const SdkControlFunctions> m_fn;
    // Can be null, and so can single entries when the SDK lacks an export; both cases lead to
    // NotImpl.
    std::shared_ptr<const SdkPanelFunctions> m_panel;
    std::shared_ptr<const SdkPictureFunctions> m_picture;
    // Untyped handle, passed as the first argument of the bound exports and also used as the
    // object whose slots and interfaces are looked up. It must stay valid for as long as calls are
    // made.
    void* m_camera;
    // Null means that no callback is installed, and ForwardHistogram then drops the data.
    std::atomic<HistogramBlocksCallback> m_histogram{nullptr};
    // Belongs to m_histogram and is written before it.
    std::atomic<void*> m_histogramContext{nullptr};
};
