// PlBase: the binding of one open camera to its image pipeline: creation, frames, exposure,
// per-camera settings, defect tables and presets.
#pragma once

#include "sdk/api/camera/FrontBuffer.h"
#include "sdk/api/camera/Implcfg.h"
#include "sdk/api/pipebind/DefectTables.h"
#include "sdk/api/pipebind/PipelineSettingsStore.h"
#include "sdk/api/pipebind/Preset.h"
#include "sdk/api/pipebind/PresetRecord.h"
#include "sdk/device/ICam.h"
#include "sdk/pipeline/AlignedBuffer.h"
#include "sdk/pipeline/Pl.h"
#include "sdk/pipeline/Statistics.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pelmora {

// One entry of a model's resolution table.
struct ResolutionEntry {
    uint32_t width;
    int32_t height;
    int32_t ratioNumerator;
    int32_t ratioDenominator;
};

// Per-resolution exposure limits of models that have them.
struct ExposureRow {
    uint32_t minimum;
    uint32_t maximum;
    uint32_t defaultTime;
};

// What the binding reports to its camera object. Called on the thread that found the result:
// the grab thread (exposure), the fill thread (one-shot balances, field correction) or the
// caller's own thread.
class PlSink {
public:
    virtual ~PlSink() = default;
    virtual void OnPipelineEvent(uint32_t id) = 0;
    virtual void OnExpoChanged() = 0;
    virtual void OnTempTintChanged(int32_t temperature, int32_t tint) = 0;
    virtual void OnWbGainChanged(const int32_t gains[3]) = 0;
    virtual void OnChromeChanged() = 0;
    virtual void OnBlackBalanceDone(const uint16_t values[3]) = 0;
    virtual void OnFfcDone() = 0;
    virtual void OnDfcDone() = 0;
};

// The construction values of a model's binding.
struct PlModelValues {
    std::vector<ResolutionEntry> resolutions;
    uint8_t bayerPattern = 0;
    uint32_t maxWidth = 0;
    uint32_t maxHeight = 0;
    uint8_t toneCurve = 1;
    uint16_t defectTables = 1;
    uint32_t maxRawBytes = 0;
    uint8_t cgDefault = 0;
    uint8_t lowNoiseDefault = 0;
    // Set by the model after construction in the original; given here at once.
    uint16_t gainMin = 100, gainMax = 100, gainDefault = 100;
    uint32_t timeMin = 1, timeMax = 1, timeDefault = 1;
    uint32_t aeMaxTime = 350000, aeMinTime = 0;
    uint16_t aeMaxGain = 500, aeMinGain = 0;
    uint32_t triggerTime = 5000000;
    uint16_t defaultSpeed = 0;
    const uint8_t* linear8 = nullptr; // a fixed tone table of the model, or null
};

// Result record of a still grab: the signed count (1 frame, 0 none, negative error), the
// pixel-format code of the frame and its information.
struct StillResult {
    int32_t status = -1;
    uint8_t pixelFormat = 0;
    PelmoraFrameInfo info{};
    uint32_t width = 0, height = 0; // of the frame delivered: binned when the binning is on
};

class PlBase {
public:
    PlBase(const ModelRecord* model, Implcfg& settings, ICam& device, const PlModelValues& values,
           std::u16string_view presetOwner);
    virtual ~PlBase();
    PlBase(const PlBase&) = delete;
    PlBase& operator=(const PlBase&) = delete;

    void SetSink(PlSink* sink) { sink_ = sink; }

    // --- Operations a model provides ---
    virtual HRESULT FrameRateLevel(uint16_t level, bool force);
    virtual HRESULT InitDevice() = 0;
    // One raw frame of the current format into the buffer: < 0 error, 0 none yet, 1 frame.
    virtual int GrabOneFrame(FrontBuffer& frame, uint32_t width, uint32_t height,
                             const RoiRect* aligned, Event* stop, uint32_t requestFlags) = 0;
    virtual HRESULT EnableIsp() { return HrOk; }
    virtual bool DefectTablesExternal() { return false; }
    virtual void ApplyLightFrequency(uint8_t frequency) { (void)frequency; }
    virtual void AfterDefectRead() {}
    virtual HRESULT GetAfParam(PelmoraAfParam* out);
    virtual void GetModelIntegers(int32_t* a, int32_t* b, int32_t* c) = 0;
    virtual uint16_t GetMaxHeat() = 0;
    virtual void FillDefaultPreset(PresetRecord& record) = 0;
    virtual uint32_t GetPackedModelPair() = 0;
    virtual uint16_t GetMaxLightSource() = 0;
    virtual void GetColorMatrix(double matrix[9]) = 0;
    virtual void GetColorBalanceFactors(int32_t factors[3]) = 0;

