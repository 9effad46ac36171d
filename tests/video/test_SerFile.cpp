// SER reader: stored files, hostile headers, frame moves, byte order, Bayer codes and deletes.
#include "video/SerFile.h"

#include "image/DibConvert.h"
#include "image/DibQImage.h"
#include "video/BayerPattern.h"
#include "video/SdkDeBayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

fs::path DataFile(const char* name)
{
    const char* root = std::getenv("ORB_TEST_DATA");
    return fs::path(root ? root : "tests/data") / "video" / name;
}

// A file that cannot be opened gives an empty vector rather than an error, so a missing fixture
// shows up later, as in the size assertion of OpenResults.
Bytes Load(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

fs::path Store(const Bytes& bytes, const std::string& name)
{
    // Removing the old name first makes a new file each time instead of truncating one that a hard
    // link from an earlier run may still share. The unnamed stream closes at the end of its
    // statement, so the bytes are written before the path is returned.
    const fs::path p = fs::path(testing::TempDir()) / ("ser_" + name);
    fs::remove(p);
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p;
}

// Takes the vector by value, so the caller's bytes stay as they were and calls can be nested to
// change several fields. There is no bounds check: at + 4 must not exceed the size.
Bytes With32(Bytes b, size_t at, int32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
    return b;
}

// The byte of the top-left pixel's blue sample: the top image row is the
// last stored row.
int TopLeft(const PackedDib* dib)
{
    return DibStoredRow(dib, dib->header.biHeight - 1)[0];
}

// Last code handed to FakeDeBayer. The Bayer test zeroes it before each load, so a load that skips
// the decoder cannot pass on the code of the case before.
uint32_t g_lastFourcc = 0;
int FakeDeBayer(uint32_t fourcc, int32_t, int32_t, const void*, void*, uint8_t, uint8_t)
{
    g_lastFourcc = fourcc;
    return 0;
}

} // namespace

TEST(SerFile, OpenResults)
{
    const Bytes good = Load(DataFile("mono8_3frames_trailer.ser"));
    ASSERT_EQ(good.size(), 178u + 3 * 64 + 8);
    Bytes badId = good;
    badId[0] = 'X';
    struct Case {
        const char* name;
        Bytes bytes;
        int result;
    };
    // Each case starts from the good file of 378 bytes. Width 7 with RGB gives -2, so the size
    // check outranks the colour check's -3. Four frames would need 178 + 4 * 64 = 434 bytes, and
    // INT32_MAX * 64 exceeds 32 bits, so the length check must not wrap.
    const Case cases[] = {
        {"good", good, 0},
        {"short header", Bytes(good.begin(), good.begin() + 177), -2},
        {"wrong id", badId, -2},
        {"width 7", With32(good, 26, 7), -2},
        {"width 7 and RGB", With32(With32(good, 26, 7), 18, 100), -2},
        {"height 8193", With32(good, 30, 8193), -2},
        {"depth 0", With32(good, 34, 0), -2},
        {"depth 17", With32(good, 34, 17), -2},
        {"no frames", With32(good, 38, 0), -2},
        {"negative frames", With32(good, 38, -1), -2},
        {"more frames than the file holds", With32(good, 38, 4), -2},
        {"huge frame count", With32(good, 38, INT32_MAX), -2},
        {"RGB colour", With32(good, 18, 100), -3},
        {"Bayer 11", With32(good, 18, 11), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SerFile ser;
        EXPECT_EQ(SerOpen(Store(c.bytes, "open.ser").u16string(), ser), c.result);
        EXPECT_EQ(bool(ser.handle), c.result == 0);
    }
    SerFile missing;
    EXPECT_EQ(SerOpen(u"/nonexistent/x.ser", missing), -1);
}

TEST(SerFile, OpenFileIsNotShared)
{
    const auto path = Store(Load(DataFile("mono8_3frames_trailer.ser")), "shared.ser").u16string();
    SerFile first, second;
    ASSERT_EQ(SerOpen(path, first), 0);
    EXPECT_EQ(SerOpen(path, second), -1);
    EXPECT_FALSE(SerLoadFirstFrame(path));
    first.handle.reset();
    EXPECT_TRUE(SerLoadFirstFrame(path));
}

TEST(SerFile, MovesSelectFrames)
{
    const auto path = Store(Load(DataFile("mono8_3frames_trailer.ser")), "moves.ser").u16string();
    SerFile ser;
    ASSERT_EQ(SerOpen(path, ser), 0);
    struct Step {
        int32_t move;
        int frame;
    };
    // Steps run in order on one SerFile, each starting from the frame the last one left. Moves
    // past either end stay on the end frame, SerMoveTo(5) is clamped to frame 2, and 7, which is
    // not a move, reads the current frame 1 again.
    const Step steps[] = {
        {SerMoveFirst, 0}, {SerMovePrevious, 0}, {SerMoveNext, 1},  {7, 1},
        {SerMoveNext, 2},  {SerMoveNext, 2},     {SerMoveTo(5), 2}, {SerMoveTo(0), 0},
        {SerMoveTo(1), 1}, {SerMovePrevious, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.move);
        PackedDibPtr dib = SerReadFrame(ser, s.move);
        ASSERT_TRUE(dib);
        EXPECT_EQ(ser.currentFrame, s.frame);
        EXPECT_EQ(TopLeft(dib.get()), 40 * s.frame);
        // The bottom image row (file row 7) is stored first.
        EXPECT_EQ(DibStoredRow(dib.get(), 0)[0], 40 * s.frame + 7);
        EXPECT_EQ(dib->header.biBitCount, 24);
    }
}

TEST(SerFile, SampleByteOrderAndDepth)
{
    // 12-bit samples stored high byte first (LittleEndian field 1): swapped.
    const auto deep = Store(Load(DataFile("mono12_swapped.ser")), "deep.ser").u16string();
    PackedDibPtr dib = SerLoadFirstFrame(deep);
    ASSERT_TRUE(dib);
    // The bit count is three times the depth, 3 * 12 = 36, but each sample still takes two bytes,
    // hence 6 bytes a pixel and a 48-byte stride.
    EXPECT_EQ(dib->header.biBitCount, 36);
    EXPECT_EQ(DibStride(dib.get()), 8 * 6);
    uint16_t px[3];
    std::memcpy(px, DibStoredRow(dib.get(), 0) + 6 * 3, 6); // bottom row 7, column 3
    // Without the swap this sample would read 0x307. Blue and red are equal because a mono sample
    // is repeated in all three channels.
    EXPECT_EQ(px[0], 0x703);
    EXPECT_EQ(px[2], 0x703);

    // An 8-bit file ignores the field.
    const auto eight = Store(With32(Load(DataFile("mono8_3frames_trailer.ser")), 22, 1), "le8.ser");
    dib = SerLoadFirstFrame(eight.u16string());
    ASSERT_TRUE(dib);
    EXPECT_EQ(DibStoredRow(dib.get(), 0)[0], 7);

    // Every depth gives three samples of that depth, odd ones included.
    const auto nine = Store(With32(Load(DataFile("mono12_swapped.ser")), 34, 9), "d9.ser");
    dib = SerLoadFirstFrame(nine.u16string());
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->header.biBitCount, 27);
    EXPECT_EQ(DibStride(dib.get()), 8 * 6);
}

