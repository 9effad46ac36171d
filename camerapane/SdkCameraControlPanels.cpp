// SdkCameraControl: the calls of the histogram, level, format and preset panels.
#include "camerapane/SdkCameraControl.h"

#include "camerapane/SdkCompanionCalls.h"

#include <string>

namespace {

// The SDK's option that keeps histograms coming with every processed frame.
constexpr uint32_t OptionHistogram = 5;

} // namespace

// Entry points the panels need, each null until bound. The first argument of each is the camera
// handle. The signatures are written by hand and the binding casts to them, so the compiler cannot
// notice a mismatch with the SDK.
struct SdkPanelFunctions {
    int32_t (*GetHistogram)(void*, CameraControl::HistogramCallback, void*) = nullptr;
    int32_t (*put_ChromeCallback)(void*, CameraControl::NotifyCallback, void*) = nullptr;
    // The third argument is not offered by the CameraControl call; this class passes null for it
    // here and in put_LevelRangeV2.
    int32_t (*get_LevelRangeV2)(void*, uint16_t*, void*, uint16_t*, uint16_t*) = nullptr;
    int32_t (*put_LevelRangeV2)(void*, uint16_t, const void*, const uint16_t*,
                                const uint16_t*) = nullptr;
    int32_t (*get_RawFormat)(void*, uint32_t*, uint32_t*) = nullptr;
};

std::shared_ptr<const SdkPanelFunctions> BindSdkPanelFunctions(void* library,
                                                               const std::string& prefix)
{
    // Built as a mutable table, filled once, then returned as pointer to const. A missing export
    // does not stop the binding: its entry stays null and only that call answers NotImpl. With
    // prefix "Abc" the first lookup is "Abc_GetHistogram".
    auto fn = std::make_shared<SdkPanelFunctions>();
    BindSdkExport(library, prefix, "GetHistogram", fn->GetHistogram);
    BindSdkExport(library, prefix, "put_ChromeCallback", fn->put_ChromeCallback);
    BindSdkExport(library, prefix, "get_LevelRangeV2", fn->get_LevelRangeV2);
    BindSdkExport(library, prefix, "put_LevelRangeV2", fn->put_LevelRangeV2);
    BindSdkExport(library, prefix, "get_RawFormat", fn->get_RawFormat);
    return fn;
}

void SdkCameraControl::ForwardHistogram(const float* a, const float* r, const float* g,
                                        const float* b, int32_t, void* context)
{
    // The camera's thread: the callback in force, or none after it was removed.
    auto* self = static_cast<SdkCameraControl*>(context);
    // Loaded once into a local, so the pointer tested is the pointer called even if another thread
    // removes the callback in between.
    const HistogramBlocksCallback callback = self->m_histogram.load();
    if (!callback)
        return;
    // Gathers the four channel pointers in the order a, r, g, b. The array lives on this stack
    // frame, so the callback must not keep its address after it returns.
    const float* const blocks[4] = {a, r, g, b};
    callback(blocks, self->m_histogramContext.load());
}

int32_t SdkCameraControl::put_HistogramCallback(HistogramBlocksCallback callback, void* context,
                                                int32_t mode)
{
    // Tested before anything is stored, so without the export the call changes neither the
    // callback nor the option.
    if (!m_panel || !m_panel->GetHistogram)
        return CameraResult::NotImpl;
    // A null callback or mode 0 means removal; other mode values act alike, so 1 and 2 both
    // install.
    const bool on = callback && mode != 0;
    // When no callback was installed before, storing the context first means that a camera thread
    // which sees the new callback also sees its context.
    m_histogramContext.store(on ? context : nullptr);
    m_histogram.store(on ? callback : nullptr);
    // The result of this call is not passed on; the caller gets the result of the registration
    // below.
    put_Option(OptionHistogram, on ? 1 : 0);
    // The SDK receives the forwarder with this as its context, never the caller's own pair. The
    // object must therefore outlive the registration. On removal both arguments are null.
    return m_panel->GetHistogram(m_camera, on ? &SdkCameraControl::ForwardHistogram : nullptr,
                                 on ? this : nullptr);
}

int32_t SdkCameraControl::put_ChromeCallback(NotifyCallback callback, void* context)
{
    // Tests the table, then the entry, then calls; the short circuit keeps a null table from being
    // read.
    return m_panel && m_panel->put_ChromeCallback
               ? m_panel->put_ChromeCallback(m_camera, callback, context)
               : CameraResult::NotImpl;
}

int32_t SdkCameraControl::get_LevelRangeV2(uint16_t* mode, uint16_t low[4], uint16_t high[4])
{
    // The null fills the untyped third argument, so low and high must stay in fourth and fifth
    // place.
    return m_panel && m_panel->get_LevelRangeV2
               ? m_panel->get_LevelRangeV2(m_camera, mode, nullptr, low, high)
               : CameraResult::NotImpl;
}

int32_t SdkCameraControl::put_LevelRangeV2(uint16_t mode, const uint16_t* low, const uint16_t* high)
{
    return m_panel && m_panel->put_LevelRangeV2
               ? m_panel->put_LevelRangeV2(m_camera, mode, nullptr, low, high)
               : CameraResult::NotImpl;
}

int32_t SdkCameraControl::get_RawFormat(uint32_t* fourcc, uint32_t* bitDepth)
{
    return m_panel && m_panel->get_RawFormat ? m_panel->get_RawFormat(m_camera, fourcc, bitDepth)
                                             : CameraResult::NotImpl;
}

int32_t SdkCameraControl::get_PresetCount()
{
    return SdkPresetCalls::Count(m_camera);
}

int32_t SdkCameraControl::get_PresetModel(char16_t name[64])
{
    return SdkPresetCalls::Model(m_camera, name);
}

int32_t SdkCameraControl::get_Preset(int32_t index, void* record480)
{
    return SdkPresetCalls::Get(m_camera, index, record480);
}

int32_t SdkCameraControl::AddPreset(const char16_t* name)
{
    return SdkPresetCalls::Add(m_camera, name);
}

int32_t SdkCameraControl::ApplyPreset(int32_t index)
{
    return SdkPresetCalls::Apply(m_camera, index);
}

int32_t SdkCameraControl::UpdatePreset(int32_t index)
{
    return SdkPresetCalls::Update(m_camera, index);
}

int32_t SdkCameraControl::put_Presets(const void* records480, uint32_t count)
{
    return SdkPresetCalls::PutAll(m_camera, records480, count);
}
