// PlBase: construction, the first open, the two start-up steps, pipeline creation and re-creation,
// pixel-format switches and the pipeline's callbacks.
#include "sdk/api/pipebind/PlBase.h"

#include "sdk/api/LibraryTuning.h"
#include "sdk/api/Log.h"
#include "sdk/api/PixelFormatTables.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/device/CUsb.h"
#include "sdk/pipeline/AutoExposure.h"
#include "sdk/pipeline/FieldCorrection.h"
#include "sdk/pipeline/PlCreate.h"
#include "sdk/pipeline/PlSettings.h"
#include "sdk/pipeline/PlWorkers.h"
#include "sdk/pipeline/Statistics.h"
#include "sdk/pipeline/ToneCurves.h"
#include "sdk/pipeline/WhiteBalance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pelmora {
namespace {

// Pixel-format code n is supported when the model's flag word has bit kFormatBit[n].
constexpr uint64_t kFormatBit[12] = {
    ModelFlag::Raw,           ModelFlag::Raw10,          ModelFlag::Raw12,
    ModelFlag::Raw14,         ModelFlag::Raw16,          ModelFlag::PackedFormat5,
    ModelFlag::Yuv422ToRgb24, ModelFlag::PackedFormat7,  ModelFlag::PackedFormat8,
    ModelFlag::OutputFormat9, ModelFlag::OutputFormat10, ModelFlag::Yuv422Stream};

// Rows scaled to sum 1 where they are more than 0.01 away from it.
void NormalizeColorMatrixRows(const double in[9], double out[9])
{
    // A row that sums to 1 keeps equal inputs equal: 1.5, 0.3, 0.2 sums to 2 and becomes 0.75,
    // 0.15, 0.1, while a sum of 1.005 is close enough to stay. A row that sums to 0 is copied as
    // it is to avoid dividing by zero.
    for (int r = 0; r < 3; ++r) {
        const double sum = in[3 * r] + in[3 * r + 1] + in[3 * r + 2];
        for (int c = 0; c < 3; ++c) {
            out[3 * r + c] =
                std::fabs(sum - 1.0) > 0.01 && sum != 0.0 ? in[3 * r + c] / sum : in[3 * r + c];
        }
    }
}

} // namespace

// Takes over the model's limits and defaults without creating a pipeline. First may replace
// several of these values with stored settings before it builds one.
PlBase::PlBase(const ModelRecord* model, Implcfg& settings, ICam& device, const PlModelValues& v,
               std::u16string_view presetOwner)
    : model_(model), settings_(settings), device_(device), preset_(settings, presetOwner),
      store_(settings), resolutions_(v.resolutions), bayer_(v.bayerPattern), maxWidth_(v.maxWidth),
      maxHeight_(v.maxHeight), toneCurve_(v.toneCurve), cgDefault_(v.cgDefault),
      lowNoiseDefault_(v.lowNoiseDefault), maxRawBytes_(v.maxRawBytes), defects_(v.defectTables)
{
    gainMin = v.gainMin;
    gainMax = v.gainMax;
    gainDefault = v.gainDefault;
    timeMin = v.timeMin;
    timeMax = v.timeMax;
    timeDefault = v.timeDefault;
    aeMaxTime = v.aeMaxTime;
    aeMinTime = v.aeMinTime;
    aeMaxGain = v.aeMaxGain;
    aeMinGain = v.aeMinGain;
    triggerTime = v.triggerTime;
    videoTime = v.timeDefault;
    frameRateLevel = v.defaultSpeed;
    linear8 = v.linear8;
    const uint64_t f = model_->flags;
    fanLevel = static_cast<int16_t>(model_->maxFanSpeed);
    tecOn = (f & ModelFlag::CoolerSwitch) != 0 ? 1 : 0;
    skipOn = (f & ModelFlag::BinSkip) != 0 ? 1 : 0;
    preciseSupport_ = (f & ModelFlag::Precise) != 0;
    // The count matters as much as the flags: SetPixelFormat does nothing with one format,
    // switches by depth with two and by code with more.
    for (int i = 0; i < 12; ++i) {
        supported_[i] = (f & kFormatBit[i]) != 0 ? 1 : 0;
        supportedCount_ = static_cast<uint8_t>(supportedCount_ + supported_[i]);
        depthCaps_.bytes[i] = supported_[i];
    }
    pixelFormat_ = GetRawFormat();
    // The device is handed the address of a member, so the destructor passes nullptr before that
    // member goes away.
    device_.BindResolutionIndex(&resolutionIndex);
}

PlBase::~PlBase()
{
    device_.BindResolutionIndex(nullptr);
    if (pl8_)
        pel::PL_Delete(std::move(pl8_));
    if (pl16_)
        pel::PL_Delete(std::move(pl16_));
}

