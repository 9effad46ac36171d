// UsbCameraModels: the model letter of a table row chooses the device class.
#include "sdk/device/models/UsbCameraModels.h"

#include "sdk/device/ModelTable.h"
#include "sdk/device/models/CModelA.h"
#include "sdk/device/models/CModelBC.h"
#include "sdk/device/models/CModelDEF.h"
#include "sdk/device/models/CModelG.h"

#include <cstring>

namespace pelmora {

// Turns a model record into its device object: the record is looked up in the model table, the
// sixth character of that row's modelId picks the class, and the caller owns the new object or
// gets null when nothing fits.
std::unique_ptr<UsbCameraModel> MakeUsbCameraModel(const ModelRecord* model, std::u16string_view id,
                                                   Implcfg* settings)
{
    const ModelTable& table = Models();
    const char* modelId = nullptr;
    for (int i = 0; i < table.UsedRows(); ++i) {
        // Rows are matched by the record's address, not its contents, so a copy of a record finds
        // no row. The first matching row decides.
        if (table.Row(i).model == model) {
            modelId = table.Row(i).modelId;
            break;
        }
    }
    if (modelId == nullptr || std::strncmp(modelId, "MODEL", 5) != 0 || modelId[6] != '\0')
        return nullptr;
    switch (modelId[5]) {
    case 'A':
        return std::make_unique<CModelA>(model, id, settings);
    case 'B':
        return std::make_unique<CModelB>(model, id, settings);
    case 'C':
        return std::make_unique<CModelC>(model, id, settings);
    case 'D':
        return std::make_unique<CModelD>(model, id, settings);
    case 'E':
        return std::make_unique<CModelE>(model, id, settings);
    case 'F':
        return std::make_unique<CModelF>(model, id, settings);
    case 'G':
        return std::make_unique<CModelG>(model, id, settings);
    // A name of the right form with another letter, such as MODELH, gives null too.
    default:
        return nullptr;
    }
}

} // namespace pelmora
