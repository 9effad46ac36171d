// ICam: the device object of an open camera as the camera object and the pipeline binding call it.
#pragma once

#include "sdk/device/ModelRecord.h"
#include "sdk/platform/Event.h"
#include "sdk/platform/HResult.h"

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

class Implcfg;

namespace pelmora {

// A region in pixels of the current resolution: (x0, y0) inclusive, (x1, y1) exclusive.
struct RoiRect {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    bool Empty() const { return x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0; }
    int32_t Width() const { return x1 - x0; }
    int32_t Height() const { return y1 - y0; }
    bool operator==(const RoiRect&) const = default;
};

// What the device tells the camera object: a record whose first word is the event id.
struct DeviceEventRecord {
    uint32_t id = 0;
};
constexpr uint32_t kEventDeviceLost = 0x8007001F;
constexpr uint32_t kEventRoiWritten = 11;

// The camera object's handler of device events; a plain function and its
// context, so raising an event never allocates.
struct DeviceEventSink {
    void (*fn)(void* ctx, const DeviceEventRecord& record) = nullptr;
    void* ctx = nullptr;
};

struct DeviceStatistics {
    uint32_t retries = 0;
    uint32_t badPackets = 0;
};

// The interface of every device object. The first 113 operations are the
// interface's own, in its table order; operations a class does not have keep
// the defaults below (E_NOTIMPL, S_OK, false, 1 or nothing).
class ICam {
public:
    ICam();
    virtual ~ICam();
    ICam(const ICam&) = delete;
    ICam& operator=(const ICam&) = delete;