void PlBase::SetModelValues(const int32_t wb[3], const double matrix[9])
{
    std::copy(wb, wb + 3, wbFactors_);
    std::copy(matrix, matrix + 9, colorMatrix_);
}

HRESULT PlBase::GetAfParam(PelmoraAfParam* out)
{
    // This version reports a zeroed struct and success; a null pointer is accepted and simply gets
    // nothing written.
    if (out != nullptr)
        *out = PelmoraAfParam{};
    return HrOk;
}

const ResolutionEntry& PlBase::Resolution(uint32_t index) const
{
    // Stands in for an index out of range, so callers get a 0 x 0 size without testing for it. It
    // is static so that the returned reference stays valid.
    static const ResolutionEntry none{0, 0, 1, 1};
    return index < resolutions_.size() ? resolutions_[index] : none;
}

int32_t PlBase::OutWidth() const
{
    return static_cast<int32_t>(Resolution(resolutionIndex).width);
}
int32_t PlBase::OutHeight() const
{
    return Resolution(resolutionIndex).height;
}

bool PlBase::DeviceReady()
{
    return Succeeded(device_.hrOpen) && device_.IsOpen();
}

// --- Pixel formats ---

bool PlBase::IsDeepFormat(uint8_t format) const
{
    // A deep format is one that runs in the 16-bit pipeline; PLNew and PLInit both choose between
    // pl16_ and pl8_ by this answer. Without a deep raw flag on the model, even codes 1 to 4 and
    // 10 count as 8-bit.
    return (model_->flags & ModelFlag::DeepRawMask) != 0 &&
           ((format >= 1 && format <= 4) || format == 10);
}

bool PlBase::IsRawBayer() const
{
    return IsDeepFormat(pixelFormat_);
}

uint8_t PlBase::GetRawFormat() const
{
    // The order of the tests is the priority: a model with both PackedFormat8 and PackedFormat5
    // starts with 8. The constructor uses the result as the first pixelFormat_.
    const uint64_t f = model_->flags;
    if ((f & ModelFlag::Raw) != 0)
        return 0;
    if ((f & ModelFlag::PackedFormat8) != 0)
        return 8;
    if ((f & ModelFlag::PackedFormat5) != 0)
        return 5;
    if ((f & ModelFlag::Yuv422ToRgb24) != 0)
        return 6;
    if ((f & ModelFlag::PackedFormat7) != 0)
        return 7;
    if ((f & ModelFlag::OutputFormat10) != 0)
        return 10;
    if ((f & ModelFlag::OutputFormat9) != 0)
        return 9;
    return 0;
}

uint16_t PlBase::SupportedMask() const
{
    // Bit n stands for format n, so a model with formats 0 and 2 gives 5.
    uint16_t m = 0;
    for (int i = 0; i < 12; ++i)
        m = static_cast<uint16_t>(m | (supported_[i] ? 1u << i : 0u));
    return m;
}

// --- Defects ---

uint32_t PlBase::DefectRow(uint32_t index) const
{
    return DefectTables::RowFor(index, (model_->flags & ModelFlag::BinSkip) != 0, skipOn != 0);
}

void PlBase::ReadDefectTables()
{
    // Only a successful read sets the flag, so a failed one is tried again on the next call; First
    // and InitPipeLineStep2 can both get here.
    if (defectsLoaded_)
        return;
    std::vector<uint8_t> block(kEepromBlobBufferSize, 0);
    const uint32_t length = device_.bEEPROMRead(block);
    if (length != 0 && defects_.OnReadDefect(block, length))
        defectsLoaded_ = true;
    // Runs after a failed read as well, but not when the tables were loaded earlier.
    AfterDefectRead();
}

void PlBase::ApplyResolution()
{
    const ResolutionEntry& r = Resolution(resolutionIndex);
    // Points into defects_ and becomes null when the row has no table. It depends on both the
    // resolution and skipOn, so it goes stale when either changes until this runs again.
    currentDefects_ =
        defects_.Select(DefectRow(resolutionIndex), static_cast<int32_t>(r.width), r.height);
}

// --- First open and the start-up steps ---

