// PlGige: the pipeline binding of a GigE camera, its values taken from the camera's description.
#pragma once

#include "sdk/api/pipebind/PlBase.h"
#include "sdk/device/gige/GImpl.h"

#include <string>

namespace pelmora {

class PlGige final : public PlBase {
public:
    PlGige(gige::GImpl& device, const ModelRecord* record, Implcfg& settings,
           std::u16string_view presetOwner);

    HRESULT InitDevice() override;
    // Frames come from the camera's stream thread, never from a read of the binding.
    int GrabOneFrame(FrontBuffer&, uint32_t, uint32_t, const RoiRect*, Event*, uint32_t) override
    {
        return -1;
    }
    // A GigE camera streams on its own, so frames taken before a new setting arrive after it
    // is written; the trailer items say what each frame was taken with.
    void LabelFrame(const FrontBuffer& frame, pel::FrameInfo& info) const override;
    void GetModelIntegers(int32_t* a, int32_t* b, int32_t* c) override;
    uint16_t GetMaxHeat() override;
    void FillDefaultPreset(PresetRecord& record) override;
    uint32_t GetPackedModelPair() override;
    uint16_t GetMaxLightSource() override;
    void GetColorMatrix(double matrix[9]) override;
    void GetColorBalanceFactors(int32_t factors[3]) override;
    const char* GetSerialNumberText() const override { return serial_.c_str(); }
    HRESULT CopySerialNumber(char out[32]) const override;

private:
    gige::GImpl& device_;
    const std::string serial_; // from the description: it outlives the camera's close
};

// The binding's construction values of a GigE camera.
PlModelValues ValuesOf(const gige::GigeCameraValues& values);

} // namespace pelmora
