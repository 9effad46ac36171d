// CUsb: the USB device object: link open and close, vendor requests, frame reads and the
// request-level operations.
#pragma once

#include "sdk/device/Authentication.h"
#include "sdk/device/GrabPlan.h"
#include "sdk/device/ICam.h"
#include "sdk/device/RegisterAccess.h"
#include "sdk/platform/DeviceTransport.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>

namespace pelmora {

constexpr uint32_t kMaxTransfers = 26;
// The settings blob is at most this long, and the serial stamp follows it.
constexpr uint32_t kSettingsBlobLimit = 0x20000;
constexpr uint32_t kSerialStampBytes = 32;
// What a caller of bEEPROMRead provides so that a blob of the greatest length
// still brings its stamp along.
constexpr uint32_t kEepromBlobBufferSize = kSettingsBlobLimit + kSerialStampBytes;

// Results of CUsb::UsbGrabFrame.
namespace Grab {
constexpr int Frame = 1;
constexpr int None = 0;
constexpr int Failure = -1;
constexpr int DeviceLost = -2;
constexpr int NoPacket = -3;
} // namespace Grab

// One frame read in progress, handed to OnGrabPacket for each completed block.
struct GrabContext {
    uint8_t* dest = nullptr;
    uint32_t frameLength = 0;
    uint32_t blockSize = 0;
    BlockPlan plan;
    std::atomic<uint32_t> blocksDone{0};
    uint32_t bytesCopied = 0; // bridge plan only
    uint32_t counts[kMaxReadSlots] = {};
};

// Opens the link a device id names; the library's directory unless a test
// hands its own.
using TransportOpener =
    std::function<std::unique_ptr<DeviceTransport>(std::u16string_view id, HRESULT* hr)>;

class CUsb : public ICam {
public:
    CUsb(uint8_t* resolutionIndex, uint32_t bufferSize, uint8_t framePipe, const ModelRecord* model,
         Implcfg* settings, std::u16string_view id, uint32_t transferCount, bool bridge2630);
    ~CUsb() override;

    // --- Link (open, close, requests, pipes) ---
    HRESULT OpenInternalHandle();
    void CloseInternalHandle();
    HRESULT bOpenUSB(bool init);
    bool HasHandle() const { return link_ != nullptr; }
    uint16_t GetRevision();
    HRESULT VenReq(const VendorRequest& req, void* data, uint32_t length, uint32_t* transferred,
                   bool notifyLoss);
    HRESULT AbortPipe();
    HRESULT ResetPipe();
    HRESULT ResetPort();
    bool IsDeviceLost(uint32_t error);
    int UsbGrabFrame(uint8_t* dest, uint64_t destSize, Event* stopEvent, uint32_t blockSize,
                     uint32_t frameLength, uint32_t timeoutMs);
    void EvtCallback(uint32_t id);
    void Calc2630(GrabContext& ctx);