    // --- Life of the pipeline ---
    void First(uint8_t resolutionIndex);
    void InitPipeLineStep1(uint8_t resolutionIndex);
    void InitPipeLineStep2();
    bool PLInit(uint8_t newFormat, bool presetLoad);
    void SwitchPipeline(uint8_t newFormat, bool presetLoad, bool started);
    void SetPixelFormat(uint8_t newFormat, bool presetLoad, bool started);
    // Stops the band workers (the camera stopped streaming).
    void StopWorkers();
    bool HasPipeline() const { return pl8_ != nullptr || pl16_ != nullptr; }
    pel::PL8* Pl8() const { return pl8_.get(); }
    pel::PL16* Pl16() const { return pl16_.get(); }
    // The 8-bit pipeline when present, else the 16-bit one; E_UNEXPECTED without either.
    template <typename F> HRESULT WithPipeline(F&& f)
    {
        if (pl8_)
            return f(pl8_.get());
        if (pl16_)
            return f(pl16_.get());
        return HrUnexpected;
    }
    void ResetStartFlag() {}

    // --- Pixel formats ---
    bool IsRawBayer() const;
    bool IsDeepFormat(uint8_t format) const;
    uint8_t GetRawFormat() const;
    uint8_t PixelFormat() const { return pixelFormat_; }
    bool SupportsFormat(uint8_t format) const { return format < 12 && supported_[format] != 0; }
    uint8_t SupportedCount() const { return supportedCount_; }
    uint16_t SupportedMask() const;

    // --- Frames (grab thread, fill thread, stills) ---
    int PL_AutoExposure(FrontBuffer& frame, Event* stop, uint32_t requestFlags);
    // The two halves of a frame read, for transports that deliver frames on their own thread:
    // the buffer stamped with the region and format before the read, then defect correction and
    // the auto-exposure step on the frame read.
    void PrepareFrame(FrontBuffer& frame);
    void FinishFrame(FrontBuffer& frame);
    // After the device took a region (or the whole frame) for the present size: the measuring
    // rectangles follow it (KeepAuxRectsInside), and a camera with its own processor is given
    // them anew.
    void AfterRoiApplied();
    // A region (or the whole frame) was asked for: the measuring rectangles move to it at once,
    // before its first frame. A program reads them right after setting the region, and one that
    // found them still outside would place its own, which then stays the caller's rectangle
    // when the region is cleared.
    void AfterRoiRequested();
    // The region a frame of this hardware rectangle shows, as the exposure measure counts it.
    pel::PlRect ShownRegion(const RoiRect& hardware, bool hardwareRect) const;
    // Moves the measuring rectangles that do not lie wholly inside the shown region to its
    // centre (made smaller where the region is), so that they measure what the frames show.
    // The caller's rectangle is held meanwhile, and comes back once a region (or the whole
    // frame) holds it again.
    void KeepAuxRectsInside(const pel::PlRect& shown);
    // Sets the exposure time and gain `frame` was taken with where the frame itself carries
    // them; `info` holds the last setting written before the call.
    virtual void LabelFrame(const FrontBuffer& frame, pel::FrameInfo& info) const
    {
        (void)frame;
        (void)info;
    }
    void ProcessFrame(uint8_t* raw, void* out, void* deep, const pel::PlRect* roi, int32_t bin,
                      bool still);
    StillResult ReadFrame(void* processed, void* rawOut, uint32_t bitCount, Event* stop,
                          uint32_t grabWidth, uint32_t grabHeight, uint32_t frameWidth,
                          uint32_t frameHeight, uint32_t defectRow);

