// BaseImpl: the first open, saved settings, identity and versions, the internal companion's
// operations, flat- and dark-field files, the JTAG entry and the row correction.
#include "sdk/api/Log.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/TextConvert.h"
#include "sdk/api/camera/BaseImpl.h"
#include "sdk/api/camera/DeviceEeprom.h"
#include "sdk/device/FrameConversion.h"
#include "sdk/device/JtagLoader.h"
#include "sdk/pipeline/FieldCorrection.h"
#include "sdk/pipeline/FieldCorrectionFile.h"
#include "sdk/pipeline/ToneCurves.h"
#include "sdk/pipeline/WhiteBalance.h"

#include <cstdio>
#include <cstring>

namespace pelmora {

// InitDevice does the work. FirstOpen drops the result and reads device_->hrOpen, while the
// DeviceReset, Heat and LightSource options stop on a failure before they touch the device.
HRESULT BaseImpl::EnsureOpen()
{
    return pipeline_->InitDevice();
}

// Runs in a fixed order: open the device, load the saved settings, choose the two resolution
// indexes, start the pipeline with them, then put back the ROI and the IO lines. A failed open
// skips the version log and the EEPROM read, but the steps after them still run.
void BaseImpl::FirstOpen()
{
    EnsureOpen();
    const HRESULT hrOpen = device_->hrOpen;
    if (TraceOn())
        LogPrintf("%s: HrOpen = 0x%08x", "FirstOpen", static_cast<uint32_t>(hrOpen));
    // With updateFw set, the method ends here: no saved setting is applied and the pipeline is not
    // started.
    if (settings_->updateFw)
        return;
    if (Succeeded(hrOpen)) {
        if (TraceOn()) {
            char text[16] = {};
            LogPrintf("%s: revision = %hu", "FirstOpen", device_->get_Revision());
            HRESULT hr = device_->get_HwVersion(text);
            LogPrintf("%s: 0x%08x, hwver = %s", "FirstOpen", static_cast<uint32_t>(hr), text);
            // The buffer is cleared before the next query, so a query that fails without writing
            // logs an empty string and not the previous version.
            std::memset(text, 0, sizeof text);
            hr = device_->get_FwVersion(text);
            LogPrintf("%s: 0x%08x, fwver = %s", "FirstOpen", static_cast<uint32_t>(hr), text);
            std::memset(text, 0, sizeof text);
            hr = get_FpgaVersion(text);
            if (hr != HrNotImpl)
                LogPrintf("%s: 0x%08x, fpgaver = %s", "FirstOpen", static_cast<uint32_t>(hr), text);
        }
        // The settings have to be initialised from the EEPROM before the size lookups below read
        // them.
        if (settings_->tree) {
            DeviceEeprom eeprom(*device_);
            settings_->init(eeprom);
        }
    }
    // With one size there is nothing to choose, and with none the upper bound previewCount - 1
    // would wrap around. With three sizes the saved index must lie in 0 to 2, and the current
    // index is the fallback.
    if (settings_->tree && model_->previewCount > 1) {
        previewResolution_ =
            settings_->GetRangeUInt("PreviewSize", previewResolution_, 0, model_->previewCount - 1);
        // The still index is restored only inside the preview branch, so it also needs a model
        // with more than one preview size.
        if (model_->stillCount > 1)
            stillResolution_ =
                settings_->GetRangeUInt("StillSize", stillResolution_, 0, model_->stillCount - 1);
    }
    pipeline_->First(static_cast<uint8_t>(previewResolution_));
    pipeline_->InitPipeLineStep1(static_cast<uint8_t>(previewResolution_));
    // Both restores come after the pipeline steps. RestoreIoLines goes through IoControl, which
    // compares saved times with pipeline_->timeMax, so the limit held at this point decides which
    // of them are accepted.
    RestoreRoi();
    RestoreIoLines();
}

// Only the first character of the target is examined: a leading '*' selects the device's EEPROM,
// and anything else is taken as a file name.
HRESULT BaseImpl::DumpSettings(const char* target)
{
    if (!settings_->tree)
        return HrNotImpl;
    if (target == nullptr)
        return HrPointer;
    if (target[0] == 0)
        return HrInvalidArg;
    // The live indexes and the pipeline's own settings are written to the tree first, because the
    // dump stores the tree and would otherwise miss changes made since it was loaded.
    settings_->PutUInt("PreviewSize", previewResolution_);
    settings_->PutUInt("StillSize", stillResolution_);
    pipeline_->FlushCfg();
    if (target[0] == '*') {
        DeviceEeprom eeprom(*device_);
        return settings_->dump_to_eeprom(eeprom);
    }
    return settings_->dump_to_file(target);
}

// --- Identity and versions ---

HRESULT BaseImpl::get_SerialNumber(char serial[32])
{
    if (serial == nullptr)
        return HrPointer;
    return pipeline_->CopySerialNumber(serial);
}

HRESULT BaseImpl::get_ModelName(char* text)
{
    if (text == nullptr)
        return HrPointer;
    // The name is converted to UTF-8 before it is measured, so the limit below counts bytes, not
    // characters: at most 63 are kept, plus the terminator.
    const std::string name = Utf8(model_->name);
    // The caller's buffer holds 64 bytes.
    std::snprintf(text, 64, "%s", name.c_str());
    return HrOk;
}

HRESULT BaseImpl::get_FwVersion(char version[16])
{
    if (version == nullptr)
        return HrPointer;
    return device_->get_FwVersion(version);
}

HRESULT BaseImpl::get_HwVersion(char version[16])
{
    if (version == nullptr)
        return HrPointer;
    return device_->get_HwVersion(version);
}

// Models with a FrameCounterMask flag ask the device for the date. The others derive it from the
// serial number, so there a failure to read the serial is also a failure here.
HRESULT BaseImpl::get_ProductionDate(char date[10])
{
    if (date == nullptr)
        return HrPointer;
    if ((model_->flags & ModelFlag::FrameCounterMask) != 0) {
        char text[16] = {};
        const HRESULT hr = device_->get_ProductionDate(text);
        // All ten bytes are copied whatever the result. The zeroed local buffer makes the date
        // empty if the device fails without writing.
        std::memcpy(date, text, 10);
        return hr;
    }
    char serial[32] = {};
    const HRESULT hr = get_SerialNumber(serial);
    if (Failed(hr))
        return hr;
    date[0] = '2';
    date[1] = '0';
    // Characters 2 to 7 of the serial hold year, month and day in two digits each. A serial that
    // starts "AB240315" gives "20240315", with the terminator at index 8.
    std::memcpy(date + 2, serial + 2, 6);
    date[8] = 0;
    return HrOk;
}

// Without a USB object the device answers. With one, the version is a 16-bit word with the major
// number in the high byte, so 0x0203 becomes "2.3". If that read fails, the caller's buffer is
// left as it was.
HRESULT BaseImpl::get_FpgaVersion(char version[16])
{
    if (version == nullptr)
        return HrPointer;
    if (usb_ == nullptr)
        return device_->get_FpgaVersion(version);
    uint16_t v = 0;
    const HRESULT hr = usb_->ReadCameraRevision(&v);
    if (Succeeded(hr))
        std::snprintf(version, 16, "%hu.%hu", static_cast<uint16_t>(v >> 8),
                      static_cast<uint16_t>(v & 0xFF));
    return hr;
}

HRESULT BaseImpl::get_Revision(uint16_t* revision)
{
    if (revision == nullptr)
        return HrPointer;
    *revision = device_->get_Revision();
    return HrOk;
}

// --- Internal companion ---

HRESULT BaseImpl::get_ResolutionParameter(int32_t* a, int32_t* b)
{
    return get_ResolutionParameterAt(previewResolution_, a, b);
}

// Either output may be null and is then skipped. The second one is the constant 1, so the pair can
// be read as a fraction with the frame rate on top.
HRESULT BaseImpl::get_ResolutionParameterAt(uint32_t index, int32_t* a, int32_t* b)
{
    const auto v = static_cast<int32_t>(device_->MaxFrameRate(index));
    if (a)
        *a = v;
    if (b)
        *b = 1;
    return HrOk;
}

HRESULT BaseImpl::put_PipelineTriple(PelmoraPipelineTripleCallback fn, void* ctx, int32_t mode)
{
    if (!started_)
        return HrUnexpected;
    // The callback and its context are stored before the pipeline is given the lambda below, so
    // its first call already finds them.
    tripleCallback_ = fn;
    tripleContext_ = ctx;
    // The lambda captures nothing and gets the object back from the context pointer, so
    // histogramContext must be this object. Of the four arrays it passes on only the first,
    // together with the mode.
    pipeline_->histogramCallback = [](const float* a, const float*, const float*, const float*,
                                      void* context) {
        auto* self = static_cast<BaseImpl*>(context);
        // A null callback is accepted: the pipeline keeps calling the lambda, which then does
        // nothing.
        if (self->tripleCallback_ != nullptr)
            self->tripleCallback_(a, static_cast<int32_t>(self->pipeline_->histogramMode),
                                  self->tripleContext_);
    };
    pipeline_->histogramContext = this;
    pipeline_->histogramMode = static_cast<uint32_t>(mode);
    pipeline_->SetHistogramCallback();
    return HrOk;
}

// Trigger and video mode each keep their own exposure time. The new time is stored and saved in
// any case, but reaches the sensor only if the camera is in that mode now. Setting a trigger time
// of 5000 while triggerMode is 0 changes just triggerTime, and SetTriggerMode calls
// ApplyModeExpoTime at the switch.
HRESULT BaseImpl::put_ModeExpoTime(int32_t trigger, uint32_t us)
{
    if ((model_->flags & ModelFlag::TriggerMask) == 0)
        return HrNotImpl;
    if (trigger != 0) {
        pipeline_->triggerTime = us;
        if (device_->triggerMode != 0)
            pipeline_->PL_SetExpoTime(us);
        settings_->PutUInt("TriggerModeTime", us);
    } else {
        pipeline_->videoTime = us;
        if (device_->triggerMode == 0)
            pipeline_->PL_SetExpoTime(us);
        settings_->PutUInt("VideoModeTime", us);
    }
    return HrOk;
}

HRESULT BaseImpl::get_ModeExpoTime(int32_t trigger, uint32_t* us)
{
    if (us == nullptr)
        return HrPointer;
    if ((model_->flags & ModelFlag::TriggerMask) == 0)
        return HrNotImpl;
    *us = trigger != 0 ? pipeline_->triggerTime : pipeline_->videoTime;
    return HrOk;
}

HRESULT BaseImpl::put_PipelineMode(int32_t value)
{
    // Only the low eight bits count: 0x104 is stored as 0x04.
    const auto v = static_cast<uint8_t>(value);
    if (auto* pl = pipeline_->Pl8()) {
        // The lock covers the mask and both updates, so that the tables derived from the mask
        // change together with it.
        pel::TableWrite lock(*pl);
        pl->params.stageMask = v;
        pel::PL_UpdateLut(pl);
        pel::PL_UpdateWhiteBalanceGain(pl);
        pipeline_->extraStage = v;
        return HrOk;
    }
    // The 16-bit pipeline takes the mask only on models with a deep raw flag. Without that, or
    // without a pipeline, the call ends in HrUnexpected.
    if (auto* pl = pipeline_->Pl16(); pl != nullptr && (model_->flags & ModelFlag::DeepRawMask)) {
        pel::TableWrite lock(*pl);
        pl->params.stageMask = v;
        pel::PL_UpdateLut(pl);
        pel::PL_UpdateWhiteBalanceGain(pl);
        pipeline_->extraStage = v;
        return HrOk;
    }
    return HrUnexpected;
}

HRESULT BaseImpl::get_PipelineMode(int32_t* value)
{
    if (value == nullptr)
        return HrPointer;
    *value = 0;
    // The result of WithPipeline is dropped, so a caller gets the 0 set above and HrOk when there
    // is no pipeline to ask.
    pipeline_->WithPipeline([&](auto* pl) {
        *value = pl->params.stageMask;
        return HrOk;
    });
    return HrOk;
}

// --- Flat- and dark-field files ---

HRESULT BaseImpl::DfcExport(const char16_t* file)
{
    if (file == nullptr)
        return HrPointer;
    int32_t w = 0, h = 0;
    // The field size comes from the pipeline and not from the caller. All four import and export
    // methods hand it on with the file name.
    pipeline_->GetFieldCorrectionSize(&w, &h);
    return pipeline_->WithPipeline([&](auto* pl) { return pel::PL_DfcExport(pl, file, w, h); });
}

HRESULT BaseImpl::DfcImport(const char16_t* file)
{
    if (file == nullptr)
        return HrPointer;
    if (TraceOn())
        LogPrintf("%s: %s", "DfcImport", Utf8(file).c_str());
    int32_t w = 0, h = 0;
    pipeline_->GetFieldCorrectionSize(&w, &h);
    return pipeline_->WithPipeline([&](auto* pl) { return pel::PL_DfcImport(pl, file, w, h); });
}

HRESULT BaseImpl::FfcExport(const char16_t* file)
{
    if (file == nullptr)
        return HrPointer;
    int32_t w = 0, h = 0;
    pipeline_->GetFieldCorrectionSize(&w, &h);
    return pipeline_->WithPipeline([&](auto* pl) { return pel::PL_FfcExport(pl, file, w, h); });
}

HRESULT BaseImpl::FfcImport(const char16_t* file)
{
    if (file == nullptr)
        return HrPointer;
    if (TraceOn())
        LogPrintf("%s: %s", "FfcImport", Utf8(file).c_str());
    int32_t w = 0, h = 0;
    pipeline_->GetFieldCorrectionSize(&w, &h);
    return pipeline_->WithPipeline([&](auto* pl) { return pel::PL_FfcImport(pl, file, w, h); });
}

HRESULT BaseImpl::JtagLoad(int32_t kind, const void* data, uint32_t length,
                           PelmoraProgressCallback progress, void* ctx)
{
    // Loading goes through the USB channel, so a camera without a USB object cannot do it.
    if (usb_ == nullptr)
        return HrNotImpl;
    return JtagLoadFpga(usb_->Channel(), static_cast<uint8_t>(kind),
                        static_cast<const uint8_t*>(data), length, progress, ctx);
}

bool BaseImpl::RowCorrectionOn() const
{
    // The correction mixes the sites of a colour mosaic's rows. A monochrome sensor has no
    // mosaic: its neighbours see the same light, and the correction would double every other
    // sample into a checkerboard whatever the model's flags say.
    return (model_->flags & ModelFlag::BayerRowCorrectionMask) != 0 &&
           (model_->flags & ModelFlag::Mono) == 0;
}

// Corrects into the scratch buffer rowCorrection_ and copies the result back over the frame. The
// scratch buffer must hold at least as many bytes as the copy at the end takes.
void BaseImpl::CorrectBayerRows(uint8_t* frame, uint32_t width, uint32_t height, uint8_t format)
{
    if (!RowCorrectionOn() || !rowCorrection_)
        return;
    if (width < 3 || height < 4)
        return;
    // Bytes per pixel, indexed by pixel format. Formats from 12 up are outside the table and count
    // as one byte.
    static constexpr uint32_t kBytes[12] = {1, 2, 2, 2, 2, 2, 2, 3, 3, 1, 2, 2};
    // The product is formed in 64 bits so that large frames cannot overflow it. A 1920 x 1080
    // frame in format 10 takes 1920 * 1080 * 2 = 4147200 bytes.
    const uint64_t bytes = uint64_t{width} * height * (format < 12 ? kBytes[format] : 1);
    if (format == 10) {
        CorrectBayerRows16(reinterpret_cast<const uint16_t*>(frame),
                           reinterpret_cast<uint16_t*>(rowCorrection_.get()),
                           static_cast<int>(width), static_cast<int>(height));
    } else {
        CorrectBayerRows8(frame, rowCorrection_.get(), static_cast<int>(width),
                          static_cast<int>(height));
    }
    std::memcpy(frame, rowCorrection_.get(), bytes);
}

} // namespace pelmora