    // --- ICam operations of the USB classes ---
    bool IsOpen() override;
    HRESULT DeviceReset() override;
    uint32_t bEEPROMRead(std::span<uint8_t> buffer) override;
    uint32_t GetStatistics(DeviceStatistics* out) override;
    HRESULT ApplyRoi(uint32_t width, uint32_t height) override;
    HRESULT bWriteRoi(const RoiRect& rect) override;
    void AlignRoi(RoiRect& out, const RoiRect& in) override;
    HRESULT SetLedState(uint16_t led, uint16_t state, uint16_t period) override;
    int32_t ReadEeprom(uint32_t address, uint8_t* buffer, uint32_t length) override;
    int32_t WriteEeprom(uint32_t address, const uint8_t* data, uint32_t length) override;
    uint16_t get_Revision() override { return revision_; }
    HRESULT get_FwVersion(char out[16]) override;
    HRESULT get_HwVersion(char out[16]) override;
    HRESULT IspSetWB(const int32_t gains[3]) override;
    HRESULT IspSetBB(const uint16_t offsets[3]) override;
    HRESULT IspSetMatrix(const double m[9]) override;
    HRESULT IspSetAWBRect(uint16_t a, uint16_t b, uint16_t c, uint16_t d) override;
    HRESULT IspSetAERect(uint16_t a, uint16_t b, uint16_t c, uint16_t d) override;
    HRESULT IspSetABBRect(uint16_t a, uint16_t b, uint16_t c, uint16_t d) override;
    HRESULT IspSetGamma(std::span<const uint16_t> table, uint32_t bitDepth) override;
    bool HasIspRegions() override { return ispVersion_ > 55; }
    HRESULT Pause(bool on) override;
    HRESULT DdrFlush() override;
    HRESULT DdrRealtime(bool on) override;
    HRESULT Reload() override;
    HRESULT ReadSequencerOnOff(bool* on) override;
    HRESULT WriteSequencerNumber(uint16_t n) override;
    HRESULT ReadHeartbeat(uint16_t* value) override;
    HRESULT WriteHeartbeat(uint16_t value) override;
    HRESULT ReadHardwareEvent(uint16_t type, bool* on) override;
    HRESULT WriteHardwareEvent(uint16_t type, uint16_t enable) override;
    HRESULT WriteTestPattern(uint16_t pattern) override;
    HRESULT bEnableLevelRange(uint16_t on) override;
    HRESULT bWriteLevelRange(uint16_t mode, const RoiRect* rect, const uint16_t* low,
                             const uint16_t* high) override;
    int32_t WriteName(const char* name) override;
    HRESULT ReadName(char name[64]) override;
    HRESULT FeedPipe(uint32_t n) override;
    int32_t ReadPipe(uint32_t pipe, void* data, uint32_t length, Event* abort,
                     uint32_t timeoutMs) override;
    int32_t WritePipe(uint32_t pipe, const void* data, uint32_t length) override;
    int32_t WriteUart(const uint8_t* data, uint32_t length) override;
    int32_t ReadUart(uint8_t* buffer, uint32_t length) override;
    HRESULT ST4PlusGuide(uint32_t direction, uint32_t duration) override;
    int32_t ST4PlusGuideState() override;

    // --- Operations the USB classes add ---
    virtual void CloseUSB();
    virtual HRESULT bLegacyInit(uint8_t type);
    virtual void EmptyHook() {}
    virtual uint8_t GetDeviceByte() { return deviceByte_; }
    virtual HRESULT ReadCameraRevision(uint16_t* revision);
    virtual bool OnGrabPacket(GrabContext& ctx, uint32_t slot);
    virtual uint8_t GetEepromWriteRequest() { return 0xEE; }
    virtual uint8_t GetEepromReadRequest() { return 0xEF; }
    virtual HRESULT bLegacyFini();
    virtual HRESULT bSelfCheck();
    virtual HRESULT Authenticate();
    virtual HRESULT SendChallenge(uint8_t request, const Challenge& challenge);
    virtual HRESULT WriteRoiWindow(const RoiRect& rect);
    virtual void GetLevelRangeDefaults(uint16_t registers[17]);

    // Reads the camera ISP's version byte (request 0x10) into ispVersion.
    HRESULT ReadIspVersion();
    uint8_t IspVersion() const { return ispVersion_; }
    uint16_t ProductId() const { return pid_; }
    uint16_t VendorId() const { return vid_; }
    uint16_t SessionWord() const { return sessionWord_; }
    const std::u16string& DevicePath() const { return devicePath_; }
    uint32_t BufferSize() const { return bufferSize_; }
    uint32_t TransferCount() const { return transferCount_; }
    bool Bridge2630() const { return bridge2630_; }
    uint32_t Packets() const { return packets_; }
    uint32_t Retries() const { return retries_; }
    uint32_t BadPackets() const { return badPackets_; }
    int32_t ResetBudget() const { return resetBudget_; }
    // The register routines, keyed by this open's session word.
    RegisterAccess& Registers() { return regs_; }
    // The channel every request of this device goes through (for the update
    // and JTAG sequences written over a transport).
    DeviceTransport& Channel() { return channel_; }
    // A pause between requests (the link's, so that fakes can record it).
    void Sleep(uint32_t milliseconds);
    // Pause between frame reads, from the library's tuning (all ones: none).
    void SetSlowGrab(uint32_t milliseconds) { slowGrab_ = milliseconds; }
    void SetTransportOpener(TransportOpener opener) { opener_ = std::move(opener); }

protected:
    // The frame size the bridge was last told to read (0 x 0 before the first), so that a region
    // cleared while streaming is written back even though it matches the resolution.
    uint32_t bridgeWidth_ = 0;
    uint32_t bridgeHeight_ = 0;
    // Sends one request in the form the device's revision takes for writes.
    HRESULT Command(uint8_t request, uint16_t value, uint16_t index);
    uint16_t RandomWord() { return static_cast<uint16_t>(random_()); }
    bool Usb3() const;
    std::mt19937& Random() { return random_; }
    // The bytes a slot's last read brought: its own buffer, or the caller's frame when the block
    // was read straight into its place there.
    const uint8_t* SlotData(uint32_t slot) const { return landing_[slot]; }

