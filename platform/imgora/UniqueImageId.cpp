// Unique image IDs: made per picture, and read back.
#include "platform/imgora/UniqueImageId.h"

#include <cinttypes>
#include <cstdio>
#include <random>

namespace {

bool AllHex(const std::string& text)
{
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

uint64_t Hex64(const std::string& digits)
{
    return uint64_t(std::stoull(digits, nullptr, 16));
}

} // namespace

std::string NewUniqueImageId(uint64_t timestamp)
{
    // The system's entropy: IDs of pictures written in the same instant still differ.
    std::random_device device;
    const uint64_t random = uint64_t(device()) << 32 | uint64_t(device());
    char text[40];
    std::snprintf(text, sizeof text, "%016" PRIx64 "%016" PRIx64, timestamp, random);
    return text;
}

std::string TimestampImageId(uint64_t timestamp)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016" PRIx64, timestamp);
    return text;
}

std::optional<UniqueImageId> ParseUniqueImageId(const std::string& text)
{
    if ((text.size() != 32 && text.size() != 16) || !AllHex(text))
        return std::nullopt;
    UniqueImageId id;
    id.whole = text.size() == 32;
    id.timestamp = Hex64(text.substr(0, 16));
    return id;
}