void PlBase::First(uint8_t index)
{
    if (TraceOn())
        LogPrintf("%s: %u", "First", index);
    if (!DefectTablesExternal())
        ReadDefectTables();
    const uint64_t f = model_->flags;
    Implcfg& s = settings_;
    // Stored values are restored before PLNew below, because the new pipeline is built from these
    // fields.
    if (SettingsLoaded()) {
        if ((f & ModelFlag::TriggerMask) != 0) {
            uint32_t v = 0;
            // Out-of-range stored times are ignored, or clamped with the god switch.
            if (s.god) {
                videoTime = s.GetRangeUInt("VideoModeTime", timeDefault, timeMin, timeMax);
                triggerTime = s.GetRangeUInt("TriggerModeTime", 5000000, timeMin, timeMax);
            } else {
                if (s.GetInRangeUInt("VideoModeTime", &v, timeMin, timeMax))
                    videoTime = v;
                if (s.GetInRangeUInt("TriggerModeTime", &v, timeMin, timeMax))
                    triggerTime = v;
            }
        }
        frameRateLevel = s.GetRangeUShort("FrameRate", frameRateLevel, 0,
                                          static_cast<uint16_t>(model_->maxSpeed));
        if ((f & ModelFlag::BinSkip) != 0)
            skipOn = s.GetRangeUInt("Skip", skipOn, 0, 1);
        const uint32_t b = s.GetRangeUInt("Binning", 1, 1, 255);
        // Plain factors 1 to 8 are kept. With bit 7 set, the low four bits hold the factor: 0x83
        // stays, 0x89 becomes 0x81. Other values, such as 9, fall back to 1.
        if (b >= 1 && b <= 8)
            binning = static_cast<uint8_t>(b);
        else if ((b & 0x80) != 0)
            binning =
                (b & 0x0F) >= 1 && (b & 0x0F) <= 8 ? static_cast<uint8_t>(0x80 | (b & 0x0F)) : 0x81;
        else
            binning = 1;
        if ((f & ModelFlag::Fan) != 0)
            fanLevel =
                static_cast<int16_t>(s.GetRangeUShort("Fan", static_cast<uint16_t>(fanLevel), 0,
                                                      static_cast<uint16_t>(model_->maxFanSpeed)));
        if ((f & ModelFlag::CoolerSwitch) != 0) {
            tecOn = s.GetRangeUInt("TEC", tecOn, 0, 1);
            tecTarget = s.GetRangeInt("TECTarget", tecTarget, -300, 400);
        }
        if ((f & ModelFlag::Heat) != 0)
            heat = s.GetHeat(heat, GetMaxHeat());
        if ((f & ModelFlag::LightSource) != 0)
            lightSource = static_cast<int16_t>(s.GetRangeUShort(
                "LightSource", static_cast<uint16_t>(lightSource), 0, GetMaxLightSource()));
        if ((f & ModelFlag::BlackLevel) != 0)
            blackLevel = s.GetRangeUShort("BlackLevel", blackLevel, 0, BlackLevelMax());
    }
    // With a single format there is nothing to choose, so the stored code is read only when there
    // are more. One the model lacks leaves pixelFormat_ unchanged.
    if (supportedCount_ > 1) {
        const uint8_t stored = s.GetRangeUChar("PixelFormat", pixelFormat_, 0, 11);
        if (SupportsFormat(stored))
            pixelFormat_ = stored;
    }
    // Must be set before PLNew, which takes the frame size from it.
    resolutionIndex = index;
    PLNew(nullptr);
    // Black balance is stored per pixel format, so it is loaded for the format settled above, and
    // it needs a pipeline to receive it.
    if (SettingsLoaded() && HasPipeline()) {
        uint16_t bb[3];
        LoadBlackBalance(pixelFormat_, bb);
        PL_SetBlackBalance(bb);
    }
}

void PlBase::InitPipeLineStep1(uint8_t index)
{
    if (TraceOn())
        LogPrintf("%s, res = %hhu", "InitPipeLineStep1", index);
    // Set before PLInit, which compares it with the index of the running pipeline; a changed
    // resolution therefore leads to a rebuild.
    resolutionIndex = index;
    PLInit(pixelFormat_, false);
    const uint64_t f = model_->flags;
    // The stored time is passed on only while triggerMode is 0. A failed lookup leaves both
    // videoTime and the pipeline's exposure time alone.
    if ((f & ModelFlag::TriggerMask) != 0 && device_.triggerMode == 0 && SettingsLoaded()) {
        uint32_t v = 0;
        if (settings_.GetInRangeUInt("VideoModeTime", &v, timeMin, timeMax)) {
            videoTime = v;
            WithPipeline([&](auto* pl) {
                if (TraceOn())
                    LogPrintf("%s: %u", "PL_SetExpoTime", v);
                pel::PL_SetExpoTime(pl, v);
                return HrOk;
            });
        }
    }
    if ((f & ModelFlag::Isp) != 0 && DeviceReady())
        EnableIsp();
    // The switch is read from the pipeline's parameters, so this has to follow PLInit.
    if (device_.HasAntiShutterEffect() && DeviceReady())
        WithPipeline([&](auto* pl) {
            return device_.WriteAntiShutterEffect(pl->params.antiShutterEffect != 0);
        });
}

