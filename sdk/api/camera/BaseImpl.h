// BaseImpl: the camera object behind IPelmora: front buffers, worker threads, delivery, events,
// options and properties, shared by every model and transport.
#pragma once

#include "sdk/api/PelmoraInterface.h"
#include "sdk/api/camera/FrameRateLimiter.h"
#include "sdk/api/camera/FrameStatistics.h"
#include "sdk/api/camera/FrontBuffers.h"
#include "sdk/api/camera/Implcfg.h"
#include "sdk/api/pipebind/PlBase.h"
#include "sdk/device/CIo.h"
#include "sdk/device/CUsb.h"
#include "sdk/platform/Event.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pelmora {

// Event ids the camera object raises.
namespace CameraEvent {
constexpr uint32_t Exposure = 0x1;
constexpr uint32_t TempTint = 0x2;
constexpr uint32_t Chrome = 0x3;
constexpr uint32_t Image = 0x4;
constexpr uint32_t StillImage = 0x5;
constexpr uint32_t WbGain = 0x6;
constexpr uint32_t BlackBalance = 0x8;
constexpr uint32_t FfcDone = 0x9;
constexpr uint32_t DfcDone = 0xA;
constexpr uint32_t Error = 0x80;
constexpr uint32_t Disconnected = 0x81;
constexpr uint32_t NoFrameTimeout = 0x82;
constexpr uint32_t FocusPosition = 0x84;
constexpr uint32_t NoPacketTimeout = 0x85;
constexpr uint32_t ExposureStart = 0x4000;
constexpr uint32_t ExposureStop = 0x4001;
constexpr uint32_t TriggerAllow = 0x4002;
constexpr uint32_t HeartbeatEvent = 0x4003;
constexpr uint32_t TriggerIn = 0x4004;
constexpr uint32_t FactoryReset = 0x8001;
} // namespace CameraEvent

// State word of the grab loop and of the fill loop.
namespace GrabState {
constexpr int Stopped = 0;
constexpr int PauseRequested = 1;
constexpr int Paused = 2;
constexpr int Running = 3;
} // namespace GrabState

struct StillRequest {
    uint32_t resolution = 0;
    int32_t count = 0;
    uint64_t context = 0;
    bool raw = false;
};

// The callers' handle: the interface block at the head, then the object it belongs to.
struct CameraHandle {
    PelmoraObjectHeader header;
    class BaseImpl* self;
};

class BaseImpl : public PlSink {
public:
    BaseImpl(uint32_t frameBytes, uint32_t initialResolution, const ModelRecord* model,
             std::unique_ptr<Implcfg> settings, std::vector<ResolutionEntry> resolutions);
    ~BaseImpl() override;
    BaseImpl(const BaseImpl&) = delete;
    BaseImpl& operator=(const BaseImpl&) = delete;

    static BaseImpl& Of(IPelmora* h) { return *reinterpret_cast<CameraHandle*>(h)->self; }
    IPelmora* Interface() { return &handle_.header.main; }
    const ModelRecord* Model() const { return model_; }
    Implcfg& Settings() { return *settings_; }
    PlBase& Pipeline() { return *pipeline_; }
    bool Started() const { return started_.load(); }
    // Whether the calling thread is one of the camera's own (grab, fill, callback, event, the
    // transport's frame thread) or a caller's thread inside its start: the threads the caller's
    // callbacks run on.
    bool IsStartThread() const;

    // --- Transport operations ---
    virtual HRESULT StartCamera(uint32_t resolutionIndex, HRESULT openResult) = 0;
    virtual void StopCamera() = 0;
    virtual HRESULT SetStillMode(uint32_t resolutionIndex, bool still, bool raw) = 0;
    virtual StillResult GrabStill(void* processed, void* raw, uint32_t bitCount, Event* wait,
                                  uint32_t width, uint32_t height, uint32_t realWidth,
                                  uint32_t realHeight, uint32_t resolutionIndex) = 0;
    // Whether a request must be served on the still path although it asks for the preview
    // resolution (cameras whose own processor cannot deliver raw stills from the stream).
    virtual bool UsesStillPath(const StillRequest&) { return false; }
    // Closes the device handle (the last step of close).
    virtual void CloseDevice() = 0;
    // The frame-request flags the grab asks the device for.
    virtual uint32_t RequestFlags() { return 0; }

    // Opens the device once (the binding keeps its result); versions, stored settings,
    // resolutions, ROI and IO lines (the factory's last step).
    HRESULT EnsureOpen();
    void FirstOpen();
    void RestoreRoi();

