// The save options a save starts from when nobody chose them.
#include "imagesave/SaveOptionDefaults.h"

#include "image/ImageServices.h"

#include <algorithm>

// Builds the starting options from fixed values overlaid with the running edition's clamped
// profile settings, and copies them into a record only while its saveOption3 is 0. The set carries
// 1 there, so a second fill changes nothing.
std::array<int32_t, 5> DefaultSaveOptions()
{
    std::array<int32_t, 5> save = {1, 100, 1, 0, 1};
    const QString settings = QStringLiteral("Settings");
    if (TheImageServices().astronomy) {
        save[4] = std::clamp(ImageProfileInt(settings, QStringLiteral("FitsStretch"), 1), 0, 1);
    } else {
        // A stored 7 becomes 2 and a stored -1 becomes 0.
        save[0] = std::clamp(ImageProfileInt(settings, QStringLiteral("TftCompress"), 1), 0, 2);
        save[1] =
            std::clamp(ImageProfileInt(settings, QStringLiteral("TftCompressRatio"), 100), 0, 100);
    }
    return save;
}

void FillUnsetSaveOptions(ImageSaveInfo& info)
{
    if (info.saveOption3 != 0)
        return;
    const std::array<int32_t, 5> save = DefaultSaveOptions();
    info.saveOption1 = uint32_t(save[0]);
    info.saveOption2 = uint32_t(save[1]);
    info.saveOption3 = uint32_t(save[2]);
    info.saveOption4 = uint32_t(save[3]);
    info.saveOption5 = uint32_t(save[4]);
}