void PlBase::InitPipeLineStep2()
{
    if (TraceOn())
        LogPrintf("%s", "InitPipeLineStep2");
    const uint64_t f = model_->flags;
    if ((f & ModelFlag::Isp) != 0)
        ispActive = true;
    if (preciseSupport_ && SettingsLoaded()) {
        // Each depth and resolution has its own value: the 16-bit pipeline at resolution 3 reads
        // PreciseA3, the 8-bit one PreciseB3.
        const std::string key =
            std::string("Precise") + (pl16_ ? "A" : "B") + std::to_string(resolutionIndex);
        const uint32_t p = settings_.GetUInt(key.c_str(), precise);
        const uint32_t bw = settings_.GetRangeUInt("Bandwidth", bandwidth, 1, 100);
        BaseSetBandwidth(bw);
        SetPrecise(FixPrecise(p));
    }
    if (device_.HasDenoise()) {
        denoise = settings_.GetRangeUChar("Denoise", denoise, 0, 100);
        if (denoise != 0)
            device_.WriteDenoise(denoise);
    }
    if (device_.HasCameraUsm()) {
        usmStrength =
            std::min<uint16_t>(settings_.GetRangeUShort("UsmStrength", usmStrength, 0, 500), 500);
        usmRadius =
            std::clamp<uint8_t>(settings_.GetRangeUChar("UsmRadius", usmRadius, 1, 10), 1, 10);
        usmThreshold = settings_.GetRangeUChar("UsmThreshold", usmThreshold, 0, 255);
        if (usmStrength != 0 && DeviceReady())
            device_.WriteUsm(usmStrength);
    }
    WithPipeline([&](auto* pl) {
        if (TraceOn())
            LogPrintf("%s", "PL_Start");
        // A tuned count of 0 means no override, and the number of hardware threads is passed
        // instead.
        pel::PL_Start(pl, Tuning().processorCount != 0 ? Tuning().processorCount
                                                       : std::thread::hardware_concurrency());
        if (TraceOn())
            LogPrintf("%s: thread = %u", "PL_Start", pl->workerCount);
        return HrOk;
    });
    // The flag is carried out of the first call, so PL_SetAutoExpoEnable runs after WithPipeline
    // has returned and not inside it.
    uint32_t aeOn = 0;
    WithPipeline([&](auto* pl) {
        aeOn = pl->params.aeEnable;
        return HrOk;
    });
    if (aeOn != 0)
        PL_SetAutoExpoEnable(static_cast<int32_t>(aeOn));
    if (device_.HasAutoExpoPercent() && DeviceReady()) {
        WithPipeline([&](auto* pl) {
            // A percentage above 100 is not sent to the device, and the step still counts as
            // successful.
            return pl->params.aePercent <= 100 ? device_.WriteAutoExpoPercent(pl->params.aePercent)
                                               : HrOk;
        });
    }
    if ((f & ModelFlag::Isp) != 0) {
        PlaceToneTable();
        IspSetup();
    }
    // The gain follows only if the exposure time was accepted. The model's default gain stands
    // when there is no pipeline to ask.
    if (Succeeded(ExpoProcTime(true))) {
        uint16_t g = gainDefault;
        WithPipeline([&](auto* pl) {
            g = pl->params.expoGain;
            return HrOk;
        });
        ExpoProcGain(g, true);
    }
    // The tables must be read before ApplyResolution selects one; if First has loaded them, this
    // call returns at once.
    ReadDefectTables();
    ApplyResolution();
    if ((f & ModelFlag::BlackLevel) != 0)
        PutBlackLevel(blackLevel);
    // The target goes out before SetTec below, so the cooler is not switched on with an earlier
    // target.
    if ((f & ModelFlag::CoolerSwitch) != 0 && (f & ModelFlag::Cooler) != 0)
        SetTecTarget(tecTarget);
    if ((f & ModelFlag::Fan) != 0)
        SetFanLevel(static_cast<uint16_t>(fanLevel));
    if ((f & ModelFlag::CoolerSwitch) != 0 && (f & ModelFlag::Cooler) != 0)
        SetTec(tecOn != 0);
    if ((f & ModelFlag::Heat) != 0)
        SetHeat(heat);
    if ((f & ModelFlag::LightSource) != 0)
        SetLightSource(static_cast<uint16_t>(lightSource));
    // Only the lowest bit of the gain setting goes to the device; without a pipeline it comes from
    // the model's default.
    if ((f & ModelFlag::ConversionGain) != 0 && DeviceReady())
        device_.WriteConversionGain(HasPipeline() ? (GetCG() & 1) != 0 : (cgDefault_ & 1) != 0);
    if ((f & ModelFlag::Isp) != 0)
        UploadIspRects();
    if ((f & ModelFlag::LevelRange) != 0 && SettingsLoaded()) {
        const uint16_t mode = settings_.GetRangeUShort("LevelRange", 0, 0, 0xFFFF);
        // Modes 2 and -2 are kept and the rest become 0. The setting is read as unsigned, so -2 is
        // stored as 65534.
        levelRangeMode =
            (mode == 2 || static_cast<int16_t>(mode) == -2) ? static_cast<int16_t>(mode) : 0;
        const uint32_t lowPacked = settings_.GetUInt("LevelRangeLow", 0);
        const uint32_t highPacked = settings_.GetUInt("LevelRangeHigh", 0xFFFFFFFF);
        uint16_t low[4], high[4];
        bool full = true;
        for (int i = 0; i < 4; ++i) {
            // Four 8-bit limits share one number, lowest byte first: 0x0A05 gives 5, 10, 0, 0.
            low[i] = static_cast<uint16_t>((lowPacked >> (8 * i)) & 0xFF);
            high[i] = static_cast<uint16_t>((highPacked >> (8 * i)) & 0xFF);
            full = full && low[i] == 0 && high[i] == 255;
        }
        // Limits of 0 and 255 in all four places, which are also the defaults, change nothing and
        // are not sent.
        if (!full) {
            if (TraceOn())
                LogPrintf("%s: levelrange = %hu, low = (%hu, %hu, %hu, %hu), high = (%hu, %hu, "
                          "%hu, %hu)",
                          "InitPipeLineStep2", static_cast<uint16_t>(levelRangeMode), low[0],
                          low[1], low[2], low[3], high[0], high[1], high[2], high[3]);
            SetLevelRangeV2(levelRangeMode, nullptr, low, high);
        }
    }
    ApplyGlobalResetMode();
}

