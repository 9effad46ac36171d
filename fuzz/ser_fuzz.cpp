// Fuzz target: SER header checks and frame reading, with every move.
#include "fuzz/FuzzFile.h"
#include "video/SerFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string path = WriteFuzzInput(data, size);
    SerFile ser;
    if (SerOpen(path, ser) != 0)
        return 0;
    for (int32_t move : {SerMoveFirst, SerMoveNext, SerMovePrevious, SerMoveTo(1000), 5})
        PackedDibPtr frame = SerReadFrame(ser, move);
    return 0;
}
