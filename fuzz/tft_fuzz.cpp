// Fuzz target: the ".tft" readers (utility reader and the image window's reader).
#include "fuzz/FuzzFile.h"
#include "platform/imgora/TftFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string path = WriteFuzzInput(data, size);
    PackedDibPtr image = ReadTftFile(path);
    TftViewRead view = ReadTftForView(path);
    if (view.image && view.image->header.biWidth <= 0)
        __builtin_trap();
    return 0;
}
