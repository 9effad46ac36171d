// Error texts of the save record and path conversion.
#include "platform/imgora/ImgoraRecord.h"

#include "image/ImageSaveInfo.h"

#include <filesystem>

void SetImgoraError(ImageSaveInfo* info, const std::string& text)
{
    if (!info)
        return;
    std::u16string wide;
    try {
        wide = std::filesystem::path(text).u16string();
    } catch (const std::exception&) {
        wide = u"?";
    }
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
    if (!path)
        return {};
    try {
        return std::filesystem::path(std::u16string(path)).string();
    } catch (const std::exception&) {
        return {};
    }
}