TEST(SerFile, WhiteOfEveryDepthIsShownWhite)
{
    // An 8 x 8 mono frame whose every sample is the depth's full scale, little-endian.
    for (int depth = 9; depth <= 16; ++depth) {
        Bytes file = With32(With32(Load(DataFile("mono12_swapped.ser")), 34, depth), 22, 0);
        // Full scale is 511 at depth 9 and 65535 at depth 16. A display path that took a 9-bit
        // sample for a 16-bit one would keep 511 >> 8 = 1, almost black, where 255 is expected.
        const uint16_t white = uint16_t((1u << depth) - 1);
        for (size_t i = 0; i < 64; ++i)
            std::memcpy(file.data() + 178 + 2 * i, &white, 2);
        const auto path = Store(file, "white" + std::to_string(depth) + ".ser");
        PackedDibPtr dib = SerLoadFirstFrame(path.u16string());
        ASSERT_TRUE(dib) << depth;
        EXPECT_EQ(dib->header.biBitCount, 3 * depth);
        EXPECT_EQ(DibToQImage(dib.get()).pixel(3, 5), qRgb(255, 255, 255)) << depth;
        PackedDibPtr thumb = ConvertDib48To24(dib.get());
        ASSERT_TRUE(thumb) << depth;
        EXPECT_EQ(DibStoredRow(thumb.get(), 2)[4], 255) << depth;
    }
}

TEST(SerFile, BayerCodesFollowRowOrderAndHeightParity)
{
    SetSdkDeBayer(&FakeDeBayer);
    const Bytes good = Load(DataFile("mono8_3frames_trailer.ser"));
    // 8 rows (even) give the published codes; with 9 rows (odd) turning the
    // rows bottom-up keeps the pattern's phase.
    struct Case {
        int32_t colorId;
        int32_t height;
        uint32_t code;
    };
    // With 8 rows the last row has index 7, so the bottom-up plane starts on the pattern's second
    // row and the code changes; with 9 it has index 8 and starts on the first row's phase again.
    const Case cases[] = {
        {8, 8, 0x47425247}, {9, 8, 0x52474742}, {10, 8, 0x42474752}, {11, 8, 0x47524247},
        {8, 9, FourccRggb}, {9, 9, FourccGbrg}, {10, 9, FourccGrbg}, {11, 9, FourccBggr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colorId << " h" << c.height);
        // One frame only: three of 8 x 9 would need 178 + 3 * 72 = 394 bytes, more than the 378
        // present, and would be refused at opening.
        Bytes b = With32(With32(With32(good, 18, c.colorId), 30, c.height), 38, 1);
        g_lastFourcc = 0;
        EXPECT_TRUE(SerLoadFirstFrame(Store(b, "bayer.ser").u16string()));
        EXPECT_EQ(g_lastFourcc, c.code);
    }
    SetSdkDeBayer(nullptr);
}

