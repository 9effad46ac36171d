// ModelRows: the seven camera models, each as a USB 3 row followed by its "(USB2.0)" twin.
#include "sdk/device/ModelRows.h"

#include "sdk/device/ModelTable.h"

namespace pelmora {

namespace {

struct CameraModel {
    const char16_t* name;
    const char16_t* twinName;
    const char* modelId;
    uint16_t ids[3];
    uint16_t twinIds[3];
    uint64_t flags;
    uint32_t maxSpeed;
    uint32_t resolutionCount; // preview and still counts alike
    ModelResolution resolutions[3];
    float pixelSize;
    uint32_t maxFanSpeed;
};

// Camera objects are created by the factories of the model classes; rows carry
// none until those classes exist.
constexpr CameraModel kCameraModels[] = {
    {u"Zeplo-A",
     u"Zeplo-A(USB2.0)",
     "MODELA",
     {0x4000, 0, 0},
     {0x4001, 0, 0},
     0x81004041,
     2,
     2,
     {{3072, 2048}, {1536, 1024}},
     2.4f,
     0},
    {u"Zeplo-B",
     u"Zeplo-B(USB2.0)",
     "MODELB",
     {0x4002, 0, 0},
     {0x4003, 0, 0},
     0x81002041,
     2,
     2,
     {{4000, 3000}, {2048, 1080}},
     1.85f,
     0},
    {u"Zeplo-C",
     u"Zeplo-C(USB2.0)",
     "MODELC",
     {0x1122, 0, 0},
     {0x1123, 0, 0},
     0x42081842041, // autofocus: positions, modes, and focus events on its event pipe
     2,
     3,
     {{5440, 3648}, {2736, 1824}, {1824, 1216}},
     2.4f,
     0},
    {u"Zeplo-D",
     u"Zeplo-D(USB2.0)",
     "MODELD",
     {0x3510, 0, 0x3511},
     {0x4510, 0, 0x4511},
     0x81000061,
     6,
     3,
     {{2560, 1922}, {1280, 960}, {640, 480}},
     2.2f,
     0},
    // Shares its display name, and so its settings entry, with the model above.
    {u"Zeplo-D",
     u"Zeplo-D(USB2.0)",
     "MODELE",
     {0x1399, 0, 0},
     {0x139A, 0, 0},
     0x81000069,
     2,
     3,
     {{2592, 1944}, {1296, 972}, {648, 486}},
     2.2f,
     0},
    {u"Zeplo-F",
     u"Zeplo-F(USB2.0)",
     "MODELF",
     {0x3018, 0, 0},
     {0x4018, 0, 0},
     0x2081000461, // a focus motor without modes
     3,
     3,
     {{4912, 3684}, {2456, 1842}, {1228, 922}},
     1.25f,
     0},
    {u"Zeplo-G",
     u"Zeplo-G(USB2.0)",
     "MODELG",
     {0x12F6, 0, 0},
     {0x12F7, 0, 0},
     0x872F24C9,
     4,
     2,
     {{3840, 2160}, {1920, 1080}},
     2.9f,
     1},
};

ModelRowValues ValuesOf(const CameraModel& m, bool twin) {
    ModelRowValues s{};
    s.name = twin ? m.twinName : m.name;
    s.flags = m.flags;
    for (int i = 0; i < 3; ++i)
        s.productIds[i] = twin ? m.twinIds[i] : m.ids[i];
    s.modelId = m.modelId;
    s.factory = nullptr;
    s.maxSpeed = m.maxSpeed;
    s.previewCount = m.resolutionCount;
    s.stillCount = m.resolutionCount;
    s.maxFanSpeed = m.maxFanSpeed;
    s.ioCount = 0;
    s.pixelSizeX = m.pixelSize;
    s.pixelSizeY = m.pixelSize;
    for (uint32_t i = 0; i < m.resolutionCount; ++i)
        s.resolutions[i] = m.resolutions[i];
    return s;
}

} // namespace

void RegisterCameraRows(ModelTable& table) {
    for (const CameraModel& m : kCameraModels) {
        table.Register(ValuesOf(m, false), false);
        table.Register(ValuesOf(m, true), true);
    }
}

} // namespace pelmora