void PlBase::StopWorkers()
{
    // Passes plain pointers, so ownership stays here and the pipelines remain in place until
    // PLInit or the destructor deletes them.
    if (pl8_)
        pel::PL_Stop(pl8_.get());
    if (pl16_)
        pel::PL_Stop(pl16_.get());
}

// --- Creation and re-creation ---

template <typename S> pel::PlCreateParams PlBase::CreateParams(const pel::PlParams* params)
{
    // Gathers the current fields into one block for PL_New. The block also carries addresses of
    // this object's own members, such as gainRange_, timeRange_, depthCaps_ and store_, and this
    // object itself as the callbacks' context, so it must not move or go away while the pipeline
    // uses them.
    const uint64_t f = model_->flags;
    pel::PlCreateParams c{};
    c.callbacks = {&PlBase::OnPlEvent,    &PlBase::OnPlExposure,    &PlBase::OnPlTempTint,
                   &PlBase::OnPlWbGain,   &PlBase::OnPlBlackLevel,  &PlBase::OnPlFfc,
                   &PlBase::OnPlDfc,      &PlBase::OnPlColorMatrix, &PlBase::OnPlWbTable,
                   &PlBase::OnPlIspBlack, &PlBase::OnPlToneLut,     this};
    c.pixelFormatIndex = pixelFormat_;
    c.pixelFormat = rgbFormat;
    c.multithread = multithread;
    c.upsideDown = static_cast<uint8_t>(upsideDown != 0);
    c.resolutionIndex = resolutionIndex;
    c.outWidth = OutWidth();
    c.outHeight = OutHeight();
    c.rawWidth = OutWidth();
    c.rawHeight = OutHeight();
    // Buffers are sized for the model's largest frame, while the output and raw sizes follow the
    // chosen resolution.
    c.bufferWidth = maxWidth_;
    c.bufferHeight = maxHeight_;
    c.expoTimePerResolution = 0;
    c.colorSensor = (f & ModelFlag::Mono) == 0 ? 1 : 0;
    c.hasIsp = (f & ModelFlag::Isp) != 0 ? 1 : 0;
    c.ispBlackLevel = c.hasIsp && device_.HasDeviceIsp() ? 1 : 0;
    c.ispNoLut = c.hasIsp && device_.NoIspGamma() ? 1 : 0;
    c.acesEnabled = toneCurve_;
    c.hasCg = (f & ModelFlag::ConversionGain) != 0 ? 1 : 0;
    c.hasAePercent = device_.HasAutoExpoPercent() ? 1 : 0;
    c.hasAntiShutter = device_.HasAntiShutterEffect() ? 1 : 0;
    c.colorBgr = bgr;
    c.hasLowNoise = (f & ModelFlag::LowNoise) != 0 ? 1 : 0;
    c.lowNoiseDefault = lowNoiseDefault_;
    c.levelTrailer = (f & ModelFlag::LevelRange) != 0 ? 1 : 0;
    c.cgDefault = cgDefault_;
    c.aePolicyDefault = 1;
    c.bayerPattern = bayer_;
    // The model's factors count only when the switch is on and the first of them is positive;
    // otherwise the three channels start at 256.
    const bool factors = wbGainOn != 0 && wbFactors_[0] > 0;
    for (int i = 0; i < 3; ++i)
        c.wbInitGain[i] = factors ? static_cast<uint32_t>(wbFactors_[i]) : 256u;
    std::copy(aces_, aces_ + 3, c.acesParams);
    if (matrixOn != 0 && colorMatrix_[0] > 0) {
        NormalizeColorMatrixRows(colorMatrix_, c.colorMatrix);
    } else {
        for (int i = 0; i < 9; ++i)
            c.colorMatrix[i] = i % 4 == 0 ? 1.0 : 0.0;
    }
    // Refilled at each creation, so limits changed since the last one reach the new pipeline.
    gainRange_ = {gainMin, gainMax, static_cast<int16_t>(gainDefault)};
    timeRange_ = {timeMin, timeMax, timeDefault};
    c.gainRange = &gainRange_;
    c.timeRange = &timeRange_;
    c.initialParams = params;
    c.depthCaps = &depthCaps_;
    c.linearLut8 = linear8;
    c.linearLut16 = linear16;
    c.settings = &store_;
    return c;
}

