// CModelB, CModelC: the device classes of models B and C (Sony-type sensors reached through relay
// registers).
#pragma once

#include "sdk/device/models/ModelBase.h"

namespace pelmora {

// Declares two camera classes that offer the same set of overrides on a common base but reach
// their sensors differently. CModelB passes a sensor register straight to an 8-bit register write,
// while CModelC packs register and value into one camera register write. In both, WriteSpeed
// stores the line length that WriteExposure later converts with, so the order of these calls
// matters. CModelC also lets the FPGA version choose trailer, mode values and start-up steps.
class CModelB : public ModelBase<CSonyCmos> {
public:
    CModelB(const ModelRecord* model, std::u16string_view id, Implcfg* settings);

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

    static const TrailerLayout kTrailer;

private:
    HRESULT Relay(uint16_t reg, uint16_t value) { return Registers().WriteReg8(reg, value); }
    // Sends pairs in order until one fails; register 0xFFFF means sleep for the value.
    HRESULT RelayTable(std::span<const RegisterPair> pairs);
    HRESULT ModePart();
    HRESULT StreamOn();
};

// InitDevice has to run before the frame methods, because the trailer size follows from the FPGA
// version it reads.
class CModelC : public ModelBase<CSonyCmos> {
public:
    CModelC(const ModelRecord* model, std::u16string_view id, Implcfg* settings);

    HRESULT WriteExposure(uint32_t us) override;
    HRESULT WriteGain(uint16_t percent) override;
    HRESULT WriteSpeed(uint16_t level) override;
    HRESULT SetPixelDepth(bool deep) override;
    bool HasCameraUsm() override;
    HRESULT WriteUsm(uint16_t amount) override;
    HRESULT ReadCameraRevision(uint16_t* revision) override;

    HRESULT InitDevice() override;
    HRESULT StartCamera(uint8_t resolutionIndex) override;
    HRESULT StopCamera() override;
    HRESULT SetStillMode(uint8_t resolutionIndex, bool still) override;
    int GrabOneFrame(uint8_t* dest, uint64_t destSize, Event* stop, uint32_t requestFlags,
                     GrabbedFrame* frame) override;
    GrabbedFrame CurrentFrame() override;

    // The trailer of an FPGA version: 60 stamped bytes for 513..4095, else 52 plain.
    static TrailerLayout TrailerFor(int32_t fpga);

private:
    // A sensor register through the camera's relay: register 0x1000 | (r >> 8),
    // value (r & 0xFF) << 8 | v.
    HRESULT Relay(uint16_t reg, uint8_t value);
    // Loads the register table of the current mode, then the values that depend on the FPGA
    // version.
    HRESULT ModeTable();
    // Both bounds are inclusive.
    bool FpgaIn(int32_t low, int32_t high) const { return fpga_ >= low && fpga_ <= high; }
};

} // namespace pelmora