    // --- Life: start, stop, close (IPelmora 140..144, 115, 138) ---
    HRESULT start(PelmoraPushCallbackV1 v1, PelmoraPushCallbackV2 v2, PelmoraPushCallbackV4 v4,
                  PelmoraInternalFrameCallback internal, PelmoraBufferProvider provider,
                  void* dataCtx, PelmoraEventCallback ev, void* evCtx, void* window,
                  uint32_t message, int32_t startPaused);
    // On a caller's thread: stops and returns when the camera's threads have ended. On one of the
    // camera's own threads (inside a callback): no callback starts after it returns, the stream
    // ends when the callback returns, and the rest of the stop is finished off those threads.
    HRESULT Stop();
    // Stops, closes the device; the registry then destroys the object. On one of the camera's own
    // threads the registry hands it to CloseLater instead (EndFromOwnThread first).
    HRESULT Close();
    // A stop or close asked inside a callback: callbacks are held back from now on and the
    // camera's threads told to end; whoever finishes the stop joins them.
    void EndFromOwnThread();
    HRESULT Pause(int32_t pause);
    HRESULT Flush();
    HRESULT Trigger(uint16_t count);
    HRESULT Snap(uint32_t resolutionIndex, uint32_t count, int32_t raw, int32_t context);

    // --- Pull and stills (IPelmora 145..152, 181, 182) ---
    HRESULT PullImageV2(void* buffer, int32_t bits, int32_t rowPitch, PelmoraFrameInfoV2* info);
    HRESULT PullStillImageV2(void* buffer, int32_t bits, int32_t rowPitch,
                             PelmoraFrameInfoV2* info);
    HRESULT PullPreviewDirect(void* buffer, int32_t bufferSize, int32_t bits, int32_t rowPitch,
                              PelmoraFrameInfo* info);
    HRESULT pullaxstill(void* buffer, int32_t bufferSize, int32_t raw, void* waitHandle,
                        PelmoraFrameInfo* info);
    HRESULT PullVideoRecord(PelmoraFrameRecord* record);
    HRESULT PullStillRecord(PelmoraFrameRecord* record);
    HRESULT ReleaseRecord(PelmoraFrameRecord* record);
    HRESULT FreeRecord(PelmoraFrameRecord* record);
    HRESULT pullimageV3(void* buffer, int32_t bits, int32_t rowPitch, PelmoraFrameInfo* info);
    HRESULT pullstillimageV3(void* buffer, int32_t bits, int32_t rowPitch, PelmoraFrameInfo* info);

    // --- Events and callbacks ---
    void EvtCallback(uint32_t id);
    HRESULT put_ExpoCallback(PelmoraNotifyCallback fn, void* ctx);
    HRESULT put_ChromeCallback(PelmoraNotifyCallback fn, void* ctx);
    HRESULT put_RawFrameHook(PelmoraRawFrameHook fn, void* ctx);
    HRESULT put_HistogramCallback(PelmoraHistogramTableCallback fn, void* ctx);
    HRESULT put_Demosaic(PelmoraDemosaicCallback fn, void* ctx);
    void OnPipelineEvent(uint32_t id) override;
    void OnExpoChanged() override;
    void OnTempTintChanged(int32_t temperature, int32_t tint) override;
    void OnWbGainChanged(const int32_t gains[3]) override;
    void OnChromeChanged() override;
    void OnBlackBalanceDone(const uint16_t values[3]) override;
    void OnFfcDone() override;
    void OnDfcDone() override;

