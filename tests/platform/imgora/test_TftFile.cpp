// ".tft" readers: stored files of each variant and hostile headers.
#include "platform/imgora/TftFile.h"

#include <gtest/gtest.h>

#include <bzlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Both readers take the path as UTF-16, so each test path passes through here; the u"" literal in
// the missing-file test is the exception.
std::u16string TftWide(const fs::path& p)
{
    return p.u16string();
}

// ORB_TEST_DATA names the data root when it is set. Otherwise the path is relative, so the tests
// must then run from the directory that holds tests/data.
fs::path DataFile(const char* name)
{
    const char* root = std::getenv("ORB_TEST_DATA");
    return fs::path(root ? root : "tests/data") / "view" / "tft" / name;
}

// A file that cannot be opened comes back as an empty vector, not as an error, so a caller that
// edits fixed offsets depends on the data file being present.
Bytes Load(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

fs::path Store(const Bytes& bytes, const std::string& name)
{
    const fs::path p = fs::path(testing::TempDir()) / ("tft_" + name);
    // The stream is a temporary: it closes at the end of this statement, so the bytes are on disk
    // before a reader opens the path. An existing file of the same name is truncated, which lets
    // the loops below reuse one name for every case.
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p;
}

Bytes Compress(const Bytes& raw)
{
    // bzip2 asks for room for the input plus 1% plus 600 bytes; twice the input plus 600 is always
    // enough. The call takes size as the capacity and overwrites it with the compressed length,
    // hence the resize afterwards.
    unsigned int size = unsigned(raw.size() * 2 + 600);
    Bytes out(size);
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                                       const_cast<char*>(reinterpret_cast<const char*>(raw.data())),
                                       unsigned(raw.size()), 9, 0, 0),
              BZ_OK);
    out.resize(size);
    return out;
}

// Overwrites four bytes in place, in the host's byte order, and does not grow the buffer: at + 4
// must not exceed b.size(). memcpy allows offsets that are not aligned, such as 10 or 14.
void TftPut32(Bytes& b, size_t at, uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

// Forty bytes: 0 to 15, sixteen zeros, the block's own size (40) at offset 32 and the tag "SHP1"
// at 36. The stored data files must carry exactly these bytes, so a change here means new data
// files too.
const Bytes kBlob = [] {
    Bytes b(40, 0);
    for (int i = 0; i < 16; ++i)
        b[size_t(i)] = uint8_t(i);
    TftPut32(b, 32, 40);
    std::memcpy(b.data() + 36, "SHP1", 4);
    return b;
}();

} // namespace

TEST(TftFile, StoredVariantsReadBack)
{
    struct Case {
        const char* file;
        int32_t variant;
        int32_t width, height, bits;
        // Runs past the first row on purpose, to show the padding to four bytes: three 8-bit
        // pixels take 3 bytes plus one zero, so the second row starts at byte 4; two 24-bit pixels
        // take 6 plus two zeros.
        Bytes firstBytes; // first pixel bytes behind the colour table
        bool blob;
    };
    const Case cases[] = {
        {"plain8_blob.tft", TftPlain, 3, 2, 8, {10, 20, 30, 0, 40, 50, 60}, true},
        {"plain24.tft", TftPlain, 2, 2, 24, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9}, false},
        {"plain1.tft", TftPlain, 9, 2, 1, {0xAA, 0x80, 0, 0, 0x55}, false},
        {"compressed24_blob.tft", TftCompressed, 2, 2, 24, {1, 2, 3, 4, 5, 6, 0, 0, 7}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto path = TftWide(DataFile(c.file));
        for (int road = 0; road < 2; ++road) {
            PackedDibPtr image;
            if (road == 0) {
                image = ReadTftFile(path);
            } else {
                TftViewRead r = ReadTftForView(path);
                EXPECT_FALSE(r.hasError) << std::string(r.errorText.begin(), r.errorText.end());
                EXPECT_EQ(r.variant, c.variant);
                EXPECT_EQ(r.measureBytes, c.blob ? kBlob : Bytes{});
                // The flag follows the variant and not the presence of a block: the plain 8-bit
                // file has its measurements and still expects true.
                EXPECT_EQ(r.measureReportsMissing, c.variant != TftCompressed);
                image = std::move(r.image);
            }
            ASSERT_TRUE(image);
            EXPECT_EQ(image->header.biWidth, c.width);
            EXPECT_EQ(image->header.biHeight, c.height);
            EXPECT_EQ(image->header.biBitCount, c.bits);
            const uint8_t* bits = DibBits(image.get());
            EXPECT_EQ(Bytes(bits, bits + c.firstBytes.size()), c.firstBytes);
        }
    }
}