    // --- Exposure ---
    HRESULT PL_SetExpoTime(uint32_t microseconds);
    HRESULT PL_SetExpoGain(uint16_t gain);
    HRESULT PL_SetAutoExpoEnable(int32_t value);
    HRESULT ExpoProcTime(bool force);
    HRESULT ExpoProcGain(uint16_t gain, bool force);
    HRESULT ExpoProcBoth(uint16_t gain);
    HRESULT PriSetExpoTime(uint32_t microseconds);
    HRESULT PriSetExpoGain(uint16_t gain);
    HRESULT SetMaxAutoExpoTimeAGain(uint32_t microseconds, uint16_t gain);
    void ApplyModeExpoTime();
    uint32_t RealExpoTime();

    // --- Bridges ---
    HRESULT PL_SetWhiteBalanceGain(const int32_t gains[3]);
    HRESULT PL_SetBlackBalance(const uint16_t values[3]);
    HRESULT PL_SetLowNoise(bool on);
    HRESULT PL_SetLightFrquency(uint32_t code);
    HRESULT PL_SetRotate(int32_t degrees);
    HRESULT PL_SetCG(uint8_t value);
    uint8_t GetCG();
    uint32_t GetToneMapping();
    HRESULT PL_SetUSM(uint32_t packed);
    uint32_t GetUSM();
    HRESULT Denoise(uint8_t level);
    HRESULT SetAutoExpoPercent(uint32_t percent);
    HRESULT SetAntiShutter(uint32_t value);
    HRESULT SetFanLevel(uint16_t level);
    HRESULT SetTec(bool on);
    HRESULT SetTecTarget(int32_t tenths);
    HRESULT SetHeat(uint16_t level);
    HRESULT SetLightSource(uint16_t index);
    void SetSkip(bool on);
    HRESULT PutBlackLevel(uint16_t value);
    uint16_t GetBlackLevel();
    uint16_t BlackLevelMax() const;
    HRESULT BaseSetBandwidth(uint32_t percent);
    HRESULT SetBandwidthLoose(uint32_t percent);
    uint32_t FixPrecise(uint32_t value);
    void SetPrecise(uint32_t value);
    HRESULT SetAuxRects(const PelmoraRect& frameRect);
    HRESULT SetAERect(const PelmoraRect& frameRect);
    HRESULT SetAWBRect(const PelmoraRect& frameRect);
    HRESULT SetABBRect(const PelmoraRect& frameRect);
    HRESULT GetAuxRect(int which, PelmoraRect* out); // 0 AE, 1 AWB, 2 ABB
    HRESULT SetVignetEnable(bool on);
    bool IsTransposed();
    void SetHistogramCallback();
    HRESULT SetLevelRangeLut(const uint16_t low[4], const uint16_t high[4]);
    HRESULT SetLevelRangeV2(int16_t mode, const PelmoraRect* rect, const uint16_t* low,
                            const uint16_t* high);
    HRESULT LevelRangeAuto();
    void SaveLevelRange(const uint8_t low[4], const uint8_t high[4]);
    void GetFieldCorrectionSize(int32_t* width, int32_t* height);
    HRESULT ReadTemperature(int16_t* tenths);
    void ApplyColorBalanceFactors();
    void ApplyColorMatrix();
    void ApplyGlobalResetMode();
    void FlushCfg();
    void LoadBlackBalance(uint8_t format, uint16_t out[3]);
    void StoreBlackBalance(uint8_t format, const uint16_t values[3]);

    // --- Field correction ---
    HRESULT PL_FfcOnce();
    HRESULT PL_DfcOnce();
    HRESULT PL_SetFfcStatus(int32_t code);
    HRESULT PL_SetDfcStatus(int32_t code);
    uint32_t FieldState(bool flat);

    // --- One-shot balances: arm the completion report, then the request ---
    void ArmTempTint() { awbOnceArmed_ = true; }
    void ArmWbGain() { awbInitArmed_ = true; }
    void ArmBlackBalance() { abbArmed_ = true; }

