// UpdateFile: the update file's digest check, unscrambling and header text parser.
#include "sdk/device/UpdateFile.h"

#include "sdk/device/Md5.h"
#include "sdk/device/UpdateScrambler.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <strings.h>

namespace pelmora {

namespace {

// Split at every one of the separators with no compression: neighbouring
// separators give an empty token.
std::vector<std::string> Split(const std::string& s, const char* separators) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        // strchr also finds the terminating NUL, so the second test keeps a NUL character from
        // acting as a separator.
        if (std::strchr(separators, c) != nullptr && c != '\0') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    // The last token is added even when empty, so the result has at least one element and callers
    // may read t[0] unchecked.
    out.push_back(cur);
    return out;
}

bool KeyIs(const std::string& key, const char* name) {
    return strcasecmp(key.c_str(), name) == 0;
}

// A decimal number consumed whole; an empty token is 0.
bool ParseDecimal(const std::string& s, uint32_t& out) {
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
        // Checked after each digit, so the 64-bit value can't overflow however long the token is;
        // 4294967296 is the first number refused.
        if (v > UINT32_MAX)
            return false;
    }
    out = static_cast<uint32_t>(v);
    return true;
}

template <int N> bool ParseVersion(const std::string& s, uint32_t (&v)[N]) {
    unsigned a[4] = {};
    int got = 0;
    if constexpr (N == 4)
        got = std::sscanf(s.c_str(), "%u.%u.%u.%u", &a[0], &a[1], &a[2], &a[3]);
    else
        got = std::sscanf(s.c_str(), "%u.%u", &a[0], &a[1]);
    // A version with too few parts is refused before v is touched: "1.2" yields two numbers where
    // four are needed.
    if (got != N)
        return false;
    for (int i = 0; i < N; ++i)
        v[i] = a[i];
    return true;
}

// A "FIRMWARE" or "FPGA" line: version, offset and length inside the body.
template <int N>
bool ParseImageLine(const std::vector<std::string>& t, uint32_t bodyLength, uint32_t (&version)[N],
                    uint32_t& offset, uint32_t& length) {
    // Empty tokens count, so spacing decides the size. "FPGA:1.2 0 100" gives 4 tokens with the
    // version at 1, and "FPGA : 1.2 0 100" gives 6 with the version at 3. Other sizes are refused.
    size_t first = 0;
    if (t.size() == 4)
        first = 1;
    else if (t.size() == 6)
        first = 3;
    else
        return false;
    // Parsed into locals first, so a rejected line leaves the caller's version, offset and length
    // as they were. In a body of 5000 bytes, offset 0 allows a length of up to 3976, since the
    // header takes 1024.
    uint32_t v[N] = {};
    uint32_t off = 0;
    uint32_t len = 0;
    if (!ParseVersion(t[first], v) || !ParseDecimal(t[first + 1], off) ||
        !ParseDecimal(t[first + 2], len))
        return false;
    // 64-bit sum: offset and length from the file must not wrap past the check.
    if (uint64_t{off} + len + kUpdateHeaderBytes > bodyLength)
        return false;
    for (int i = 0; i < N; ++i)
        version[i] = v[i];
    offset = off;
    length = len;
    return true;
}

} // namespace

// Lines with unknown keys are skipped, but a malformed known line ends the whole parse, because
// each break leaves the line loop. Sections read before it still count: a model list and a valid
// firmware line followed by a bad FPGA line return true, with fpgaLength still 0.
bool ParseUpdateHeader(UpdateHeader& header, const char* text, uint32_t bodyLength) {
    const std::vector<std::string> lines = Split(text, "\n");
    if (lines.size() < 2)
        return false;
    int sections = 0;
    for (const std::string& line : lines) {
        const std::vector<std::string> t = Split(line, ": \t");
        const std::string& key = t[0];
        if (KeyIs(key, "MPFSPI")) {
            if (t.size() < 2)
                break;
            // This flag is an option, not a section, so it doesn't add to the count.
            header.fpgaThroughJtag = t[1] == "1";
        } else if (KeyIs(key, "MODEL")) {
            if (t.size() < 2)
                break;
            header.models.insert(header.models.end(), t.begin() + 1, t.end());
            ++sections;
        } else if (KeyIs(key, "FIRMWARE")) {
            if (!ParseImageLine(t, bodyLength, header.firmwareVersion, header.firmwareOffset,
                                header.firmwareLength))
                break;
            ++sections;
        } else if (KeyIs(key, "FPGA")) {
            if (!ParseImageLine(t, bodyLength, header.fpgaVersion, header.fpgaOffset,
                                header.fpgaLength))
                break;
            ++sections;
        }
    }
    return sections > 1;
}

std::optional<UpdateFile> ParseUpdateFile(std::span<const uint8_t> file) {
    // The lower bound guarantees a full header plus one payload byte, which the header scan below
    // relies on. The upper bound keeps the body size within the 32-bit casts.
    if (file.size() < kUpdateMinFileBytes || file.size() > kUpdateMaxFileBytes)
        return std::nullopt;
    UpdateFile out;
    out.body.assign(file.begin() + kUpdateDigestBytes, file.end());

    Md5Context ctx;
    Md5Init(&ctx);
    Md5Update(&ctx, out.body.data(), static_cast<uint32_t>(out.body.size()));
    uint8_t digest[16];
    Md5Final(digest, &ctx);
    // The digest covers the body as stored, so it has to be compared before UpdateScramble changes
    // the bytes in place.
    if (std::memcmp(digest, file.data(), kUpdateDigestBytes) != 0)
        return std::nullopt;

    UpdateScramble(out.body.data(), out.body.size());
    // The header text ends at its first NUL, and never runs past its 1024 bytes.
    const char* h = reinterpret_cast<const char*>(out.body.data());
    const std::string text(h, strnlen(h, kUpdateHeaderBytes));
    if (!ParseUpdateHeader(out.header, text.c_str(), static_cast<uint32_t>(out.body.size())))
        return std::nullopt;
    return out;
}

std::optional<UpdateFile> ReadUpdateFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return std::nullopt;
    const std::streamoff size = in.tellg();
    // The file was opened at its end, so tellg gives its size. A failed tellg returns -1, which
    // this signed comparison rejects before the cast to unsigned.
    if (size < static_cast<std::streamoff>(kUpdateMinFileBytes) ||
        static_cast<uint64_t>(size) > kUpdateMaxFileBytes)
        return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        return std::nullopt;
    return ParseUpdateFile(bytes);
}

// The comparison is exact and case-sensitive, unlike that of the header keys. A listed "A1"
// accepts "A1" and "A1(USB3.0)" but not "A10", and an empty list matches nothing.
bool UpdateMatchesModel(const UpdateHeader& header, const std::string& modelName) {
    for (const std::string& m : header.models) {
        if (modelName == m || modelName == m + "(USB2.0)" || modelName == m + "(USB3.0)")
            return true;
    }
    return false;
}

} // namespace pelmora