    // --- Options (93, 94), ROI (80, 81) ---
    HRESULT put_Option(uint32_t option, int32_t value);
    HRESULT get_Option(uint32_t option, int32_t* value);
    HRESULT put_Roi(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    HRESULT get_Roi(uint32_t* x, uint32_t* y, uint32_t* width, uint32_t* height);

    // --- Sizes and status (5.117) ---
    HRESULT put_Size(int32_t width, int32_t height);
    HRESULT get_Size(int32_t* width, int32_t* height);
    HRESULT get_eSize(uint32_t* index);
    HRESULT get_Resolution(uint32_t index, int32_t* width, int32_t* height);
    HRESULT get_ResolutionNumber();
    HRESULT get_ResolutionRatio(uint32_t index, int32_t* numerator, int32_t* denominator);
    HRESULT get_FinalSize(int32_t* width, int32_t* height);
    HRESULT put_StillSize(int32_t width, int32_t height);
    HRESULT get_StillSize(int32_t* width, int32_t* height);
    HRESULT put_eStillSize(uint32_t index);
    HRESULT get_eStillSize(uint32_t* index);
    HRESULT get_StillResolutionNumber();
    HRESULT get_StillResolution(uint32_t index, int32_t* width, int32_t* height);
    HRESULT get_ExpTimeRange(uint32_t* minimum, uint32_t* maximum, uint32_t* def);
    HRESULT get_ExpoAGainRange(uint16_t* minimum, uint16_t* maximum, uint16_t* def);
    HRESULT get_MonoMode();
    HRESULT get_MaxBitDepth();
    HRESULT get_MaxSpeed();
    HRESULT get_FanMaxSpeed();
    HRESULT get_FanSpeed(uint16_t* speed);
    HRESULT get_TecEnable(int32_t* on);
    HRESULT get_TecTarget(int16_t* tenths);
    HRESULT get_Temperature(int16_t* tenths);
    HRESULT put_Temperature(int16_t tenths);
    HRESULT get_Field();
    HRESULT put_VignetAmountInt(int32_t v);
    HRESULT get_VignetAmountInt(int32_t* v);
    HRESULT put_VignetMidPointInt(int32_t v);
    HRESULT get_VignetMidPointInt(int32_t* v);
    HRESULT get_FrameRate(uint32_t* frames, uint32_t* milliseconds, uint32_t* total);
    HRESULT get_FrameStatistics(int32_t* frames, int32_t* milliseconds, int32_t* total,
                                int32_t* processed, int32_t* totalProcessed);
    HRESULT put_RateLimiterBypass(int32_t bypass);
    HRESULT put_BitDepth(int32_t deep);
    HRESULT put_PixelFormat(int32_t format);

    // --- Properties (5.122) ---
    HRESULT put_eSize(uint32_t index);
    HRESULT put_Speed(uint16_t level);
    HRESULT get_Speed(uint16_t* level);
    HRESULT put_HZ(int32_t code);
    HRESULT get_HZ(int32_t* code);
    HRESULT put_Mode(int32_t skip);
    HRESULT get_Mode(int32_t* skip);
    HRESULT put_RealTime(int32_t mode);
    HRESULT get_RealTime(int32_t* mode);
    HRESULT get_PixelSize(uint32_t index, float* x, float* y);
    HRESULT get_RawFormat(uint32_t* fourcc, uint32_t* bits);
    HRESULT get_BitDepth(int32_t* deep);
    HRESULT get_PixelFormat(int32_t* format);
    HRESULT put_AutoExpoEnable(int32_t on);
    HRESULT get_AutoExpoEnable(int32_t* on);
    HRESULT put_AutoExpoTarget(uint16_t target);
    HRESULT get_AutoExpoTarget(uint16_t* target);
    HRESULT put_ExpoTime(uint32_t us);
    HRESULT get_ExpoTime(uint32_t* us);
    HRESULT get_RealExpoTime(uint32_t* us);
    HRESULT put_ExpoAGain(uint16_t gain);
    HRESULT get_ExpoAGain(uint16_t* gain);
    HRESULT put_MaxAutoExpoTimeAGain(uint32_t time, uint16_t gain);
    HRESULT get_MaxAutoExpoTimeAGain(uint32_t* time, uint16_t* gain);
    HRESULT put_MinAutoExpoTimeAGain(uint32_t time, uint16_t gain);
    HRESULT get_MinAutoExpoTimeAGain(uint32_t* time, uint16_t* gain);
    HRESULT put_AEAuxRect(const PelmoraRect* rect);
    HRESULT get_AEAuxRect(PelmoraRect* rect);
    HRESULT put_AWBAuxRect(const PelmoraRect* rect);
    HRESULT get_AWBAuxRect(PelmoraRect* rect);
    HRESULT put_ABBAuxRect(const PelmoraRect* rect);
    HRESULT get_ABBAuxRect(PelmoraRect* rect);
    HRESULT put_AuxRect(const PelmoraRect* rect);
    HRESULT get_AuxRect(PelmoraRect* rect);
    HRESULT put_AuxRectShow(int32_t on);
    HRESULT get_AuxRectShow(int32_t* on);
    HRESULT put_TempTint(int32_t temperature, int32_t tint);
    HRESULT get_TempTint(int32_t* temperature, int32_t* tint);
    HRESULT put_WhiteBalanceGain(const int32_t gains[3]);
    HRESULT get_WhiteBalanceGain(int32_t gains[3]);
    HRESULT AwbOnce(PelmoraTempTintCallback fn, void* ctx);
    HRESULT AwbInit(PelmoraWbGainCallback fn, void* ctx);
    HRESULT put_InitWBGain(const uint16_t gains[3]);
    HRESULT put_BlackBalance(const uint16_t values[3]);
    HRESULT get_BlackBalance(uint16_t values[3]);
    HRESULT AbbOnce(PelmoraBlackBalanceCallback fn, void* ctx);
    HRESULT put_Hue(int32_t v);
    HRESULT get_Hue(int32_t* v);
    HRESULT put_Saturation(int32_t v);
    HRESULT get_Saturation(int32_t* v);
    HRESULT put_Brightness(int32_t v);
    HRESULT get_Brightness(int32_t* v);
    HRESULT put_Contrast(int32_t v);
    HRESULT get_Contrast(int32_t* v);
    HRESULT put_Gamma(int32_t v);
    HRESULT get_Gamma(int32_t* v);
    HRESULT put_Chrome(int32_t mono);
    HRESULT get_Chrome(int32_t* mono);
    HRESULT put_Negative(int32_t on);
    HRESULT get_Negative(int32_t* on);
    HRESULT put_HFlip(int32_t on);
    HRESULT get_HFlip(int32_t* on);
    HRESULT put_VFlip(int32_t on);
    HRESULT get_VFlip(int32_t* on);
    HRESULT put_LevelRange(const uint16_t low[4], const uint16_t high[4]);
    HRESULT get_LevelRange(uint16_t low[4], uint16_t high[4]);
    HRESULT put_LevelRangeV2(uint16_t mode, const PelmoraRect* rect, const uint16_t low[4],
                             const uint16_t high[4]);
    HRESULT get_LevelRangeV2(uint16_t* mode, PelmoraRect* rect, uint16_t low[4], uint16_t high[4]);
    HRESULT LevelRangeAuto();
    HRESULT GetHistogram(PelmoraHistogramCallback fn, void* ctx);
    HRESULT put_Linear(const uint8_t* table8, const uint16_t* table16);
    HRESULT put_Curve(const uint8_t* table8, const uint16_t* table16);
    HRESULT put_ColorMatrix(const double matrix[9]);
    HRESULT put_VignetEnable(int32_t on);
    HRESULT get_VignetEnable(int32_t* on);
    HRESULT put_VignetAmount(double amount);
    HRESULT get_VignetAmount(double* amount);
    HRESULT put_VignetMidPoint(double midpoint);
    HRESULT get_VignetMidPoint(double* midpoint);
    HRESULT FfcOnce();
    HRESULT DfcOnce();
    HRESULT put_FfcFrames(int32_t v);
    HRESULT get_FfcFrames(int32_t* v);
    HRESULT put_DfcFrames(int32_t v);
    HRESULT get_DfcFrames(int32_t* v);
    HRESULT put_FanSpeed(uint16_t speed);
    HRESULT put_TecEnable(int32_t on);
    HRESULT put_TecTarget(uint32_t value);
    HRESULT get_ModelFlags(uint64_t* flags);
    HRESULT CheckWrongThread();

    // --- First open, versions, files (5.123) ---
    HRESULT DumpSettings(const char* target);
    HRESULT get_SerialNumber(char serial[32]);
    HRESULT get_ModelName(char* text);
    HRESULT get_FwVersion(char version[16]);
    HRESULT get_HwVersion(char version[16]);
    HRESULT get_ProductionDate(char date[10]);
    HRESULT get_FpgaVersion(char version[16]);
    HRESULT get_Revision(uint16_t* revision);
    HRESULT get_ResolutionParameter(int32_t* a, int32_t* b);
    HRESULT get_ResolutionParameterAt(uint32_t index, int32_t* a, int32_t* b);
    HRESULT put_PipelineTriple(PelmoraPipelineTripleCallback fn, void* ctx, int32_t mode);
    HRESULT put_ModeExpoTime(int32_t trigger, uint32_t us);
    HRESULT get_ModeExpoTime(int32_t trigger, uint32_t* us);
    HRESULT put_PipelineMode(int32_t value);
    HRESULT get_PipelineMode(int32_t* value);
    HRESULT DfcExport(const char16_t* file);
    HRESULT DfcImport(const char16_t* file);
    HRESULT FfcExport(const char16_t* file);
    HRESULT FfcImport(const char16_t* file);
    HRESULT JtagLoad(int32_t kind, const void* data, uint32_t length,
                     PelmoraProgressCallback progress, void* ctx);
    // Whether raw frames get the row correction: models with a row-correction flag whose sensor
    // has a colour mosaic.
    bool RowCorrectionOn() const;
    void CorrectBayerRows(uint8_t* frame, uint32_t width, uint32_t height, uint8_t format);

    // --- Device pass-through (5.124) ---
    // How long a caller's pipe read waits for data; stop and close end it sooner.
    static constexpr uint32_t kPipeReadBoundMs = 5000;
    HRESULT read_EEPROM(uint32_t address, uint8_t* buffer, uint32_t length);
    HRESULT write_EEPROM(uint32_t address, const uint8_t* buffer, uint32_t length);
    HRESULT read_Pipe(uint32_t pipe, void* buffer, uint32_t length);
    HRESULT write_Pipe(uint32_t pipe, const void* buffer, uint32_t length);
    HRESULT feed_Pipe(uint32_t pipe);
    HRESULT read_UART(uint8_t* buffer, uint32_t length);
    HRESULT write_UART(const uint8_t* buffer, uint32_t length);
    HRESULT put_LEDState(uint16_t led, uint16_t state, uint16_t period);
    HRESULT ST4PlusGuide(uint32_t direction, uint32_t duration);
    HRESULT ST4PlusGuideState();
    HRESULT get_DeviceStatistics(PelmoraDeviceStatistics* out);
    HRESULT get_DeviceIds(uint16_t* vendorId, uint16_t* productId);
    HRESULT set_Name(const char* name);
    HRESULT query_Name(char name[64]);
    HRESULT query_TransportCapA();
    HRESULT query_TransportCapB();
    HRESULT get_TriggerTiming(int32_t* a, int32_t* b, int32_t* c);
    HRESULT get_AfParam(PelmoraAfParam* out);
    HRESULT get_DefaultColorMatrix(double matrix[9]);
    HRESULT get_DefaultWBGain(uint16_t gains[3]);
    HRESULT VenReq(int32_t mask, int32_t request, int32_t direction, int32_t index, int32_t value,
                   void* data, int32_t length, uint32_t* transferred);
    HRESULT VenReqWrite31(const void* data, int32_t length, int32_t index);
    HRESULT VenReqBusy34();
    HRESULT VenReqCommand35(uint32_t mode);
    HRESULT VenReqRead32(void* data, uint32_t length, int32_t index);
    HRESULT VenReqRead33(uint32_t n);
    HRESULT VenReqCommandFE();
    HRESULT DeviceReset();
    HRESULT IoControl(uint32_t line, uint32_t type, int32_t outValue, int32_t* inValue);
    HRESULT get_IspState();
    HRESULT put_StoreRawFlag(int32_t raw);

    // --- Presets (5.125) ---
    HRESULT get_PresetCount();
    HRESULT get_PresetName(char16_t* buffer);
    HRESULT get_Preset(int32_t index, void* record480);
    HRESULT SavePreset(const char16_t* name);
    HRESULT LoadPreset(int32_t index);
    HRESULT UpdatePreset(uint32_t index);
    HRESULT put_Presets(const void* records, uint32_t count);
    void GetPresetRecord(void* destination, int32_t index);
    uint32_t SavePresetBlob();
    void ResetToDefaults();

protected:
    // Set by the concrete class once its parts exist; io only for cameras with IO lines.
    void Bind(ICam* device, CUsb* usb, PlBase* pipeline, CIo* io = nullptr);

    // The two frame-buffer hooks of transports that fill front buffers on their own thread
    // (GigE): a free buffer stamped with the binning and prepared by the binding (null when none
    // is free or the camera is not streaming), and its return, filled or unused. Every supplied
    // buffer must be returned; stop waits for that before it frees the buffers.
    FrontBuffer* SupplyFrontBuffer();
    void ReturnFrontBuffer(FrontBuffer* buffer, bool filled);
    // The transport's counters in the log when streaming stops (USB: the frame-read counters).
    virtual void LogTransportStatistics();
    // Supplied buffers still held for frames that have not completed are to come back: stop
    // waits for every one of them.
    virtual void RecallTransportBuffers() {}

    ICam* device_ = nullptr;
    CUsb* usb_ = nullptr;
    PlBase* pipeline_ = nullptr;
    CIo* io_ = nullptr;

private:
    friend class BaseImplTest;
    using Block = std::unique_ptr<uint8_t, FrontBuffer::Free>;

    // The slot tables of the interface and its companions (BaseImplSlots.cpp).
    void FillTables();

    // Start and stop (BaseImplStart.cpp).
    // The lock of a call that starts, stops or restarts the camera's threads, taken on a caller's
    // thread; the camera's own threads never wait for it (a stop holding it may be joining them)
    // and get an empty lock. A stop asked inside a callback and not yet finished is finished
    // first, so the call sees a stopped camera.
    std::unique_lock<std::recursive_mutex> LifeLock();
    void JoinFinisher();
    // The finisher's work: the pending stop, and any asked again while it ran.
    void FinishPendingStop();
    HRESULT StopLocked();
    // Ends the callers' pipe reads that wait now, and waits until they have returned.
    void EndPipeReads();
    // Whether callbacks to the caller may be made now.
    bool CallbacksOpen() const { return !callbacksHeld_.load(); }
    // Whether the stream ended because its device went (the loss notice, or the grab's own
    // finding): calls that need the device say so.
    bool DeviceGone() const { return deviceLost_ || grabStatus_ == -2; }
    HRESULT start_step(bool startCamera, bool roiOnly);
    void stop_step();
    void stopThread();
    bool interrupt_grab(bool interrupt);
    int interrupt_fill(bool interrupt);
    uint32_t flush(uint32_t mode);
    HRESULT ApplyFrameMemoryMode();
    HRESULT RestartWith(bool roiOnly, const std::function<HRESULT()>& change);
    bool SoftTriggerModel() const;
    bool RealTimeDrop() const;
    void SetWorkerPriority(std::thread& thread, uint32_t level);
    uint64_t FrontBufferBytes(bool deep) const;
    uint64_t BackendBytes() const;
    void RecycleBackend();

    // Worker loops (BaseImplThreads.cpp).
    void GrabLoop();
    void FillLoop();
    void CallbackLoop();
    void EventLoop();
    int PriPreviewFrame(FrontBuffer* buffer);
    void FillErrorEnd();

    // Delivery (BaseImplDelivery.cpp).
    // A read frame made ready for processing: checked against its region, cut to the caller's
    // region and binned, in place.
    struct PreparedFrame {
        uint8_t format = 0;
        uint32_t bytesPerSample = 1;
        uint32_t width = 0, height = 0; // after cut and binning
        RoiRect rect;                   // the region the frame shows
        pel::PlRect roi{};              // that region as the pipeline counts rows
        const pel::PlRect* roiPtr = nullptr;
        uint32_t factor = 1;
    };
    bool PrepareRaw(FrontBuffer* buffer, PreparedFrame& prepared);
    // False when no pull record came back (the loop was interrupted): the frame is not used.
    bool DeliverVideo(FrontBuffer* buffer, bool still, const StillRequest* request);
    bool ProcessAndDeliver(FrontBuffer* buffer, void* dest, void* raw, void* deep, bool still,
                           const StillRequest* request, PelmoraFrameRecord* record);
    void DeliverRawStill(FrontBuffer* buffer, const StillRequest& request);
    void BinFrame(uint8_t* data, uint32_t width, uint32_t height, uint32_t factor, uint8_t mode,
                  uint32_t bitDepth);
    bool AcquireBackendBuffer(PelmoraFrameRecord* record);
    void GiveBackRecord(const PelmoraFrameRecord& record);
    HRESULT pullbuffer(bool still, void* buffer, int32_t bits, int32_t rowPitch,
                       PelmoraFrameInfo* info);
    HRESULT peekbuffer(bool still, PelmoraFrameInfo* info);
    void CallDataCallback(const void* data, const PelmoraBitmapInfoHeader& header,
                          const PelmoraFrameInfo& info, bool snap, const void* raw,
                          const void* deep, uint64_t snapContext, uint32_t fourcc);

    // Stills (BaseImplStill.cpp).
    void still_grab(const StillRequest& request);
    void end_to_still_grab(bool flush);
    void DeliverStill(uint8_t* data, const PelmoraBitmapInfoHeader& header,
                      const PelmoraFrameInfo& info, const StillRequest& request, bool pool,
                      void* deep);
    uint8_t* AcquireStillBuffer();
    void ReturnStillBuffer(uint8_t* block);
    uint64_t StillBlockBytes() const;

    // Helpers.
    uint32_t PreviewWidth() const;
    uint32_t PreviewHeight() const;
    // Whether the device record keeps the caller's region with its rows mirrored.
    bool RoiRowsMirrored() const;
    uint8_t BinningByte() const { return pipeline_->binning; }
    uint32_t OutputFormat() const { return pipeline_->rgbFormat; }
    HRESULT putOption(uint32_t option, int32_t value);
    HRESULT getOption(uint32_t option, int32_t* value);
    HRESULT FindResolution(int32_t width, int32_t height, uint32_t count, uint32_t* index) const;
    HRESULT SetBinning(int32_t value);
    HRESULT SetTriggerMode(int32_t value);
    HRESULT SetPixelFormatOption(uint8_t format);
    HRESULT PutSequencer(uint32_t family, uint32_t n, int32_t value);
    HRESULT GetSequencer(uint32_t family, uint32_t n, int32_t* value);
    HRESULT PutEventHardware(uint32_t type, int32_t value);
    HRESULT GetEventHardware(uint32_t type, int32_t* value);
    HRESULT SetHsb(int which, int32_t value);
    HRESULT RoiCheck() const;
    uint32_t TecVoltageMax();
    void RestoreIoLines();
    // The event thread's read of the device's event pipe, ended by stop.
    HRESULT ReadEventPipe(void* buffer, uint32_t length);
    void EndStreamOnLoss();
    // Opens or closes the transport's supply of front buffers; closing waits until every
    // supplied buffer has come back.
    void OpenTransportSupply();
    void CloseTransportSupply();

    uint32_t tecVoltageMax_ = 0;
    uint32_t delays_[4] = {};

    CameraHandle handle_{};
    IPelmoraVtbl table_{};
    IPelmoraStillImageVtbl stillTable_{};
    IPelmoraSerialNumberVtbl serialTable_{};
    IPelmoraInternalVtbl internalTable_{};
    IPelmoraPresetVtbl presetTable_{};
    PelmoraImplCallbackVtbl callbackTable_{};
    IPelmoraVersionVtbl versionTable_{};
    IPelmoraST4Vtbl st4Table_{};

    const ModelRecord* model_;
    std::vector<ResolutionEntry> resolutions_;
    const uint32_t frameBytes_;
    const uint32_t initialResolution_;
    std::unique_ptr<Implcfg> settings_;

    std::atomic<bool> started_{false};
    std::atomic<bool> callbackThreadRun_{false};
    std::atomic<bool> eventThreadRun_{false};
    std::atomic<bool> paused_{false};
    std::atomic<int32_t> softTriggerCount_{0};
    std::atomic<bool> deviceLost_{false};
    bool callbackThreadOption_ = false;
    bool eventHardwareOption_ = false;
    bool dumpCfgOption_ = true;
    int32_t ddrDepth_ = 0;
    uint32_t noFrameTimeout_ = 0;
    std::atomic<uint32_t> realTime_{0};
    std::atomic<int32_t> grabStatus_{0};
    std::atomic<bool> errorReported_{false};
    // One error event a run for frames dropped because their size does not match the format.
    std::atomic<bool> sizeMismatchReported_{false};
    uint32_t previewResolution_;
    uint32_t stillResolution_ = 0;
    Event stopEvent_;
    std::atomic<int> grabState_{GrabState::Stopped};
    Event grabWake_;
    std::atomic<int> fillState_{GrabState::Stopped};

    std::mutex backendMutex_;
    std::condition_variable backendCond_;
    std::deque<PelmoraFrameRecord> freeBackend_;
    std::deque<PelmoraFrameRecord> videoQueue_;
    std::deque<PelmoraFrameRecord> stillQueue_;
    std::vector<Block> backendBlocks_;
    std::vector<Block> stillBlocks_;
    std::deque<uint8_t*> stillPool_;

    PelmoraMessagePoster poster_{};
    uint32_t message_ = 0;

    std::thread grabThread_, fillThread_, eventThread_, callbackThread_;
    // Start, stop, close, restarts, pause, flush and trigger: one at a time (LifeLock).
    std::recursive_mutex lifeMutex_;
    // A stop asked inside a callback, finished on this thread of its own.
    std::mutex finisherMutex_;
    std::thread finisher_;
    bool finisherDone_ = false;            // under finisherMutex_
    std::atomic<bool> stopPending_{false}; // set under finisherMutex_
    // Set by a stop or close inside a callback: no further callback is made until the next start.
    std::atomic<bool> callbacksHeld_{false};
    // Callers' pipe reads in progress, and the event that ends them (stop, close).
    std::mutex pipeMutex_;
    std::condition_variable pipeCond_;
    uint32_t pipeReaders_ = 0;
    bool closing_ = false;
    Event pipeAbort_;
    // Pulls copying a frame out of its record: stop frees the records' blocks only after them.
    uint32_t pullsCopying_ = 0;
    std::atomic<std::thread::id> grabId_{}, fillId_{}, eventId_{}, callbackId_{};
    // The caller's thread while its start runs: the notices that start gives on it are callbacks
    // like those of the camera's own threads (a stop or close in them is finished by the start).
    std::atomic<std::thread::id> startingId_{};
    // The fill loop waits in a still read at another resolution: it takes no stream frames then,
    // so a flush need not wait for it (the still may wait for a paused or slow device).
    std::atomic<bool> fillInStill_{false};
    uint32_t threadPriority_ = 1;
    uint32_t backEndCount_;
    uint32_t frontEndCount_;

    FrontBuffers front_;
    std::mutex transportMutex_;
    std::condition_variable transportCond_;
    bool transportOpen_ = false;
    uint32_t transportHeld_ = 0;
    // The transport's frame thread: one of the camera's own threads while it streams.
    std::atomic<std::thread::id> transportId_{};
    std::mutex softTriggerMutex_;
    std::condition_variable softTriggerCond_;
    uint64_t softTriggerSignals_ = 0;

    bool histogramOption_ = false;
    Block pushBuffer_;
    uint64_t pushBufferBytes_ = 0;
    Block rowCorrection_;

    std::mutex stillMutex_;
    std::deque<StillRequest> stillRequests_;
    std::atomic<bool> stillPending_{false};
    StillRequest streamStill_{}; // a still served from the stream: frames left in count

    uint16_t lastFocusPosition_ = 0;
    int16_t lastTemperature_ = 1001;
    uint32_t lastTemperatureTick_ = 0;
    uint32_t okCount_ = 0, retryCount_ = 0, errorCount_ = 0, sequenceGap_ = 0;
    uint32_t lastSequence_ = 0xFFFFFFFF;

    PelmoraPushCallbackV1 pushV1_ = nullptr;
    PelmoraPushCallbackV2 pushV2_ = nullptr;
    PelmoraPushCallbackV4 pushV4_ = nullptr;
    PelmoraBufferProvider provider_ = nullptr;
    PelmoraInternalFrameCallback internalFrame_ = nullptr;
    void* pushContext_ = nullptr;
    PelmoraRawFrameHook rawHook_ = nullptr;
    void* rawHookContext_ = nullptr;

    PelmoraEventCallback eventCallback_ = nullptr;
    void* eventContext_ = nullptr;
    bool windowMode_ = false;
    PelmoraNotifyCallback expoCallback_ = nullptr;
    void* expoContext_ = nullptr;
    PelmoraNotifyCallback chromeCallback_ = nullptr;
    void* chromeContext_ = nullptr;
    PelmoraTempTintCallback tempTintCallback_ = nullptr;
    void* tempTintContext_ = nullptr;
    PelmoraWbGainCallback wbGainCallback_ = nullptr;
    void* wbGainContext_ = nullptr;
    PelmoraBlackBalanceCallback blackBalanceCallback_ = nullptr;
    void* blackBalanceContext_ = nullptr;
    PelmoraHistogramCallback histogramCallback_ = nullptr;
    void* histogramContext_ = nullptr;
    PelmoraHistogramTableCallback tableCallback_ = nullptr;
    void* tableContext_ = nullptr;
    std::pair<PelmoraHistogramTableCallback, void*> tableForward_{};
    PelmoraDemosaicCallback demosaic_ = nullptr;
    void* demosaicContext_ = nullptr;
    PelmoraPipelineTripleCallback tripleCallback_ = nullptr;
    void* tripleContext_ = nullptr;

    std::atomic<uint32_t> lastPollTick_{0}, lastFrameTick_{0};
    std::mutex eventMutex_;
    std::condition_variable callbackCond_;
    std::deque<uint32_t> eventQueue_;

    FrameStatistics stats_;
    FrameRateLimiter limiter_;
    std::mutex statsMutex_;
};

// Milliseconds since the library started, wrapping at 32 bits.
uint32_t TickCount();

} // namespace pelmora
