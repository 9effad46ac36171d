// UTF-16 to the bytes of file names.
#include "platform/tesvik/Utf8Path.h"

#include "platform/win/FileNameBytes.h"

std::string TesvikUtf8(const std::u16string& s)
{
    return EncodeFileName(s);
}
