// UpdateFileBuilder: the update-file producer's side, for tests.
#include "UpdateFileBuilder.h"

#include "sdk/device/Md5.h"
#include "sdk/device/UpdateFile.h"
#include "sdk/device/UpdateScrambler.h"

#include <algorithm>

namespace pelmora::testing_support {

// Assembles an update file in memory. The header is cut or zero-padded to its fixed size, the
// payload follows, and both are scrambled together. The digest is taken after scrambling, so it
// covers the bytes as stored.
std::vector<uint8_t> BuildUpdateFile(const std::string& header,
                                     const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> body(kUpdateHeaderBytes, 0);
    std::copy_n(header.begin(), std::min(header.size(), kUpdateHeaderBytes), body.begin());
    body.insert(body.end(), payload.begin(), payload.end());
    UpdateScramble(body.data(), body.size());
    Md5Context ctx;
    Md5Init(&ctx);
    Md5Update(&ctx, body.data(), static_cast<uint32_t>(body.size()));
    std::vector<uint8_t> file(16);
    Md5Final(file.data(), &ctx);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

std::vector<uint8_t> Pattern(size_t length, uint8_t seed) {
    std::vector<uint8_t> v(length);
    // Steps by 7 modulo 256; i >> 8 makes successive 256-byte blocks differ: with seed 0, byte 0
    // is 0 and byte 256 is 1.
    for (size_t i = 0; i < length; ++i)
        v[i] = static_cast<uint8_t>(i * 7 + seed + (i >> 8));
    return v;
}

} // namespace pelmora::testing_support
