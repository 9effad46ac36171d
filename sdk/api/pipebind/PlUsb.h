// PlUsb: the pipeline binding of a USB camera model, its values taken from the model's profile.
#pragma once

#include "sdk/api/pipebind/PlBase.h"
#include "sdk/device/models/ModelBase.h"

namespace pelmora {

class PlUsb final : public PlBase {
public:
    PlUsb(UsbCameraModel& model, const ModelRecord* record, Implcfg& settings,
          std::u16string_view presetOwner);

    HRESULT InitDevice() override;
    int GrabOneFrame(FrontBuffer& frame, uint32_t width, uint32_t height, const RoiRect* aligned,
                     Event* stop, uint32_t requestFlags) override;
    HRESULT EnableIsp() override { return model_.EnableIsp(); }
    bool DefectTablesExternal() override { return model_.Profile().noEeprom; }
    void ApplyLightFrequency(uint8_t frequency) override { PL_SetLightFrquency(frequency); }
    void GetModelIntegers(int32_t* a, int32_t* b, int32_t* c) override;
    uint16_t GetMaxHeat() override { return 0; }
    void FillDefaultPreset(PresetRecord& record) override;
    uint32_t GetPackedModelPair() override { return model_.Profile().coolerVoltageRange; }
    uint16_t GetMaxLightSource() override { return 0; }
    void GetColorMatrix(double matrix[9]) override;
    void GetColorBalanceFactors(int32_t factors[3]) override;
    // The focus motor's travel and zone grid for models that have one; zeros for the others.
    HRESULT GetAfParam(PelmoraAfParam* out) override;

    UsbCameraModel& Model() { return model_; }

private:
    UsbCameraModel& model_;
};

// The binding's construction values of a model profile.
PlModelValues ValuesOf(const ModelProfile& profile);

} // namespace pelmora
