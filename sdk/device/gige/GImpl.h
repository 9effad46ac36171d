// GImpl: the GigE device class: every device operation as a command, a look-up in the camera's
// description or a notified value; the stream's frames into front buffers.
#pragma once

#include "sdk/device/CIo.h"
#include "sdk/device/ICam.h"
#include "sdk/device/gige/GCam.h"
#include "sdk/device/gige/GEng.h"
#include "sdk/device/gige/GigeCameraValues.h"
#include "sdk/device/gige/GigeFrameBuffer.h"

#include <array>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace pelmora::gige {

class GImpl : public ICam, public CIo {
public:
    // `camera` is the engine's camera (gige_find); `settings` may be null.
    GImpl(std::shared_ptr<GCam> camera, Implcfg* settings);
    ~GImpl() override;

    // --- The camera object's transport operations ---
    using ICam::Open;
    // Keeps the camera object's front-buffer provider, frame-done notice and, when it has one,
    // the return of unused buffers.
    HRESULT Open(FrontBufferProvider provider, FrameDoneNotice notice,
                 FrontBufferReturn giveBack = {});
    // Sends the open request and starts the stream at that resolution
    // (E_UNEXPECTED without a camera, E_ACCESSDENIED when already started,
    // RPC_E_TIMEOUT when the camera does not answer).
    HRESULT StartCamera(uint8_t resolutionIndex);
    void StopCamera();
    // Frames in assembly are given up and their front buffers go back (within one wait of the
    // stream thread); for a camera object that is closing its supply of buffers.
    void DropFramesInAssembly();
    // GigE cameras have no separate still path.
    void SetStillMode() {}

    // --- What the pipeline binding asks of the device ---
    const GigeCameraValues& Values() const { return values_; }
    GigePresetDefaults PresetDefaults();
    std::string GetSerialNumberText();
    HRESULT CopySerialNumber(char* out, size_t size);
    std::array<uint32_t, 3> GetModelIntegers();
    uint32_t GetMaxHeat();
    uint32_t GetMaxLightSource();
    uint32_t GetPackedModelPair();
    HRESULT GetColorMatrix(double out[9]);
    HRESULT GetColorBalanceFactors(int32_t out[3]);
    // Received, lost, frames, discarded and acknowledgements of the stream;
    // zeros without a camera or stream.
    HRESULT GetTransportStatistics(GigeStreamStatistics* out);
    // Command 16 with the value, then command 17 with the precise frame rate.
    HRESULT WriteBandwidthAndRate(uint16_t value, uint32_t preciseFrameRate);

    // --- Stream and channel callbacks ---
    void EvtCallback(uint32_t event, uint32_t value);
    // `lent`: the front buffer the frame was received into (null: ask the provider for one).
    void onframe(uint32_t fno, std::span<GigePacket* const> packets, GigeFrameBuffer* lent);
    bool LendFrontBuffer(GigeFrameBuffer& buffer);
    void ReturnFrontBuffer(GigeFrameBuffer& buffer);

