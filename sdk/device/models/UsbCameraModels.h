// UsbCameraModels: making the device class of a USB camera model from its model record.
#pragma once

#include "sdk/device/models/ModelBase.h"

#include <memory>
#include <string_view>

namespace pelmora {

// The device class of the model whose table row holds `model` (models A to
// G), on the device the id names; null for a record no camera row holds.
std::unique_ptr<UsbCameraModel> MakeUsbCameraModel(const ModelRecord* model, std::u16string_view id,
                                                   Implcfg* settings);

} // namespace pelmora