template <typename S> void PlBase::AfterCreate(pel::PL<S>* pl)
{
    {
        // The maxima are settled first because the minima are capped by them: with a maximum time
        // of 50000 in force, a minimum of 80000 becomes 50000. A limit at or below the pipeline's
        // own lower end is taken as not set.
        std::lock_guard<std::mutex> lock(*pl->paramMutex);
        if (aeMaxTime > pl->timeMin)
            pl->aeTimeMax = std::min(aeMaxTime, pl->timeMax);
        if (aeMaxGain > pl->gainMin)
            pl->aeGainMax = std::min(aeMaxGain, pl->gainMax);
        if (aeMinTime > pl->timeMin)
            pl->aeTimeMin = std::min(aeMinTime, pl->aeTimeMax);
        if (aeMinGain > pl->gainMin)
            pl->aeGainMin = std::min(aeMinGain, pl->aeGainMax);
    }
    // A curve that is absent goes in as null with length 0, so one depth can be given without the
    // other.
    if (curve8 != nullptr || curve16 != nullptr)
        pel::PL_SetCurves(pl, curve8, curve8 ? 256 : 0, curve16, curve16 ? pel::PL<S>::N : 0);
    pl->histogramCallback = histogramCallback;
    pl->histogramContext = histogramContext;
    pl->histogramRequest.store(histogramMode);
    pl->frameHook = frameHook;
    pl->frameHookContext = frameHookContext;
    pl->demosaicCallback = demosaicCallback;
    pl->demosaicContext = demosaicContext;
    // A pipeline made while the binning sums tones the summed picture from its first frame.
    if (pl->hasIsp && SumsSamples()) {
        pl->toneAfterSum = 1;
        pel::PL_UpdateLut(pl);
    }
}

void PlBase::PLNew(const pel::PlParams* params)
{
    if (TraceOn())
        LogPrintf("%s", "PLNew");
    // Fills just one of the two pointers, by the depth of pixelFormat_. The other must already be
    // empty, which PLInit ensures by deleting the old pipeline first. First passes no parameters,
    // PLInit those of the pipeline it replaces.
    if (IsRawBayer()) {
        pl16_ = pel::PL_New<uint16_t>(CreateParams<uint16_t>(params));
        if (pl16_)
            AfterCreate(pl16_.get());
    } else {
        pl8_ = pel::PL_New<uint8_t>(CreateParams<uint8_t>(params));
        if (pl8_)
            AfterCreate(pl8_.get());
    }
}