    // --- ICam ---
    bool IsOpen() override { return true; }
    void Close() override;
    HRESULT DeviceReset() override;
    HRESULT WriteExposure(uint32_t microseconds) override;
    HRESULT WriteGain(uint16_t percent) override;
    HRESULT WriteExposureGain(uint32_t microseconds, uint16_t percent) override;
    HRESULT WriteSpeed(uint16_t level) override;
    uint32_t bEEPROMRead(std::span<uint8_t>) override { return 0; }
    uint32_t GetStatistics(DeviceStatistics* out) override;
    HRESULT RestartTrigger() override;
    HRESULT WriteTrigger(uint16_t count) override;
    HRESULT ApplyRoi(uint32_t width, uint32_t height) override;
    HRESULT bWriteRoi(const RoiRect& rect) override;
    void AlignRoi(RoiRect& out, const RoiRect& in) override;
    HRESULT SetLedState(uint16_t led, uint16_t state, uint16_t period) override;
    int32_t ReadEeprom(uint32_t, uint8_t*, uint32_t) override { return 0; }
    int32_t WriteEeprom(uint32_t, const uint8_t*, uint32_t) override { return 0; }
    uint16_t get_Revision() override;
    HRESULT get_ProductionDate(char out[16]) override;
    HRESULT get_FwVersion(char out[16]) override;
    HRESULT get_HwVersion(char out[16]) override;
    HRESULT get_FpgaVersion(char out[16]) override;
    HRESULT WriteSkip(bool skip) override;
    HRESULT WriteHeat(uint16_t level) override;
    HRESULT WriteTecOnOff(bool on) override;
    HRESULT WriteTecTarget(int16_t tenths) override;
    HRESULT WriteFan(uint16_t speed) override;
    HRESULT WriteConversionGain(bool on) override;
    HRESULT WriteBlackLevel(uint16_t level) override;
    HRESULT ReadTemperature(int16_t* tenths) override;
    HRESULT WriteLowNoise(bool on) override;
    HRESULT IspSetWB(const int32_t gains[3]) override;
    HRESULT IspSetBB(const uint16_t offsets[3]) override;
    HRESULT IspSetMatrix(const double m[9]) override;
    HRESULT IspSetAWBRect(uint16_t a, uint16_t b, uint16_t c, uint16_t d) override;
    HRESULT IspSetAERect(uint16_t a, uint16_t b, uint16_t c, uint16_t d) override;
    HRESULT IspSetABBRect(uint16_t a, uint16_t b, uint16_t c, uint16_t d) override;
    HRESULT IspSetGamma(std::span<const uint16_t>, uint32_t) override { return HrOk; }
    bool HasIspRegions() override;
    HRESULT Pause(bool on) override;
    HRESULT DdrFlush() override;
    HRESULT DdrRealtime(bool on) override;
    uint32_t MaxFrameRate(uint32_t resolutionIndex) override;
    HRESULT WriteBandwidth(uint16_t percent) override;
    bool NoIspGamma() override;
    bool HasCameraUsm() override;
    HRESULT WriteUsm(uint16_t amount) override;
    bool HasDenoise() override;
    HRESULT WriteDenoise(uint16_t level) override;
    HRESULT Reload() override { return HrNotImpl; }
    bool HasIoControl() override;
    bool QueryCapabilityA() override;
    bool HasAutoExpoPercent() override;
    HRESULT WriteAutoExpoPercent(uint16_t percent) override;
    bool HasAntiShutterEffect() override;
    HRESULT WriteAntiShutterEffect(bool on) override;
    bool HasExposureDelays() override;
    HRESULT WriteExposurePostDelay(uint32_t us) override;
    HRESULT WriteExposurePreDelay(uint32_t us) override;
    HRESULT WriteLinePostDelay(uint32_t us) override;
    HRESULT WriteLinePreDelay(uint32_t us) override;
    bool HasDeviceIsp() override;
    HRESULT ReadOption57(int32_t* value) override;
    HRESULT WriteGlobalResetMode(bool on) override;
    HRESULT ReadGlobalResetMode(int32_t* value) override;
    HRESULT ReadSequencerOnOff(bool* on) override;
    HRESULT WriteSequencerOnOff(bool on) override;
    HRESULT WriteSequencerNumber(uint16_t n) override;
    HRESULT WriteSequencerExpoTime(uint32_t index, uint32_t us) override;
    HRESULT WriteSequencerExpoGain(uint32_t index, uint16_t percent) override;
    HRESULT ReadHeartbeat(uint16_t*) override { return HrNotImpl; }
    HRESULT WriteHeartbeat(uint16_t) override { return HrNotImpl; }
    HRESULT ReadHardwareEvent(uint16_t, bool*) override { return HrOk; }
    HRESULT WriteHardwareEvent(uint16_t type, uint16_t enable) override;
    HRESULT WriteTestPattern(uint16_t pattern) override;
    HRESULT bEnableLevelRange(uint16_t) override { return HrOk; }
    HRESULT bWriteLevelRange(uint16_t, const RoiRect*, const uint16_t*, const uint16_t*) override
    {
        return HrOk;
    }
    HRESULT ReadOption76(int32_t* value) override;
    HRESULT ReadOption77(int32_t* value) override;
    int32_t ReadStatusRegister() override;
    HRESULT WriteTecVoltageMax(uint16_t value) override;
    HRESULT WriteLightSource(uint16_t index) override;
    int32_t WriteName(const char* name) override;
    HRESULT ReadName(char name[64]) override;
    HRESULT FeedPipe(uint32_t) override { return HrNotImpl; }
    int32_t ReadPipe(uint32_t, void*, uint32_t, Event*, uint32_t) override { return HrNotImpl; }
    int32_t WritePipe(uint32_t, const void*, uint32_t) override { return HrNotImpl; }
    int32_t WriteUart(const uint8_t* data, uint32_t length) override;
    int32_t ReadUart(uint8_t* buffer, uint32_t length) override;
    HRESULT ST4PlusGuide(uint32_t, uint32_t) override { return HrNotImpl; }
    int32_t ST4PlusGuideState() override { return 0; }

    // --- CIo ---
    HRESULT IoControl(uint32_t line, uint32_t type, int32_t value, int32_t* out) override;
    HRESULT IoControl14(uint8_t value) override;
    int32_t UartWrite(const uint8_t* bytes, uint16_t length) override;
    int32_t UartRead(uint8_t* buffer, uint16_t length) override;
    bool HasIoFeature() override;

private:
    std::shared_ptr<GCam> Cam();
    // Command `id` with a value, after checking the capability of `gate` (0: none).
    HRESULT Command(uint32_t gate, uint32_t id, uint32_t value);
    HRESULT Block(uint32_t gate, uint32_t id, const BlockPayload& payload);
    HRESULT Notified(uint32_t gate, uint32_t id, int32_t* out);
    bool Has(uint32_t capability);
    bool Feature(uint32_t bit);
    HRESULT CopyText(const std::string GCamInfo::*field, char out[16]);

    std::mutex mutex_; // the camera reference and the frame callables
    std::shared_ptr<GCam> camera_;
    const GigeCameraValues values_;
    FrontBufferProvider provider_;
    FrameDoneNotice notice_;
    FrontBufferReturn giveBack_;
};

} // namespace pelmora::gige
