// ImageSaveInfo: the record that travels with an image to and from image files.
#include "image/ImageSaveInfo.h"

#include <cstdlib>

void ReleaseWithFree(void* block) {
    std::free(block);
}

void FreeSaveInfoBlob(ImageSaveInfo* info, SaveInfoBlobRelease release) {
    if (!info || !info->measureBlob)
        return;
    void* blob = info->measureBlob;
    info->measureBlob = nullptr;
    (release ? release : &ReleaseWithFree)(blob);
}
