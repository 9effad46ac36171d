// Fuzz target: FITS reading through the library.
#include "browser/files/FitsFile.h"
#include "fuzz/FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PackedDibPtr image = ReadFitsImage(WriteFuzzInput(data, size));
    return 0;
}
