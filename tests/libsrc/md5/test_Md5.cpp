// MD5 against the RFC 1321 test suite, piecewise feeding and the cleared context.
#include "libsrc/md5/Md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Gives 32 lower-case characters; the width of two keeps leading zeros, so byte 4 becomes "04".
std::string Hex(const uint8_t digest[16])
{
    std::string s;
    char buf[3];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", digest[i]);
        s += buf;
    }
    return s;
}

// piece must not be 0, or pos would stand still. An empty message makes no Md5Update call at all,
// so Md5Final then follows Md5Init directly.
std::string DigestInPieces(const std::string& message, size_t piece)
{
    Md5Context ctx;
    Md5Init(&ctx);
    for (size_t pos = 0; pos < message.size(); pos += piece) {
        // The last piece may be shorter: 1000 bytes in pieces of 127 are seven full ones (889) and
        // one of 111.
        const size_t n = std::min(piece, message.size() - pos);
        Md5Update(&ctx, message.data() + pos, uint32_t(n));
    }
    uint8_t digest[16];
    Md5Final(digest, &ctx);
    return Hex(digest);
}

} // namespace

TEST(Md5, Rfc1321TestSuite)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // The extra 1 keeps the piece size above zero for the empty message and still feeds the others
    // in a single call.
    for (const auto& [message, expected] : cases)
        EXPECT_EQ(DigestInPieces(message, message.size() + 1), expected) << '"' << message << '"';
}

TEST(Md5, PiecewiseFeedingGivesTheSameDigest)
{
    std::string message;
    for (int i = 0; i < 1000; ++i)
        message += char('a' + i % 26);
    const std::string whole = DigestInPieces(message, message.size());
    // MD5 works on 64-byte blocks, so these sizes stop short of a block, fill it exactly or run
    // over into the next.
    for (size_t piece : {size_t(1), size_t(63), size_t(64), size_t(65), size_t(127)})
        EXPECT_EQ(DigestInPieces(message, piece), whole) << "piece " << piece;
}

TEST(Md5, ContextIsClearedAfterFinal)
{
    Md5Context ctx;
    Md5Init(&ctx);
    Md5Update(&ctx, "abc", 3);
    Md5Update(&ctx, "", 0);
    uint8_t digest[16];
    Md5Final(digest, &ctx);
    // Compares the raw storage of the context, so the clearing has to cover the whole structure,
    // buffered message bytes included.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&ctx);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + sizeof ctx), std::vector<uint8_t>(sizeof ctx, 0));
}