TEST(TftFile, ColourCountDoesNotMoveTheRows)
{
    // The file holds the full 256-entry table even when biClrUsed names three
    // colours: the rows stay behind the full table.
    Bytes file = Load(DataFile("plain8_blob.tft"));
    // The file header takes 14 bytes and biClrUsed lies 32 bytes into the info header. Rows belong
    // at 14 + 40 + 256 * 4 = 1078; a reader that trusted the count of three would look at 66.
    TftPut32(file, 14 + 32, 3);
    const auto path = TftWide(Store(file, "clrused3.tft"));
    for (int road = 0; road < 2; ++road) {
        PackedDibPtr image = road == 0 ? ReadTftFile(path) : ReadTftForView(path).image;
        ASSERT_TRUE(image) << road;
        EXPECT_EQ(image->header.biClrUsed, 256u);
        EXPECT_TRUE(DibHasFullColorTable(image.get()));
        const uint8_t* bits = DibBits(image.get());
        EXPECT_EQ(Bytes(bits, bits + 3), (Bytes{10, 20, 30})) << road;
    }
}

TEST(TftFile, JpegVariantDecodesAndKeepsBlob)
{
    const auto path = TftWide(DataFile("jpeg_blob.tft"));
    PackedDibPtr images[] = {ReadTftFile(path), ReadTftForView(path).image};
    for (const PackedDibPtr& image : images) {
        ASSERT_TRUE(image);
        EXPECT_EQ(image->header.biWidth, 8);
        EXPECT_EQ(image->header.biHeight, 8);
        ASSERT_EQ(image->header.biBitCount, 24);
        const uint8_t* px = DibBits(image.get());
        // JPEG is lossy, so the samples are compared within 3 levels and not exactly.
        EXPECT_NEAR(px[0], 40, 3);
        EXPECT_NEAR(px[1], 120, 3);
        EXPECT_NEAR(px[2], 200, 3);
    }
    const TftViewRead r = ReadTftForView(path);
    EXPECT_EQ(r.variant, TftJpeg);
    EXPECT_EQ(r.measureBytes, kBlob);
}

