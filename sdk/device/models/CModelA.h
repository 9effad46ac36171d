// CModelA: the device class of model A (Sony-type sensor written register by register).
#pragma once

#include "sdk/device/models/ModelBase.h"

namespace pelmora {

class CModelA : public ModelBase<CSonyCmos> {
public:
    CModelA(const ModelRecord* model, std::u16string_view id, Implcfg* settings);

    HRESULT WriteExposure(uint32_t us) override;
    HRESULT WriteGain(uint16_t percent) override;
    HRESULT WriteSpeed(uint16_t level) override;
    HRESULT SetPixelDepth(bool deep) override;
    HRESULT ReadCameraRevision(uint16_t* revision) override;

    HRESULT InitDevice() override;
    HRESULT StartCamera(uint8_t resolutionIndex) override;
    HRESULT StopCamera() override;
    HRESULT SetStillMode(uint8_t resolutionIndex, bool still) override;
    int GrabOneFrame(uint8_t* dest, uint64_t destSize, Event* stop, uint32_t requestFlags,
                     GrabbedFrame* frame) override;
    GrabbedFrame CurrentFrame() override;

    // Sensor reset and the whole start-up for the current mode.
    HRESULT ResetHW();

    static const TrailerLayout kTrailer;

private:
    HRESULT ReadoutSetup();
    // The Sony I2C read of one sensor register (request 0x27): both reply bytes.
    HRESULT ReadSonyI2C(uint16_t reg, uint8_t reply[2]);
};

} // namespace pelmora
