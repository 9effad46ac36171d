// Fuzz target: deep TIFF files read straight into a block by libtiff.
#include "fuzz/FuzzFile.h"
#include "platform/imgora/TiffDeep.h"

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = std::filesystem::path(WriteFuzzInput(data, size)).string();
    PackedDibPtr image;
    if (ReadDeepTiff(path, image) == TiffDeepRead::Read &&
        (!image || image->header.biBitCount != 48 || image->header.biWidth <= 0))
        __builtin_trap();
    return 0;
}