bool PlBase::PLInit(uint8_t newFormat, bool presetLoad)
{
    if (TraceOn())
        LogPrintf("%s: newformat = %hhu, bPrestLoad = %s", "PLInit", newFormat,
                  TrueFalse(presetLoad));
    const bool wantDeep = IsDeepFormat(newFormat);
    // Stays false unless a running pipeline matches in every point compared below, so the first
    // call builds one.
    bool same = false;
    WithPipeline([&](auto* pl) {
        using S = typename std::remove_pointer_t<decltype(pl)>::sample_type;
        constexpr bool deep = sizeof(S) == 2;
        same = deep == wantDeep && pl->pixelFormatIndex == newFormat &&
               pl->pixelFormat == rgbFormat && pl->multithread == multithread &&
               pl->colorBgr == bgr && pl->upsideDown == (upsideDown != 0 ? 1 : 0) &&
               pl->resolutionIndex == static_cast<int32_t>(resolutionIndex);
        return HrOk;
    });
    if (same)
        return false;
    pel::PlParams block{};
    bool haveBlock = false;
    uint16_t oldBb[3] = {};
    const uint8_t oldFormat = pixelFormat_;
    WithPipeline([&](auto* pl) {
        {
            // Taken under the parameter lock so that the copy does not mix values from before and
            // after a change.
            std::lock_guard<std::mutex> lock(*pl->paramMutex);
            block = pl->params;
        }
        // The rectangles are in pixels of the old frame size; made relative, they can be carried
        // to a pipeline with another resolution.
        pel::PL_RectToRelative(pl, pl->aeRectPx, block.aeRect);
        pel::PL_RectToRelative(pl, pl->awbRectPx, block.awbRect);
        pel::PL_RectToRelative(pl, pl->abbRectPx, block.abbRect);
        extraStage = block.stageMask;
        std::copy(pl->params.blackLevel, pl->params.blackLevel + 3, oldBb);
        haveBlock = true;
        return HrOk;
    });
    uint16_t bb[3] = {};
    // A preset brings its own black balance for the new format. Otherwise the old levels are
    // stored under the old format and then rescaled for the new one.
    if (presetLoad) {
        LoadBlackBalance(newFormat, bb);
    } else if (haveBlock) {
        StoreBlackBalance(oldFormat, oldBb);
        const bool wasDeep = pl16_ != nullptr;
        for (int i = 0; i < 3; ++i) {
            uint32_t v = oldBb[i];
            // Levels are in units of the sample depth. From 12 sample bits to the 8-bit pipeline,
            // 160 is shifted right by 4 to 10, and the way back turns 10 into 160. Between formats
            // of the same pipeline depth the number is kept.
            if (wasDeep && !wantDeep)
                v >>= (kFormatSampleBits[oldFormat < 12 ? oldFormat : 0] - 8);
            else if (!wasDeep && wantDeep)
                v <<= (kFormatSampleBits[newFormat < 12 ? newFormat : 0] - 8);
            bb[i] = static_cast<uint16_t>(std::min<uint32_t>(v, 0xFFFF));
        }
    }
    if (pl8_) {
        // SaveCfg needs the pipeline it saves, so it comes before the delete. The old pipeline is
        // gone before PLNew makes the next, so the two do not exist side by side.
        SaveCfg(pl8_.get());
        pel::PL_Delete(std::move(pl8_));
    }
    if (pl16_) {
        SaveCfg(pl16_.get());
        pel::PL_Delete(std::move(pl16_));
    }
    // Changed only now, since PLNew picks the pipeline type by it.
    pixelFormat_ = newFormat;
    PLNew(haveBlock ? &block : nullptr);
    if (haveBlock || presetLoad) {
        if (TraceOn())
            LogPrintf("%s: %d, %d, %d", "PL_SetBlackBalance", bb[0], bb[1], bb[2]);
        WithPipeline([&](auto* pl) {
            pel::TableWrite lock(*pl);
            // The copied block still holds the levels at the old scale, so the converted ones are
            // written over them once the new pipeline exists.
            std::copy(bb, bb + 3, pl->params.blackLevel);
            pl->params.stageMask = extraStage;
            return HrOk;
        });
    }
    return true;
}

void PlBase::StoreCurrentPrecise()
{
    // The depth is told from pl16_, so this must run before PLInit replaces the pipeline, or the
    // value would land under the new depth.
    if (preciseSupport_)
        settings_.PutPrecise(precise, resolutionIndex, pl16_ ? 1 : 0);
}

void PlBase::SwitchPipeline(uint8_t newFormat, bool presetLoad, bool started)
{
    if (TraceOn())
        LogPrintf("%s: newformat = %hhu, bPrestLoad = %s, bStarted = %s", "SwitchPipeline",
                  newFormat, TrueFalse(presetLoad), TrueFalse(started));
    settings_.PutUChar("PixelFormat", newFormat);
    // Before the start the code is only noted in the setting and in pixelFormat_, which
    // InitPipeLineStep1 hands to PLInit.
    if (!started) {
        pixelFormat_ = newFormat;
        return;
    }
    StoreCurrentPrecise();
    // PLInit returns false when the running pipeline already fits; step 2 would then start workers
    // that are already running, so it is left out.
    if (PLInit(newFormat, presetLoad))
        InitPipeLineStep2();
}

void PlBase::SetPixelFormat(uint8_t newFormat, bool presetLoad, bool started)
{
    if (TraceOn())
        LogPrintf("%s: newformat = %hhu, bPrestLoad = %s", "SetPixelFormat", newFormat,
                  TrueFalse(presetLoad));
    if (supportedCount_ <= 1)
        return;
    // With two formats the switch is between depths, and the device is told a depth flag instead
    // of a format code. A request for the depth already in use returns without a change.
    if (supportedCount_ == 2) {
        const bool deepNow = IsRawBayer();
        if (!deepNow && IsDeepFormat(newFormat)) {
            SwitchPipeline(newFormat, presetLoad, started);
            if (started)
                device_.SetPixelDepth(true);
        } else if (deepNow && (newFormat == 0 || newFormat == 9)) {
            SwitchPipeline(newFormat, presetLoad, started);
            if (started)
                device_.SetPixelDepth(false);
        } else {
            return;
        }
    } else {
        // An unsupported code and the current one are both ignored, so neither the stored setting
        // nor the pipeline is touched.
        if (!SupportsFormat(newFormat) || newFormat == pixelFormat_)
            return;
        SwitchPipeline(newFormat, presetLoad, started);
        if (started)
            device_.WritePixelFormat(newFormat);
    }
    // Reached only after a switch, as the other paths have returned; the black level is then sent
    // again for the new format.
    if (started && (model_->flags & ModelFlag::BlackLevel) != 0)
        PutBlackLevel(blackLevel);
}