    virtual bool IsOpen() = 0;
    virtual HRESULT Open() { return HrNotImpl; }
    virtual void Close() {}
    virtual HRESULT DeviceReset() = 0;
    virtual HRESULT WriteExposure(uint32_t microseconds);
    virtual HRESULT WriteGain(uint16_t percent);
    virtual HRESULT WriteExposureGain(uint32_t microseconds, uint16_t percent);
    virtual HRESULT WriteSpeed(uint16_t level);
    // The settings blob; the byte count read (0: nothing usable).
    virtual uint32_t bEEPROMRead(std::span<uint8_t> buffer) = 0;
    virtual HRESULT StartStream() { return HrOk; }
    virtual uint32_t GetGrabAttempts() { return 1; }
    virtual HRESULT SetPixelDepth(bool deep);
    // The depth the next start-up writes to the device; nothing is sent now (a stopped camera
    // takes its depth with its start-up tables).
    virtual void PreparePixelDepth(bool deep) { (void)deep; }
    virtual void WritePixelFormat(uint8_t format) { (void)format; }
    virtual uint32_t GetStatistics(DeviceStatistics* out) = 0;
    virtual HRESULT RestartTrigger() { return HrOk; }
    virtual HRESULT WriteTrigger(uint16_t count);
    virtual HRESULT ApplyRoi(uint32_t width, uint32_t height) = 0;
    virtual HRESULT bWriteRoi(const RoiRect& rect) = 0;
    virtual void AlignRoi(RoiRect& out, const RoiRect& in) = 0;
    virtual void OnRoiChanged() {}
    virtual HRESULT SetLedState(uint16_t led, uint16_t state, uint16_t period) = 0;
    // Bytes read or written, or a negative HRESULT.
    virtual int32_t ReadEeprom(uint32_t address, uint8_t* buffer, uint32_t length) = 0;
    virtual int32_t WriteEeprom(uint32_t address, const uint8_t* data, uint32_t length) = 0;
    virtual uint16_t get_Revision() = 0;
    virtual HRESULT get_ProductionDate(char out[16]);
    virtual HRESULT get_FwVersion(char out[16]) = 0;
    virtual HRESULT get_HwVersion(char out[16]) = 0;
    virtual HRESULT get_FpgaVersion(char out[16]);
    virtual HRESULT WriteSkip(bool skip);
    virtual HRESULT WriteHeat(uint16_t level);
    virtual HRESULT WriteTecOnOff(bool on);
    virtual HRESULT WriteTecTarget(int16_t tenths);
    virtual HRESULT WriteFan(uint16_t speed);
    virtual HRESULT WriteConversionGain(bool on);
    virtual HRESULT WriteBlackLevel(uint16_t level);
    virtual HRESULT ReadTemperature(int16_t* tenths);
    virtual HRESULT WriteLowNoise(bool on);
    virtual HRESULT IspSetWB(const int32_t gains[3]) = 0;
    virtual HRESULT IspSetBB(const uint16_t offsets[3]) = 0;
    virtual HRESULT IspSetMatrix(const double m[9]) = 0;
    virtual HRESULT IspSetAWBRect(uint16_t a, uint16_t b, uint16_t c, uint16_t d) = 0;
    virtual HRESULT IspSetAERect(uint16_t a, uint16_t b, uint16_t c, uint16_t d) = 0;
    virtual HRESULT IspSetABBRect(uint16_t a, uint16_t b, uint16_t c, uint16_t d) = 0;
    virtual HRESULT IspSetGamma(std::span<const uint16_t> table, uint32_t bitDepth) = 0;
    virtual bool HasIspRegions() = 0;
    virtual HRESULT Pause(bool on) = 0;
    virtual HRESULT DdrFlush() = 0;
    virtual HRESULT DdrRealtime(bool on) = 0;
    virtual uint32_t MaxFrameRate(uint32_t resolutionIndex);
    virtual uint32_t GetPreciseFrameRateMax() { return 0; }
    virtual uint32_t GetPreciseFrameRateMin() { return 1; }
    virtual HRESULT WriteBandwidth(uint16_t percent);
    virtual bool NoIspGamma() { return false; }
    virtual bool HasCameraUsm() { return false; }
    virtual HRESULT WriteUsm(uint16_t amount);
    virtual bool HasDenoise() { return false; }
    virtual HRESULT WriteDenoise(uint16_t level);
    virtual bool SupportsReload() { return false; }
    virtual HRESULT Reload() = 0;
    virtual bool HasIoControl() { return false; }
    virtual bool QueryCapabilityA() { return false; }
    virtual bool HasAutoExpoPercent() { return false; }
    virtual HRESULT WriteAutoExpoPercent(uint16_t percent);
    virtual bool HasAntiShutterEffect() { return false; }
    virtual HRESULT WriteAntiShutterEffect(bool on);
    virtual bool HasExposureDelays() { return false; }
    virtual HRESULT WriteExposurePostDelay(uint32_t us);
    virtual HRESULT WriteExposurePreDelay(uint32_t us);
    virtual HRESULT WriteLinePostDelay(uint32_t us);
    virtual HRESULT WriteLinePreDelay(uint32_t us);
    virtual bool HasDeviceIsp() { return false; }
    virtual HRESULT ReadOption57(int32_t* value);
    virtual HRESULT WriteGlobalResetMode(bool on);
    virtual HRESULT ReadGlobalResetMode(int32_t* value);
    virtual HRESULT ReadSequencerOnOff(bool* on) = 0;
    virtual HRESULT WriteSequencerOnOff(bool on);
    // Resizes both sequencer lists to n - 1 entries (new entries zero).
    virtual HRESULT WriteSequencerNumber(uint16_t n);
    virtual HRESULT WriteSequencerExpoTime(uint32_t index, uint32_t us);
    virtual HRESULT WriteSequencerExpoGain(uint32_t index, uint16_t percent);
    virtual HRESULT ReadHeartbeat(uint16_t* value) = 0;
    virtual HRESULT WriteHeartbeat(uint16_t value) = 0;
    virtual HRESULT ReadHardwareEvent(uint16_t type, bool* on) = 0;
    virtual HRESULT WriteHardwareEvent(uint16_t type, uint16_t enable) = 0;
    virtual HRESULT WriteTestPattern(uint16_t pattern) = 0;
    virtual HRESULT bEnableLevelRange(uint16_t on) = 0;
    virtual void GetLevelRangeExtra(uint64_t* extra) { (void)extra; }
    virtual uint32_t GetLevelRangeAlign() { return 4; }
    // rect null: the requested ROI; low and high null: zero bounds.
    virtual HRESULT bWriteLevelRange(uint16_t mode, const RoiRect* rect, const uint16_t* low,
                                     const uint16_t* high) = 0;
    virtual HRESULT ReadOption76(int32_t* value);
    virtual HRESULT ReadOption77(int32_t* value);
    // The status register, -1 on a failed read, or E_NOTIMPL.
    virtual int32_t ReadStatusRegister() { return HrNotImpl; }
    virtual HRESULT WriteTecVoltageMax(uint16_t value);
    virtual HRESULT WriteLightSource(uint16_t index);
    // The write's result: 192 (bytes written) or a negative HRESULT.
    virtual int32_t WriteName(const char* name) = 0;
    virtual HRESULT ReadName(char name[64]) = 0;
    virtual HRESULT FeedPipe(uint32_t n) = 0;
    // Byte count or a negative HRESULT; `abort` (may be null) ends a waiting read with
    // E_UNEXPECTED, and a read with no data within timeoutMs (kInfiniteWait: no bound) ends with
    // HRESULT_FROM_WIN32(ERROR_SEM_TIMEOUT). One read at a time per device: another waits its turn
    // within the same bounds.
    virtual int32_t ReadPipe(uint32_t pipe, void* data, uint32_t length, Event* abort,
                             uint32_t timeoutMs) = 0;
    virtual int32_t WritePipe(uint32_t pipe, const void* data, uint32_t length) = 0;
    virtual int32_t WriteUart(const uint8_t* data, uint32_t length) = 0;
    virtual int32_t ReadUart(uint8_t* buffer, uint32_t length) = 0;
    virtual HRESULT ST4PlusGuide(uint32_t direction, uint32_t duration) = 0;
    // 1 while a pulse runs, 0 idle, or a negative HRESULT.
    virtual int32_t ST4PlusGuideState() = 0;
    virtual HRESULT WriteFocusPos(int32_t position);
    virtual HRESULT WriteAfZone(uint32_t zone);
    virtual HRESULT ReadFocusPos(int32_t* position);
    virtual HRESULT ReadAfZone(uint32_t* zone);
    virtual HRESULT ReadAfStatus(uint32_t* status);
    virtual HRESULT WriteAfMode(uint32_t mode);
    virtual HRESULT ReadAfMode(uint32_t* mode);
    virtual int32_t PollFocusPos() { return 0; }
    virtual HRESULT ReadDigitalGain(uint16_t* gain);
    virtual HRESULT WriteDigitalGain(uint16_t gain);

