// CModelG: the device class of model G (Sony-type sensor, ROI, trigger, cooler, fan, frame memory,
// ISP).
#pragma once

#include "sdk/device/models/ModelBase.h"

namespace pelmora {

// Supplies the register writes and the frame read of one USB camera model on top of ModelBase,
// which holds the last written exposure, gain, speed and depth. Callers reach it through two
// interfaces: the ICam overrides change settings, and the UsbCameraModel calls open, start, stop
// and grab. The values it adds per object are the width and height of the window.
class CModelG : public ModelBase<CSonyCmos> {
public:
    CModelG(const ModelRecord* model, std::u16string_view id, Implcfg* settings);

    HRESULT WriteExposure(uint32_t us) override;
    HRESULT WriteGain(uint16_t percent) override;
    HRESULT WriteSpeed(uint16_t level) override;
    HRESULT StartStream() override;
    HRESULT SetPixelDepth(bool deep) override;
    HRESULT RestartTrigger() override;
    HRESULT WriteTrigger(uint16_t count) override;
    void AlignRoi(RoiRect& out, const RoiRect& in) override;
    HRESULT WriteTecOnOff(bool on) override;
    HRESULT WriteTecTarget(int16_t tenths) override;
    HRESULT WriteFan(uint16_t speed) override;
    HRESULT WriteConversionGain(bool on) override;
    HRESULT ReadTemperature(int16_t* tenths) override;
    HRESULT DdrRealtime(bool on) override;
    bool SupportsReload() override { return true; }
    int32_t ReadStatusRegister() override;
    HRESULT ReadCameraRevision(uint16_t* revision) override;
    HRESULT WriteRoiWindow(const RoiRect& rect) override;

    HRESULT InitDevice() override;
    HRESULT StartCamera(uint8_t resolutionIndex) override;
    HRESULT StopCamera() override;
    HRESULT SetStillMode(uint8_t resolutionIndex, bool still) override;
    int GrabOneFrame(uint8_t* dest, uint64_t destSize, Event* stop, uint32_t requestFlags,
                     GrabbedFrame* frame) override;
    GrabbedFrame CurrentFrame() override;

    static const TrailerLayout kTrailer;

private:
    HRESULT WriteTransferGeometry();
    HRESULT WriteModeTable();
    HRESULT SelectPageG(uint8_t page) { return SelectPage(page, 0x4700); }

    // Starts at the full 3840 x 2160 frame, the same size GAlignRoi returns for an empty rectangle
    // outside mode 1.
    uint32_t windowWidth_ = 3840;
    uint32_t windowHeight_ = 2160;
};

} // namespace pelmora