    uint8_t ispVersion_ = 0;
    uint8_t deviceByte_ = 0;

private:
    // Every request of the device: VenReq with its logging, time-out mapping and loss notice.
    class RequestChannel final : public DeviceTransport {
    public:
        explicit RequestChannel(CUsb& owner) : owner_(owner) {}
        HRESULT VenReq(const VendorRequest& req, void* data, uint32_t length, uint32_t* transferred,
                       bool notifyLoss) override
        {
            return owner_.VenReq(req, data, length, transferred, notifyLoss);
        }
        int32_t ReadPipe(uint32_t pipe, void* data, uint32_t length) override
        {
            return owner_.ReadPipe(pipe, data, length, nullptr, kInfiniteWait);
        }
        int32_t WritePipe(uint32_t pipe, const void* data, uint32_t length) override
        {
            return owner_.WritePipe(pipe, data, length);
        }
        void Pause(uint32_t milliseconds) override { owner_.Sleep(milliseconds); }
        uint16_t Revision() const override { return owner_.revision_; }

    private:
        CUsb& owner_;
    };

    struct AlignedFree {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    using SlotBuffer = std::unique_ptr<uint8_t, AlignedFree>;

    // The frame read's give-up path, error path and drain (step numbers of the read).
    int GiveUp(Event* stop, uint32_t waitMs);
    int OnReadError(uint32_t error, int line, Event* stop, uint32_t waitMs);
    int Drain(int result);
    // Where the read of block `block` (0-based, of this try) lands.
    uint8_t* ReadTarget(const GrabContext& ctx, uint32_t slot, uint32_t block, uint64_t destSize,
                        bool direct) const;
    bool LandsInFrame(uint32_t slot) const { return landing_[slot] != buffers_[slot].get(); }
    void ReapFinished();
    int32_t DataRequest(uint8_t request, bool in, uint16_t value, uint16_t index, void* data,
                        uint32_t length, bool notifyLoss);
    HRESULT VersionText(uint8_t request, char out[16]);

    uint32_t bufferSize_;
    uint32_t transferCount_;
    uint8_t framePipe_;
    bool bridge2630_;
    std::atomic<bool> deviceLost_{false};
    std::u16string devicePath_;
    uint16_t sessionWord_ = 0;
    uint16_t vid_ = 0;
    uint16_t pid_ = 0;
    uint16_t revision_ = 0;
    uint32_t retries_ = 0;
    uint32_t packets_ = 0;
    uint32_t badPackets_ = 0;
    int32_t resetBudget_;
    uint32_t slowGrab_ = 0xFFFFFFFF;

    std::unique_ptr<DeviceTransport> link_;
    TransportOpener opener_;
    RequestChannel channel_{*this};
    RegisterAccess regs_{channel_};
    std::mt19937 random_;

    SlotBuffer buffers_[kMaxReadSlots];
    uint8_t* landing_[kMaxReadSlots] = {};
    Event slotEvents_[kMaxReadSlots];
    bool busy_[kMaxReadSlots] = {};
    Event pipeEvent_;
    Event neverSet_;
    // The one pipe read of the device at a time (its slot and its event).
    std::timed_mutex pipeMutex_;
    GrabContext grab_;
};

} // namespace pelmora