// --- The pipeline's callbacks ---

void PlBase::OnPlEvent(int32_t id, void* ctx)
{
    // The context is the PlBase that CreateParams put last in the callback list.
    auto* self = static_cast<PlBase*>(ctx);
    if (TraceOn())
        LogPrintf("%s: 0x%x", "EventProc", static_cast<uint32_t>(id));
    if (self->sink_ != nullptr)
        self->sink_->OnPipelineEvent(static_cast<uint32_t>(id));
}

int32_t PlBase::OnPlExposure(uint16_t gain, void* ctx)
{
    // The result goes back to the pipeline as the callback's return value.
    return static_cast<PlBase*>(ctx)->ExpoProcBoth(gain);
}

void PlBase::OnPlTempTint(int32_t temp, int32_t tint, void* ctx, void*)
{
    auto* self = static_cast<PlBase*>(ctx);
    // Reading and clearing the flag in one atomic step gives one report per arming, even if two
    // threads arrive together. It is cleared first, so it is used up even when no sink is set.
    if (self->awbOnceArmed_.exchange(false) && self->sink_ != nullptr)
        self->sink_->OnTempTintChanged(temp, tint);
}

void PlBase::OnPlWbGain(const int32_t gains[3], void* ctx)
{
    auto* self = static_cast<PlBase*>(ctx);
    // Armed separately from the temperature and tint report, so one does not use up the other.
    if (self->awbInitArmed_.exchange(false) && self->sink_ != nullptr)
        self->sink_->OnWbGainChanged(gains);
}

void PlBase::OnPlBlackLevel(const uint16_t levels[3], void* ctx)
{
    auto* self = static_cast<PlBase*>(ctx);
    if (self->abbArmed_.exchange(false) && self->sink_ != nullptr)
        self->sink_->OnBlackBalanceDone(levels);
}

void PlBase::OnPlFfc(void* ctx)
{
    auto* self = static_cast<PlBase*>(ctx);
    // There is no armed flag here, so every call from the pipeline is reported while a sink is
    // set.
    if (self->sink_ != nullptr)
        self->sink_->OnFfcDone();
}

void PlBase::OnPlDfc(void* ctx)
{
    auto* self = static_cast<PlBase*>(ctx);
    if (self->sink_ != nullptr)
        self->sink_->OnDfcDone();
}

// The camera's own processor takes these only while it is in use, the camera delivers processed
// data and the system switch for the stage is on.
void PlBase::OnPlColorMatrix(const double m[9], void* ctx)
{
    auto* self = static_cast<PlBase*>(ctx);
    if (self->ispActive && !self->settings_.rawMode && self->DeviceReady() && Tuning().ispMatrix)
        self->device_.IspSetMatrix(m);
}

void PlBase::OnPlWbTable(const int32_t gains[3], void* ctx, void*)
{
    auto* self = static_cast<PlBase*>(ctx);
    if (self->ispActive && !self->settings_.rawMode && self->DeviceReady() && Tuning().ispWB)
        self->device_.IspSetWB(gains);
}

void PlBase::OnPlIspBlack(const int16_t levels[3], void* ctx, void*)
{
    auto* self = static_cast<PlBase*>(ctx);
    // Black levels have no tuning switch of their own, unlike the matrix, white balance and gamma.
    if (self->ispActive && !self->settings_.rawMode && self->DeviceReady()) {
        const uint16_t v[3] = {static_cast<uint16_t>(levels[0]), static_cast<uint16_t>(levels[1]),
                               static_cast<uint16_t>(levels[2])};
        self->device_.IspSetBB(v);
    }
}

void PlBase::OnPlToneLut(const void* table, void* ctx)
{
    auto* self = static_cast<PlBase*>(ctx);
    // While samples are summed, the tone curve belongs after the sum, as AfterCreate arranges with
    // toneAfterSum, so the device is not given it.
    if (!self->ispActive || self->settings_.rawMode || !self->DeviceReady() || !Tuning().ispGamma ||
        self->device_.NoIspGamma() || self->SumsSamples() || table == nullptr)
        return;
    const uint32_t bits = ModelMaxBitDepth(self->model_->flags);
    if (bits <= 8) {
        // 8-bit entries: widen them for the device's 16-bit table.
        const auto* t8 = static_cast<const uint8_t*>(table);
        std::vector<uint16_t> wide(t8, t8 + 256);
        self->device_.IspSetGamma(wide, bits);
    } else {
        const auto* t16 = static_cast<const uint16_t*>(table);
        // The table has one entry per sample value: 12 bits make 4096.
        self->device_.IspSetGamma({t16, size_t{1} << bits}, bits);
    }
}

} // namespace pelmora
