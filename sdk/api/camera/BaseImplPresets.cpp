// BaseImpl: the parameter preset list of the preset companion, and the factory-default reset.
#include "sdk/api/Log.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/camera/BaseImpl.h"
#include "sdk/api/pipebind/PresetValidate.h"

#include <cstring>

namespace pelmora {
namespace {

// Compares unit by unit and stops at the first terminator both names share, so whatever lies
// behind it does not matter. The bound of 128 ends the scan where neither name has a terminator;
// two such names are equal if their 128 units match.
bool SameName(const char16_t* a, const char16_t* b)
{
    for (size_t i = 0; i < 128; ++i) {
        if (a[i] != b[i])
            return false;
        if (a[i] == 0)
            return true;
    }
    return true;
}

} // namespace

// The destination must have room for sizeof(PresetRecord) bytes. A negative or too large index is
// not reported: the caller gets a record of zero bytes.
void BaseImpl::GetPresetRecord(void* destination, int32_t index)
{
    const auto& list = pipeline_->Presets().list();
    if (index >= 0 && static_cast<size_t>(index) < list.size())
        std::memcpy(destination, &list[static_cast<size_t>(index)], sizeof(PresetRecord));
    else
        std::memset(destination, 0, sizeof(PresetRecord));
}

// Hands a copy of the current list back to Replace, so the content stays as it is; 0xFFFFFFFF
// stands for a refused Replace.
uint32_t BaseImpl::SavePresetBlob()
{
    std::vector<PresetRecord> list = pipeline_->Presets().list();
    return pipeline_->Presets().Replace(std::move(list)) ? 0 : 0xFFFFFFFF;
}

// The count travels in the return value itself, so callers must read it as a number and not as a
// status.
HRESULT BaseImpl::get_PresetCount()
{
    return static_cast<HRESULT>(pipeline_->Presets().list().size());
}

HRESULT BaseImpl::get_PresetName(char16_t* buffer)
{
    if (buffer == nullptr)
        return HrPointer;
    const std::u16string& name = pipeline_->Presets().modelName();
    // The buffer needs 64 units: a model name of 70 units is cut to 63, and the terminator goes
    // into unit 63.
    const size_t n = std::min<size_t>(name.size(), 63);
    std::memcpy(buffer, name.data(), n * sizeof(char16_t));
    buffer[n] = 0;
    return HrOk;
}

// An index outside the list still gives HrOk, with the zeroed record of GetPresetRecord.
HRESULT BaseImpl::get_Preset(int32_t index, void* record480)
{
    if (record480 == nullptr)
        return HrPointer;
    GetPresetRecord(record480, index);
    return HrOk;
}

// Tells its failures apart by number: -1 for no pipeline or a refused Replace, -2 for a null or
// empty name, -3 for a name already in the list.
HRESULT BaseImpl::SavePreset(const char16_t* name)
{
    if (!pipeline_->HasPipeline())
        return -1;
    if (name == nullptr || name[0] == 0)
        return -2;
    PresetRecord r;
    pipeline_->CapturePreset(r);
    size_t n = 0;
    // The bound is tested before the unit is read, so a name without a terminator is not read
    // beyond 127 units.
    while (n < 127 && name[n] != 0)
        ++n;
    std::memset(r.name, 0, sizeof r.name);
    std::memcpy(r.name, name, n * sizeof(char16_t));
    std::vector<PresetRecord> list = pipeline_->Presets().list();
    for (const PresetRecord& existing : list) {
        // Compared with the cut name in r: two long names that differ only after unit 127 count as
        // the same.
        if (SameName(existing.name, r.name))
            return -3;
    }
    list.push_back(r);
    return pipeline_->Presets().Replace(std::move(list)) ? 0 : -1;
}

HRESULT BaseImpl::UpdatePreset(uint32_t index)
{
    std::vector<PresetRecord> list = pipeline_->Presets().list();
    if (index >= list.size() || !pipeline_->HasPipeline())
        return -1;
    PresetRecord r;
    pipeline_->CapturePreset(r);
    // The capture describes the current settings, not the entry, so the old name must be carried
    // over before the entry is overwritten.
    std::memcpy(r.name, list[index].name, sizeof r.name);
    list[index] = r;
    return pipeline_->Presets().Replace(std::move(list)) ? 0 : -1;
}

HRESULT BaseImpl::put_Presets(const void* records, uint32_t count)
{
    if (count != 0 && records == nullptr)
        return HrPointer;
    std::vector<PresetRecord> list(count);
    // The count is widened before the multiplication. The check below runs on this copy, so the
    // records checked are the very ones handed to Replace.
    if (count != 0)
        std::memcpy(list.data(), records, size_t{count} * sizeof(PresetRecord));
    // A damaged record is refused with the whole list: the list kept is the one before.
    for (const PresetRecord& r : list) {
        if (!PresetRecordSound(r))
            return HrInvalidArg;
    }
    return pipeline_->Presets().Replace(std::move(list)) ? 0 : -1;
}

// Index -1 stands for the factory defaults. A running stream is left alone, restarted with
// stop_step and start_step, or stopped and started in full, depending on what the preset changed.
HRESULT BaseImpl::LoadPreset(int32_t index)
{
    const auto life = LifeLock();
    // These three must be read before ApplyPreset; compared with the values after it, they tell
    // whether a restart is needed.
    const uint8_t binningBefore = BinningByte();
    const bool transposedBefore = pipeline_->IsTransposed();
    const uint8_t formatBefore = pipeline_->PixelFormat();
    PresetRecord applied{};
    const HRESULT hr = pipeline_->ApplyPreset(index, &applied);
    if (Failed(hr))
        return hr;
    const auto format = static_cast<uint8_t>(
        (applied.pipelineFlags & PresetFlag::PixelFormatMask) >> PresetFlag::PixelFormatShift);
    if (!started_) {
        pipeline_->SwitchPipeline(format, true, false);
        if (index == -1)
            ResetToDefaults();
        return HrOk;
    }
    const HRESULT wrong = CheckWrongThread();
    if (Failed(wrong))
        return wrong;
    const bool defaults = index == -1;
    if (!defaults || previewResolution_ == initialResolution_) {
        // The defaults do not leave here even if nothing differs, because ResetToDefaults and its
        // event still have to run.
        if (!defaults && BinningByte() == binningBefore && format == formatBefore &&
            pipeline_->IsTransposed() == transposedBefore)
            return HrOk;
        stop_step();
        if (defaults) {
            ResetToDefaults();
            device_->MarkNewRoi();
        }
        if (format != formatBefore)
            pipeline_->SetPixelFormat(format, true, true);
        started_ = true;
        const HRESULT restart = start_step(false, false);
        if (Failed(restart))
            return restart;
        if (defaults) {
            if (model_->flags & ModelFlag::TriggerMask)
                pipeline_->ApplyGlobalResetMode();
            if (model_->flags & ModelFlag::FrameMemory)
                ApplyFrameMemoryMode();
        }
        return HrOk;
    }
    // The defaults select another preview resolution: the camera restarts with it.
    PelmoraPushCallbackV1 v1 = pushV1_;
    PelmoraPushCallbackV2 v2 = pushV2_;
    PelmoraPushCallbackV4 v4 = pushV4_;
    PelmoraInternalFrameCallback in = internalFrame_;
    PelmoraBufferProvider bp = provider_;
    void* dataCtx = pushContext_;
    PelmoraEventCallback ev = eventCallback_;
    void* evCtx = eventContext_;
    PelmoraMessagePoster poster = poster_;
    const bool window = windowMode_;
    const uint32_t message = message_;
    // ResetToDefaults goes through put_eSize once started_ is clear, and put_eSize refuses while a
    // stream thread is still joinable, hence the full Stop first.
    Stop();
    ResetToDefaults();
    pipeline_->SwitchPipeline(format, true, false);
    const HRESULT restart = start(v1, v2, v4, in, bp, dataCtx, ev, evCtx,
                                  window ? &poster : nullptr, message, paused_ ? 1 : 0);
    return Failed(restart) ? restart : HrOk;
}

void BaseImpl::ResetToDefaults()
{
    ddrDepth_ = 0;
    if (!started_) {
        put_eSize(initialResolution_);
    } else {
        // The stream is down (stop_step); the resolution index may change under it.
        if (previewResolution_ != initialResolution_) {
            previewResolution_ = initialResolution_;
            pipeline_->resolutionIndex = static_cast<uint8_t>(initialResolution_);
            pipeline_->PLInit(pipeline_->PixelFormat(), false);
        }
    }
    stillResolution_ = 0;
    device_->RequestRoi(RoiRect{});
    pipeline_->binning = 1;
    if (TraceOn())
        LogPrintf("%s: %d", "PL_SetDfcStatus", -1);
    pipeline_->PL_SetDfcStatus(-1);
    if (TraceOn())
        LogPrintf("%s: %d", "PL_SetFfcStatus", -1);
    pipeline_->PL_SetFfcStatus(-1);
    if (model_->flags & ModelFlag::TriggerMask) {
        device_->triggerMode = 0;
        device_->triggerFlag = 0;
        if (settings_->tree)
            pipeline_->ApplyModeExpoTime();
    } else {
        device_->triggerMode = 0;
    }
    // Sent last, so a handler that reads the camera's state finds the defaults in place.
    EvtCallback(CameraEvent::FactoryReset);
}

} // namespace pelmora
