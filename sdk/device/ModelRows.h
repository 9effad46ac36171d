// ModelRows: the USB camera rows registered into the model table.
#pragma once

namespace pelmora {

class ModelTable;

// Registers every camera model and its USB 2 twin, in table order.
void RegisterCameraRows(ModelTable& table);

} // namespace pelmora
