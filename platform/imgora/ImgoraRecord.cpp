// Error texts of the save record and path conversion.
#include "platform/imgora/ImgoraRecord.h"

#include "image/ImageSaveInfo.h"
#include "platform/win/FileNameText.h"


void SetImgoraError(ImageSaveInfo* info, const std::string& text)
{
    if (!info)
        return;
    // The text may name a file by bytes that are not UTF-8: they are kept, never thrown on.
    const std::u16string wide = DecodeFileName(text);
    constexpr size_t capacity = sizeof info->errorText / sizeof info->errorText[0];
    const size_t n = std::min(wide.size(), capacity - 1);
    for (size_t i = 0; i < n; ++i)
        info->errorText[i] = wide[i];
    info->errorText[n] = 0;
}

void ClearImgoraError(ImageSaveInfo* info)
{
    if (info)
        info->errorText[0] = 0;
}

std::string NarrowPath(const char16_t* path)
{
    return path ? EncodeFileName(path) : std::string();
}
