// Fuzz target: FITS reading through the library, and the user's keywords of a file that read.
#include "browser/files/FitsFile.h"
#include "browser/files/FitsSaveInfo.h"
#include "fuzz/FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string path = WriteFuzzInput(data, size);
    PackedDibPtr image = ReadFitsImage(path);
    // The image window reads them only from a file whose picture read.
    if (image) {
        ImageSaveInfo info{};
        ReadFitsSaveFields(path, info);
    }
    return 0;
}
