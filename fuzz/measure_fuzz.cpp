// Fuzz target: shape records and group records as a blob's layer holds them, and the ".unit" file.
#include "fuzz/FuzzFile.h"
#include "measure/layers/GroupRecord.h"
#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/layers/UnitFile.h"
#include "measure/shapes/Shape.h"
#include "measure/shapes/ShapeRecord.h"
#include "measure/shapes/ShapeRecordIo.h"

#include <QString>

#include <filesystem>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the blob version; the rest is a run of records.
    const int32_t version = 1 + data[0] % kCurrentBlobVersion;
    RecordReader r(std::span<const uint8_t>(data + 1, size - 1));
    MeasureController controller(WindowHandle{}, nullptr);
    CLayer* layer = controller.AddLayer();
    std::vector<Shape*> shapes;
    while (r.remaining() > 0) {
        const size_t before = r.position();
        std::unique_ptr<Shape> s = ReadShape(r, version, layer);
        if (!s)
            break;
        if (r.position() <= before)
            __builtin_trap(); // a reader that consumed nothing would loop forever
        shapes.push_back(layer->AddShape(std::move(s)));
    }
    ShapeGroup group;
    ReadGroupRecord(r, version, shapes, nullptr, group);

    const std::u16string path = WriteFuzzInput(data, size);
    LoadUnitTable(QString::fromStdU16String(path));
    return 0;
}