// Hostile or damaged files: the image window gets the fixed text, the utility
// reader a clean null, and nothing crashes or allocates from the header.
TEST(TftFile, DamagedFilesAreRefused)
{
    const Bytes plain24 = Load(DataFile("plain24.tft"));
    const Bytes jpeg = Load(DataFile("jpeg_blob.tft"));
    // The offsets and sizes in the cases rest on this layout: 14 + 40 bytes of headers and two
    // rows of 8 bytes. It is also what makes a stated size of 71 exactly one too large.
    ASSERT_EQ(plain24.size(), 70u);
    // Takes the bytes by value, so each case patches its own copy and calls can be nested to
    // change width and height together.
    auto with = [](Bytes b, size_t at, uint32_t v) {
        TftPut32(b, at, v);
        return b;
    };
    auto with16 = [](Bytes b, size_t at, uint16_t v) {
        std::memcpy(b.data() + at, &v, 2);
        return b;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        const char16_t* viewText; // null: no text
        // The two readers differ: a wrong file size stops the view but not the utility reader, and
        // a bad JPEG length gives null from the utility reader without an error text from the
        // view.
        bool utilityReads;
    };
    // The missing byte is only padding of the last row, yet the file must still be refused.
    const Bytes shortPixels(plain24.begin(), plain24.end() - 1);
    const Case cases[] = {
        {"empty", {}, u"Failed to read file", false},
        {"short header", Bytes(plain24.begin(), plain24.begin() + 20), u"Failed to read file",
         false},
        {"short pixels", shortPixels, u"Failed to read file", false},
        {"size one too large", with(plain24, 2, 71), u"Invalid file size", true},
        {"bfOffBits ignored", with(plain24, 10, 99), nullptr, true},
        {"info size 12", with(plain24, 14, 12), u"Bad BITMAPINFOHEADER", false},
        {"two planes", with16(plain24, 26, 2), u"Bad BITMAPINFOHEADER", false},
        {"bitfields", with(plain24, 30, 3), u"Bad BITMAPINFOHEADER", false},
        {"16 bits", with16(plain24, 28, 16), u"BitCount not supported", false},
        {"32 bits", with16(plain24, 28, 32), u"BitCount not supported", false},
        {"negative height", with(plain24, 22, uint32_t(-2)), u"Bad BITMAPINFOHEADER", false},
        {"zero width", with(plain24, 18, 0), u"Bad BITMAPINFOHEADER", false},
        // A header that claims more than any picture of ours is a damaged file, not a lack of
        // memory.
        {"wrapping size", with(with(plain24, 18, 0x7fffffff), 22, 0x7fffffff),
         u"Invalid file size", false},
        {"huge but plausible", with(with(plain24, 18, 30000), 22, 30000), u"Invalid file size",
         false},
        {"jpeg length 0", with(jpeg, 10, 0), nullptr, false},
        {"jpeg length past end", with(jpeg, 10, 0xfffffff0u), nullptr, false},
        {"not bzip2", Bytes(40, 'x'), u"Failed to read file", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = TftWide(Store(c.bytes, "damaged.tft"));
        EXPECT_EQ(ReadTftFile(path) != nullptr, c.utilityReads);
        const TftViewRead r = ReadTftForView(path);
        if (c.viewText) {
            EXPECT_FALSE(r.image);
            EXPECT_TRUE(r.hasError);
            EXPECT_EQ(r.errorText, std::u16string(c.viewText));
        } else {
            // Without a text only the absence of an error is checked, not whether a picture came
            // back.
            EXPECT_FALSE(r.hasError);
        }
    }
}

TEST(TftFile, MissingFileGivesErrorCode)
{
    const TftViewRead r = ReadTftForView(u"/nonexistent/dir/none.tft");
    EXPECT_TRUE(r.hasError);
    // The number is the system's error code; 2 is ENOENT, no such file or directory.
    EXPECT_EQ(r.errorText, u"Error code: 2");
}

TEST(TftFile, CompressedStreamsEndingEarly)
{
    const Bytes plain24 = Load(DataFile("plain24.tft"));
    // Picture file, four-byte length, then the block, all compressed as one stream. The length is
    // passed separately from the block so that it can disagree with it: 41 promises one byte more
    // than kBlob has.
    auto blobbed = [&](uint32_t length, const Bytes& blob) {
        Bytes raw = plain24;
        raw.resize(raw.size() + 4);
        TftPut32(raw, plain24.size(), length);
        raw.insert(raw.end(), blob.begin(), blob.end());
        return Compress(raw);
    };
    // The whole stream with a changed block check (bytes 10..13 of the file) and the stream
    // cut short after the picture's block.
    Bytes badCheck = blobbed(40, kBlob);
    TftPut32(badCheck, 10, 0x7fffffffu);
    Bytes cut = blobbed(40, kBlob);
    // A bzip2 stream ends with a 6-byte end mark and a 4-byte check, so losing 6 bytes damages
    // only this trailer and the block before it still unpacks.
    cut.resize(cut.size() - 6);
    Bytes cutEarly = blobbed(40, kBlob);
    // The 114 raw bytes fit in a single bzip2 block, and a block unpacks only once it is complete,
    // so half the stream yields no pixels at all.
    cutEarly.resize(cutEarly.size() / 2);
    struct Case {
        const char* name;
        Bytes bytes;
        const char16_t* viewText;
        Bytes blob;
        // measureDamaged means the length and the block disagree; streamDamaged means the
        // compression's own checks failed. Both flags, and the blob, are compared only in cases
        // that expect a picture.
        bool measureDamaged, streamDamaged;
    };
    Bytes noBm = plain24;
    // Changed before compression, so the stream itself is valid and only the unpacked signature is
    // wrong.
    noBm[0] = 'X';
    const Case cases[] = {
        {"ends inside pixels", Compress(Bytes(plain24.begin(), plain24.end() - 3)),
         u"Failed to read file", {}, false, false},
        {"ends after pixels", Compress(plain24), nullptr, {}, false, false},
        {"no BM", Compress(noBm), u"Bad syntax", {}, false, false},
        {"blob length beyond limit", blobbed(0xffffffffu, kBlob), nullptr, {}, true, false},
        {"blob shorter than its length", blobbed(41, kBlob), nullptr, kBlob, true, false},
        {"blob whole", blobbed(40, kBlob), nullptr, kBlob, false, false},
        // Every byte arrived, but the check that comes after them failed: the picture may be
        // damaged and the measurements are not taken.
        {"block check failed", badCheck, nullptr, {}, false, true},
        {"stream cut at its end", cut, nullptr, {}, false, true},
        {"stream cut before the picture's end", cutEarly, u"Damaged compressed data", {}, false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TftViewRead r = ReadTftForView(TftWide(Store(c.bytes, "compressed.tft")));
        // Checked for refused files as well: the variant must be reported even when no picture is
        // returned.
        EXPECT_EQ(r.variant, TftCompressed);
        if (c.viewText) {
            EXPECT_FALSE(r.image);
            EXPECT_EQ(r.errorText, std::u16string(c.viewText));
        } else {
            EXPECT_TRUE(r.image);
            EXPECT_FALSE(r.hasError);
            EXPECT_EQ(r.measureBytes, c.blob);
            EXPECT_EQ(r.measureDamaged, c.measureDamaged);
            EXPECT_EQ(r.streamDamaged, c.streamDamaged);
        }
    }
}
