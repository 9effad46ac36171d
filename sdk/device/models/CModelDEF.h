// CModelD, CModelE, CModelF: the device classes of the CMOS models with 16-bit registers (E behind
// the 2630 bridge).
#pragma once

#include "sdk/device/models/ModelBase.h"

namespace pelmora {

// Model D without a bridge: bin or skip, speed and mode together decide the exposure line count,
// so the setters depend on each other's stored values.
class CModelD : public ModelBase<CCmos> {
public:
    CModelD(const ModelRecord* model, std::u16string_view id, Implcfg* settings);

    HRESULT WriteExposure(uint32_t us) override;
    HRESULT WriteGain(uint16_t percent) override;
    HRESULT WriteSpeed(uint16_t level) override;
    HRESULT WriteSkip(bool skip) override;

    HRESULT InitDevice() override;
    HRESULT StartCamera(uint8_t resolutionIndex) override;
    HRESULT StopCamera() override;
    HRESULT SetStillMode(uint8_t resolutionIndex, bool still) override;
    int GrabOneFrame(uint8_t* dest, uint64_t destSize, Event* stop, uint32_t requestFlags,
                     GrabbedFrame* frame) override;
    GrabbedFrame CurrentFrame() override;

private:
    HRESULT ModeSetup();
    // Frames of devices above USB revision 2 carry one more byte.
    bool extraByte_ = false;
};

// Model E keeps the size of the last programmed window, and a region or still change goes through
// a full readout rebuild instead of a few register writes.
class CModelE : public ModelBase<C2630> {
public:
    CModelE(const ModelRecord* model, std::u16string_view id, Implcfg* settings);

    HRESULT WriteExposure(uint32_t us) override;
    HRESULT WriteGain(uint16_t percent) override;
    HRESULT WriteSpeed(uint16_t level) override;
    HRESULT WriteSkip(bool skip) override;
    void AlignRoi(RoiRect& out, const RoiRect& in) override;
    HRESULT WriteRoiWindow(const RoiRect& rect) override;

    HRESULT InitDevice() override;
    HRESULT StartCamera(uint8_t resolutionIndex) override;
    HRESULT StopCamera() override;
    HRESULT SetStillMode(uint8_t resolutionIndex, bool still) override;
    int GrabOneFrame(uint8_t* dest, uint64_t destSize, Event* stop, uint32_t requestFlags,
                     GrabbedFrame* frame) override;
    GrabbedFrame CurrentFrame() override;

private:
    // Takes the window in output pixels of the current mode and scales it to sensor coordinates
    // itself.
    HRESULT WindowSetup(uint32_t width, uint32_t height, uint32_t x, uint32_t y);
    // Bridge table, ready poll, PLL and sensor tables: the part of a start that
    // rebuilds the readout.
    HRESULT Reprogram(uint32_t width, uint32_t height, uint32_t x, uint32_t y);
    // Full frame of the current mode, which is the limit for regions.
    const ModelResolutionEntry& Full() const;

    // Line length of the current window before the speed level is applied. 0 means not computed
    // yet, and WriteSpeed then derives it from the full width.
    uint32_t modeLineLength_ = 0;
    // Size of the last window written without error; frames are read and reported with it.
    uint32_t frameWidth_ = 2592;
    uint32_t frameHeight_ = 1944;
};

// Model F serves two FPGA generations with different register sets, chosen in each method through
// NewFpga().
class CModelF : public ModelBase<CCmos> {
public:
    CModelF(const ModelRecord* model, std::u16string_view id, Implcfg* settings);

    HRESULT WriteExposure(uint32_t us) override;
    HRESULT WriteGain(uint16_t percent) override;
    HRESULT WriteSpeed(uint16_t level) override;
    HRESULT WriteSkip(bool skip) override;
    HRESULT ReadTemperature(int16_t* tenths) override;
    HRESULT ReadCameraRevision(uint16_t* revision) override;

    HRESULT InitDevice() override;
    HRESULT StartCamera(uint8_t resolutionIndex) override;
    HRESULT StopCamera() override;
    HRESULT SetStillMode(uint8_t resolutionIndex, bool still) override;
    int GrabOneFrame(uint8_t* dest, uint64_t destSize, Event* stop, uint32_t requestFlags,
                     GrabbedFrame* frame) override;
    GrabbedFrame CurrentFrame() override;

    // Valid after a start sequence has read it from the sensor.
    bool HalfRate() const { return halfRate_; }

private:
    // Depends on the FPGA version that InitDevice reads, so the answer is meaningful only after
    // that.
    bool NewFpga() const;
    HRESULT PllSetup();
    HRESULT ModeSetup();
    // Shared by StartCamera and SetStillMode: ready poll, PLL, tables, mode and streaming, without
    // the speed, exposure and gain that the callers restore.
    HRESULT StartSequence();
    const ModelResolutionEntry& Resolution() const;

    // Feeds the PLL divider, the line length and the pixel clock, so it must be refreshed before
    // those are computed.
    bool halfRate_ = false;
};

} // namespace pelmora