    // Fields the camera object and the binding set and read.
    uint8_t pixelFormat = 1;
    uint8_t triggerMode = 0; // 0 video, 1 software, 2 external
    uint8_t triggerFlag = 0;
    uint32_t noPacketTimeout = 0; // milliseconds, 0 unused
    HRESULT hrOpen = HrUnexpected;
    DeviceEventSink eventSink;
    const ModelRecord* model = nullptr;
    Implcfg* settings = nullptr;

    // The ROI rectangles and the new-ROI mark, under the ROI mutex.
    void RequestRoi(const RoiRect& rect);
    bool NewRoiPending();
    RoiRect RequestedRoi();
    RoiRect AppliedRoi();
    RoiRect AlignedRoi();
    void MarkNewRoi();

    // Points at the binding's current resolution index; the device's own until
    // the binding takes it over.
    void BindResolutionIndex(uint8_t* index) { resolutionIndex_ = index ? index : &ownIndex_; }
    uint8_t ResolutionIndex() const { return *resolutionIndex_; }
    void SetResolutionIndex(uint8_t index) { *resolutionIndex_ = index; }

    const std::vector<uint32_t>& SequencerTimes() const { return sequencerTimes_; }
    const std::vector<uint16_t>& SequencerGains() const { return sequencerGains_; }

protected:
    void ClearSequencer();

    std::mutex roiMutex_;
    bool newRoi_ = false;
    RoiRect requestedRoi_;
    RoiRect appliedRoi_;
    RoiRect alignedRoi_;
    std::vector<uint32_t> sequencerTimes_;
    std::vector<uint16_t> sequencerGains_;
    uint8_t ownIndex_ = 0;
    uint8_t* resolutionIndex_ = &ownIndex_;
    uint64_t furtherWords_[2] = {0, 0};
};

} // namespace pelmora
