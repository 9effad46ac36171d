// UpdateFile: reading, checking and header parsing of camera firmware update files.
#pragma once

#include "sdk/platform/HResult.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pelmora {

// Layout: 16-byte MD5 of the rest, then the scrambled body: a 1024-byte header
// text (up to its first NUL), then the payload that the header's offsets count from.
constexpr size_t kUpdateDigestBytes = 16;
constexpr size_t kUpdateHeaderBytes = 1024;
constexpr size_t kUpdateMinFileBytes = kUpdateDigestBytes + kUpdateHeaderBytes + 1;
// Refused above this size before anything is allocated for it.
constexpr uint64_t kUpdateMaxFileBytes = 256ull << 20;

struct UpdateHeader {
    std::vector<std::string> models;
    uint32_t firmwareVersion[4] = {};
    uint32_t firmwareOffset = 0;
    uint32_t firmwareLength = 0;
    uint32_t fpgaVersion[2] = {};
    uint32_t fpgaOffset = 0;
    uint32_t fpgaLength = 0;
    bool fpgaThroughJtag = false;
};

// Parses the header text; false when fewer than two sections (model list,
// valid firmware line, valid FPGA line) were read before the parse stopped.
bool ParseUpdateHeader(UpdateHeader& header, const char* text, uint32_t bodyLength);

// A checked update file: the unscrambled body and its parsed header.
struct UpdateFile {
    UpdateHeader header;
    std::vector<uint8_t> body;

    const uint8_t* Payload() const { return body.data() + kUpdateHeaderBytes; }
    std::span<const uint8_t> FirmwareImage() const {
        return {Payload() + header.firmwareOffset, header.firmwareLength};
    }
    std::span<const uint8_t> FpgaImage() const {
        return {Payload() + header.fpgaOffset, header.fpgaLength};
    }
};

// Checks size and digest, unscrambles and parses; nothing when the file is unusable.
std::optional<UpdateFile> ParseUpdateFile(std::span<const uint8_t> file);
// Reads the whole file first; nothing when it is missing, unreadable or unusable.
std::optional<UpdateFile> ReadUpdateFile(const std::string& path);

// True when the camera's model name is one of the listed names, or one of
// them followed by "(USB2.0)" or "(USB3.0)".
bool UpdateMatchesModel(const UpdateHeader& header, const std::string& modelName);

} // namespace pelmora