TEST(SerFile, DeleteMovesFollowingDataAndReplacesTheFile)
{
    const Bytes original = Load(DataFile("mono8_3frames_trailer.ser"));
    const fs::path path = Store(original, "delete.ser");
    const fs::path link = fs::path(testing::TempDir()) / "ser_delete_link.ser";
    // create_hard_link throws if the name exists, so a link left by an earlier run goes first.
    fs::remove(link);
    fs::create_hard_link(path, link);

    SerFile ser;
    ASSERT_EQ(SerOpen(path.u16string(), ser), 0);
    ASSERT_TRUE(SerReadFrame(ser, SerMoveTo(1)));
    ASSERT_EQ(SerDeleteCurrentFrame(ser), SerDeleteResult::Deleted);
    EXPECT_EQ(int32_t{ser.header.frameCount}, 2);
    // Deleting frame 1 steps back to 0, which makes the next SerMoveNext land on the frame that
    // took its place.
    EXPECT_EQ(ser.currentFrame, 0);
    PackedDibPtr next = SerReadFrame(ser, SerMoveNext);
    ASSERT_TRUE(next);
    EXPECT_EQ(TopLeft(next.get()), 80); // old frame 2

    const Bytes after = Load(path);
    ASSERT_EQ(after.size(), original.size() - 64);
    // The count drops to 2 and the 64 bytes from 242 to 305 go. The 8 trailing bytes are too few
    // for three stamps of 8 and are kept whole.
    Bytes expected = With32(original, 38, 2);
    expected.erase(expected.begin() + 178 + 64, expected.begin() + 178 + 128);
    EXPECT_EQ(after, expected);
    // The old file was never written to: a second name of it still holds it whole.
    EXPECT_EQ(Load(link), original);
}

TEST(SerFile, DeleteTheOnlyFrameIsRefused)
{
    for (bool withStamp : {false, true}) {
        Bytes one = With32(Load(DataFile("mono8_3frames_trailer.ser")), 38, 1);
        // Cuts the file to 242 bytes, one frame with no trailer; the second pass then adds one
        // complete 8-byte stamp.
        one.resize(178 + 64);
        if (withStamp)
            one.insert(one.end(), {1, 2, 3, 4, 5, 6, 7, 8});
        const fs::path path = Store(one, "only.ser");
        SerFile ser;
        ASSERT_EQ(SerOpen(path.u16string(), ser), 0);
        const SerDeleteResult result = SerDeleteCurrentFrame(ser);
        EXPECT_EQ(result, SerDeleteResult::OnlyFrame);
        EXPECT_STREQ(SerDeleteMessageKey(result), "ids_serdeletelast");
        EXPECT_EQ(Load(path), one);
        EXPECT_EQ(int32_t{ser.header.frameCount}, 1);
        EXPECT_TRUE(SerReadFrame(ser, SerMoveNext));
        // Assigning an empty SerFile releases the exclusive handle; otherwise the reopening on the
        // next line would give -1.
        ser = SerFile{};
        EXPECT_EQ(SerOpen(path.u16string(), ser), 0);
    }
    EXPECT_EQ(SerDeleteMessageKey(SerDeleteResult::Deleted), nullptr);
}

TEST(SerFile, DeleteDropsTheFramesTimeStamp)
{
    // Three 8 x 8 frames and the trailer of their three 64-bit stamps.
    const Bytes stored = Load(DataFile("mono8_3frames_trailer.ser"));
    auto frame = [&](int i) {
        return Bytes(stored.begin() + 178 + 64 * i, stored.begin() + 242 + 64 * i);
    };
    auto stamp = [](int i) { return Bytes(8, uint8_t(0x11 * (i + 1))); };
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const Bytes header(stored.begin(), stored.begin() + 178);
    // The fixture's own 8-byte trailer is left out and a full one of 24 bytes put in, one stamp
    // for each frame.
    const Bytes file = join({header, frame(0), frame(1), frame(2), stamp(0), stamp(1), stamp(2)});
    const Bytes header2 = With32(header, 38, 2);

    struct Case {
        int32_t frame;
        Bytes expected;
        int32_t currentAfter;
    };
    // Deleting frame n removes stamp n with it and leaves n - 1 current, which for frame 0 is -1,
    // before the first frame.
    const Case cases[] = {
        {1, join({header2, frame(0), frame(2), stamp(0), stamp(2)}), 0},
        {0, join({header2, frame(1), frame(2), stamp(1), stamp(2)}), -1},
        {2, join({header2, frame(0), frame(1), stamp(0), stamp(1)}), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        const fs::path path = Store(file, "stamps.ser");
        SerFile ser;
        ASSERT_EQ(SerOpen(path.u16string(), ser), 0);
        ASSERT_TRUE(SerReadFrame(ser, SerMoveTo(c.frame)));
        ASSERT_EQ(SerDeleteCurrentFrame(ser), SerDeleteResult::Deleted);
        EXPECT_EQ(ser.currentFrame, c.currentAfter);
        EXPECT_EQ(Load(path), c.expected);
        ser = SerFile{};
        EXPECT_EQ(SerOpen(path.u16string(), ser), 0);
    }
}
