// The unique ID an image file carries (EXIF ImageUniqueID): 32 hexadecimal digits, a 128-bit
// number whose high half is the capture's timestamp (0 when it has none or the user keeps it
// out of files) and whose low half is drawn at random for each picture written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct UniqueImageId {
    uint64_t timestamp = 0;
    bool whole = false; // 32 digits; false: 16 digits, a timestamp alone as files carried it
};

// A new ID for one picture.
std::string NewUniqueImageId(uint64_t timestamp);
// A timestamp alone, for files written without a unique ID.
std::string TimestampImageId(uint64_t timestamp);
// Nothing for a text of another length or with other characters.
std::optional<UniqueImageId> ParseUniqueImageId(const std::string& text);