    // --- Defects and serial number ---
    void ReadDefectTables();
    void ApplyResolution();
    uint32_t DefectRow(uint32_t resolutionIndex) const;
    // The serial number read with the defect tables; transports that know it otherwise say so.
    virtual const char* GetSerialNumberText() const { return defects_.GetSerialNumberText(); }
    virtual HRESULT CopySerialNumber(char out[32]) const { return defects_.CopySerialNumber(out); }

    // --- Presets ---
    Preset& Presets() { return preset_; }
    void CapturePreset(PresetRecord& record);
    // S_OK, or -1 without a pipeline or for an unusable record; index -1: the defaults.
    HRESULT ApplyPreset(int32_t index, PresetRecord* applied = nullptr);
    void BuildDefaultPreset(PresetRecord& record);
    void ValidatePreset(PresetRecord& record);

    // --- Values the camera object reads and sets ---
    uint8_t resolutionIndex = 0;
    uint8_t rgbFormat = 0;   // option RGB: output format 0..5
    uint8_t bgr = 1;         // option BYTEORDER
    uint8_t wbGainOn = 1;    // option WBGAIN
    uint8_t matrixOn = 1;    // option COLORMATIX
    uint8_t multithread = 1; // option MULTITHREAD
    uint32_t upsideDown = 1; // option UPSIDE_DOWN
    uint8_t aeTriggerOn = 0; // option AUTOEXPO_TRIGGER
    const uint8_t* linear8 = nullptr;
    const uint16_t* linear16 = nullptr;
    const uint8_t* curve8 = nullptr;
    const uint16_t* curve16 = nullptr;
    double userMatrix[9] = {};
    uint16_t initWbGain[3] = {};
    pel::HistogramCallback histogramCallback = nullptr;
    void* histogramContext = nullptr;
    uint32_t histogramMode = 0;
    pel::FrameHook frameHook = nullptr;
    void* frameHookContext = nullptr;
    pel::DemosaicCallback demosaicCallback = nullptr;
    void* demosaicContext = nullptr;
    uint8_t extraStage = 0xFF; // the pipeline's stage byte, kept across re-creations

    int16_t fanLevel = 0;
    uint16_t frameRateLevel = 0;
    uint8_t denoise = 0;
    uint8_t bandwidth = 90;
    uint32_t precise = 0;
    uint8_t usmRadius = 2;
    uint8_t usmThreshold = 0;
    uint16_t usmStrength = 0;
    uint32_t tecOn = 0;
    uint32_t skipOn = 0;
    int32_t tecTarget = 0;
    uint16_t heat = 0;
    int16_t lightSource = 0;
    uint16_t blackLevel = 0;
    // The device's binning byte: factor 1..8 in the low nibble, the mode (0x00, 0x40, 0x80) in
    // the high one. A preset may change it while the grab thread reads it for each frame.
    std::atomic<uint8_t> binning{1};
    uint32_t triggerTime = 0;
    uint32_t videoTime = 0;
    uint32_t aeMaxTime = 350000;
    uint32_t aeMinTime = 0;
    uint16_t aeMaxGain = 500;
    uint16_t aeMinGain = 0;
    int16_t levelRangeMode = 0;
    int16_t levelRangeSaves = 0;
    int32_t levelRangeRect[4] = {};
    uint16_t gainMin = 100, gainMax = 100, gainDefault = 100;
    uint32_t timeMin = 1, timeMax = 1, timeDefault = 1;
    bool ispActive = false;
    // The measuring rectangles (exposure, white balance, black balance) the caller set, in
    // units of 1e-7 of the frame, while a region keeps a moved copy in the pipeline; taken
    // under the pipeline's parameter mutex.
    std::array<std::optional<std::array<int32_t, 4>>, 3> heldRects_{};

    // Whether the binning byte sums samples (factor 2 or more, not averaged). A sum of toned
    // samples is far brighter than the toned sum, so the camera's processor then keeps its
    // samples linear and the pipeline tones the summed picture.
    bool SumsSamples() const;
    // Puts the tone table where the binning wants it after a change of the binning byte.
    void BinningChanged();

    const ModelRecord* model() const { return model_; }
    uint64_t Flags() const { return model_->flags; }
    const ResolutionEntry& Resolution(uint32_t index) const;
    uint32_t ResolutionCount() const { return static_cast<uint32_t>(resolutions_.size()); }
    Implcfg& Settings() { return settings_; }
    ICam& Device() { return device_; }
    bool DeviceReady();
    bool SettingsLoaded() const { return settings_.tree.has_value(); }
    const int32_t* ModelWbFactors() const { return wbFactors_; }
    uint8_t BayerPattern() const { return bayer_; }
    const double* ModelMatrix() const { return colorMatrix_; }

protected:
    void SetModelValues(const int32_t wb[3], const double matrix[9]);

private:
    void PLNew(const pel::PlParams* params);
    template <typename S> void AfterCreate(pel::PL<S>* pl);
    template <typename S> pel::PlCreateParams CreateParams(const pel::PlParams* params);
    void StoreCurrentPrecise();
    HRESULT WriteDeviceTime(uint32_t microseconds);
    HRESULT WriteDeviceGain(uint16_t gain);
    HRESULT SetOneRect(int which, const PelmoraRect& frameRect);
    // The pipeline's settings written to the store, the measuring rectangles as the caller set
    // them rather than as a region moved them.
    template <typename S> void SaveCfg(pel::PL<S>* pl);
    // A measuring rectangle between the caller's rows and the pipeline's (either way).
    PelmoraRect CallerRows(const PelmoraRect& r, int32_t height) const;
    void UploadIspRects();
    void IspSetup();
    // The pipeline tones the picture itself (its processor's table left out); true when that
    // changed.
    bool PlaceToneTable();
    void NotifyExposure();
    int32_t OutWidth() const;
    int32_t OutHeight() const;

    static void OnPlEvent(int32_t id, void* ctx);
    static int32_t OnPlExposure(uint16_t gain, void* ctx);
    static void OnPlTempTint(int32_t temp, int32_t tint, void* ctx, void* pl);
    static void OnPlWbGain(const int32_t gains[3], void* ctx);
    static void OnPlBlackLevel(const uint16_t levels[3], void* ctx);
    static void OnPlFfc(void* ctx);
    static void OnPlDfc(void* ctx);
    static void OnPlColorMatrix(const double m[9], void* ctx);
    static void OnPlWbTable(const int32_t gains[3], void* ctx, void* pl);
    static void OnPlIspBlack(const int16_t levels[3], void* ctx, void* pl);
    static void OnPlToneLut(const void* table, void* ctx);

    const ModelRecord* model_;
    Implcfg& settings_;
    ICam& device_;
    PlSink* sink_ = nullptr;
    Preset preset_;
    PipelineSettingsStore store_;
    std::vector<ResolutionEntry> resolutions_;
    uint8_t bayer_;
    uint32_t maxWidth_, maxHeight_;
    uint8_t toneCurve_;
    uint8_t cgDefault_;
    uint8_t lowNoiseDefault_;
    uint32_t maxRawBytes_;
    double aces_[3] = {0.5, 1.0, 1.0};
    uint8_t supported_[12] = {};
    uint8_t supportedCount_ = 0;
    uint8_t pixelFormat_ = 0;
    bool preciseSupport_ = false;
    int32_t wbFactors_[3] = {256, 256, 256};
    double colorMatrix_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    DefectTables defects_;
    bool defectsLoaded_ = false;
    const DefectTable* currentDefects_ = nullptr;
    std::atomic<bool> tecBusy_{false};
    std::atomic<bool> temperatureBusy_{false};
    std::atomic<bool> awbOnceArmed_{false}, awbInitArmed_{false}, abbArmed_{false};
    // The exposure reaches the sensor from the caller's thread and the grab thread; one at a
    // time, so the last written pair is the one in the sensor.
    std::recursive_mutex exposureMutex_;
    uint32_t lastTime_ = 0;
    uint16_t lastGain_ = 0;
    bool lastWritten_ = false;
    pel::GainRange gainRange_{};
    pel::TimeRange timeRange_{};
    pel::DepthCaps depthCaps_{};
    pel::AlignedBuffer stillBuffer_;
    // The store is handed to the pipelines by pointer: declared before them, so it outlives them.
    std::unique_ptr<pel::PL8> pl8_;
    std::unique_ptr<pel::PL16> pl16_;
};

} // namespace pelmora
