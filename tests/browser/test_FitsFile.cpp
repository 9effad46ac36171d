// FITS reading and writing: round trips, row order, Bayer keywords, header keywords, hostile files.
#include "browser/files/FitsCards.h"
#include "browser/files/FitsFile.h"
#include "browser/files/FitsText.h"
#include "browser/files/FitsTiles.h"

#include "browser/files/FitsSaveInfo.h"
#include "browser/files/MetadataList.h"
#include "browser/files/MetadataServices.h"
#include "image/DibConvert.h"
#include "image/DibQImage.h"
#include "image/UserMetadata.h"
#include "video/BayerPattern.h"
#include "video/SdkDeBayer.h"

#include <gtest/gtest.h>

#include <fitsio.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

fs::path TempPath(const std::string& name)
{
    // One folder per test: ctest runs the tests of this program side by side.
    const fs::path p = fs::path(testing::TempDir()) / "fits" /
                       testing::UnitTest::GetInstance()->current_test_info()->name() / name;
    fs::create_directories(p.parent_path());
    return p;
}

struct Fits {
    fitsfile* f = nullptr;
    explicit Fits(const fs::path& p)
    {
        int status = 0;
        fits_open_diskfile(&f, p.c_str(), READONLY, &status);
        EXPECT_EQ(status, 0) << p;
    }
    ~Fits()
    {
        int status = 0;
        if (f)
            fits_close_file(f, &status);
    }
    // Keyword value as the header holds it (strings without quotes); "" when absent.
    std::string Key(const char* name) const
    {
        char value[FLEN_VALUE] = {};
        int status = 0;
        if (fits_read_keyword(f, name, value, nullptr, &status))
            return "";
        std::string s(value);
        if (s.size() >= 2 && s.front() == '\'') {
            s = s.substr(1, s.size() - 2);
            while (!s.empty() && s.back() == ' ')
                s.pop_back();
        }
        return s;
    }
    std::vector<long> Pixels(int datatype, long count) const
    {
        std::vector<long> v(static_cast<size_t>(count));
        long first[3] = {1, 1, 1};
        int status = 0;
        fits_read_pix(f, TLONG, first, count, nullptr, v.data(), nullptr, &status);
        EXPECT_EQ(status, 0);
        (void)datatype;
        return v;
    }
};

// A raw frame block: header and unpadded samples, memory row 0 = bottom row.
std::vector<uint8_t> MakeRaw(int w, int h, int bits, uint32_t fourcc,
                             const std::vector<uint16_t>& samples)
{
    const size_t bytes = bits > 8 ? 2 : 1;
    std::vector<uint8_t> block(40 + size_t(w * h) * bytes);
    BitmapInfoHeader hdr{};
    hdr.biSize = 40;
    hdr.biWidth = w;
    hdr.biHeight = h;
    hdr.biPlanes = 1;
    hdr.biBitCount = uint16_t(bits);
    hdr.biCompression = fourcc;
    std::memcpy(block.data(), &hdr, 40);
    for (size_t i = 0; i < samples.size(); ++i)
        std::memcpy(block.data() + 40 + i * bytes, &samples[i], bytes);
    return block;
}

const RawFrame* AsRaw(const std::vector<uint8_t>& b)
{
    return reinterpret_cast<const RawFrame*>(b.data());
}

uint32_t g_fourcc = 0;
int g_depth = 0;
int RecordingDeBayer(uint32_t fourcc, int32_t, int32_t, const void*, void*, uint8_t depth, uint8_t)
{
    g_fourcc = fourcc;
    g_depth = depth;
    return 0;
}

class FitsFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::lock_guard<std::mutex> guard(MetadataListLock());
        TheMetadataList() = MetadataList{};
        TheMetadataList().InitDefaults(true);
    }
    void TearDown() override { SetSdkDeBayer(nullptr); }
};

#include "AstropyExpected.inc"

uint16_t Sample16(const PackedDib* dib, int64_t storedRow, int64_t x, int c)
{
    uint16_t v;
    std::memcpy(&v, DibStoredRow(dib, storedRow) + (x * 3 + c) * 2, 2);
    return v;
}

} // namespace

TEST_F(FitsFileTest, MonoRoundTripKeepsTheTopRowOnTop)
{
    // 4x3 grey, stored row r (0 = bottom) holds 10*r + x.
    PackedDibPtr grey = AllocateDib(4, 3, 8);
    for (int r = 0; r < 3; ++r)
        for (int x = 0; x < 4; ++x)
            DibStoredRow(grey.get(), r)[x] = uint8_t(10 * r + x);
    PackedDibPtr grey24 = AllocateDib(4, 3, 24);
    for (int r = 0; r < 3; ++r)
        for (int x = 0; x < 12; ++x)
            DibStoredRow(grey24.get(), r)[x] = uint8_t(10 * r + x / 3);

    struct Case {
        const char* name;
        const PackedDib* image;
        bool onePlane;
    };
    const Case cases[] = {{"8-bit grey", grey.get(), false},
                          {"24-bit as one plane", grey24.get(), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = TempPath("mono.fits");
        ASSERT_EQ(SaveFitsImage(p.u16string(), c.image, false, {}, 0, false, c.onePlane), 0);
        {
            Fits f(p);
            EXPECT_EQ(f.Key("NAXIS"), "2");
            EXPECT_EQ(f.Key("COLORTYP"), "");
            EXPECT_EQ(f.Key("ROWORDER"), "TOP-DOWN");
            // FITS row 1 is the top image row (stored row 2).
            EXPECT_EQ(f.Pixels(TBYTE, 4), (std::vector<long>{20, 21, 22, 23}));
        }
        PackedDibPtr back = ReadFitsImage(p.u16string());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->header.biBitCount, 24);
        for (int r = 0; r < 3; ++r)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(DibStoredRow(back.get(), r)[3 * x + 1], 10 * r + x) << r << "," << x;
    }
}

TEST_F(FitsFileTest, ThreePlaneDeepRoundTrip)
{
    for (int bits : {48, 36, 33, 27}) {
        SCOPED_TRACE(bits);
        PackedDibPtr img = AllocateDib(3, 2, 48);
        img->header.biBitCount = uint16_t(bits);
        for (int r = 0; r < 2; ++r)
            for (int x = 0; x < 3; ++x)
                for (int c = 0; c < 3; ++c) {
                    const uint16_t v = uint16_t(1000 * r + 100 * x + c);
                    std::memcpy(DibStoredRow(img.get(), r) + (x * 3 + c) * 2, &v, 2);
                }
        const fs::path p = TempPath("rgb48.fits");
        ASSERT_EQ(
            SaveFitsImage(p.u16string(), img.get(), false, {}, FitsNoCompression, false, true), 0);
        {
            Fits f(p);
            EXPECT_EQ(f.Key("NAXIS3"), "3");
            EXPECT_EQ(f.Key("COLORTYP"), "RGB");
            EXPECT_EQ(f.Key("BITDEPTH"), std::to_string(bits));
            EXPECT_EQ(f.Key("BZERO"), "32768");
            // Plane 1 is red (the third sample), top row first.
            EXPECT_EQ(f.Pixels(TUSHORT, 3), (std::vector<long>{1002, 1102, 1202}));
        }
        PackedDibPtr back = ReadFitsImage(p.u16string());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->header.biBitCount, bits);
        for (int r = 0; r < 2; ++r)
            for (int x = 0; x < 3; ++x)
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(Sample16(back.get(), r, x, c), 1000 * r + 100 * x + c);
    }
}

TEST_F(FitsFileTest, CompressedFilesReadBack)
{
    PackedDibPtr img = AllocateDib(16, 8, 24);
    for (int r = 0; r < 8; ++r)
        for (int x = 0; x < 48; ++x)
            DibStoredRow(img.get(), r)[x] = uint8_t(r * 7 + x);
    for (int32_t compression : {int32_t(FitsGzip), int32_t(FitsRice), int32_t(FitsHcompress), 9}) {
        SCOPED_TRACE(compression);
        const fs::path p = TempPath("packed.fits");
        ASSERT_EQ(SaveFitsImage(p.u16string(), img.get(), false, {}, compression, false, false), 0);
        PackedDibPtr back = ReadFitsImage(p.u16string());
        ASSERT_TRUE(back);
        EXPECT_EQ(0, std::memcmp(DibBits(back.get()), DibBits(img.get()), 8 * 48));
    }
}

TEST_F(FitsFileTest, RiceFilesWithCutEdgeTilesReadBack)
{
    // Written by the FITS library itself: tiles of 4 x 3 over a 10 x 7 image leave the last
    // tiles of each row and column short, and noisy samples give raw and coded blocks alike.
    for (const int bitpix : {BYTE_IMG, USHORT_IMG}) {
        SCOPED_TRACE(bitpix);
        const fs::path p = TempPath("rice" + std::to_string(bitpix) + ".fits");
        fs::remove(p);
        fitsfile* f = nullptr;
        int status = 0;
        long axes[2] = {10, 7};
        long tile[2] = {4, 3};
        // The library writes compressed images only from samples of the image's own type.
        std::vector<long> px(70);
        std::vector<uint8_t> bytes(70);
        std::vector<uint16_t> words(70);
        for (size_t i = 0; i < px.size(); ++i) {
            px[i] = bitpix == BYTE_IMG ? long((i * 37) % 256) : long((i * 7919) % 65536);
            bytes[i] = uint8_t(px[i]);
            words[i] = uint16_t(px[i]);
        }
        fits_create_diskfile(&f, p.c_str(), &status);
        fits_set_compression_type(f, RICE_1, &status);
        fits_set_tile_dim(f, 2, tile, &status);
        fits_create_img(f, bitpix, 2, axes, &status);
        if (bitpix == BYTE_IMG)
            fits_write_img(f, TBYTE, 1, 70, bytes.data(), &status);
        else
            fits_write_img(f, TUSHORT, 1, 70, words.data(), &status);
        fits_close_file(f, &status);
        ASSERT_EQ(status, 0);
        PackedDibPtr back = ReadFitsImage(p.u16string());
        ASSERT_TRUE(back);
        // Mono data without ROWORDER, first row at the bottom: FITS row y is stored row y (the
        // record is bottom-up), each sample in the blue, green and red places.
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 10; ++x) {
                const long expected = px[size_t(y * 10 + x)];
                const long got = bitpix == BYTE_IMG ? long(DibStoredRow(back.get(), y)[3 * x])
                                                    : long(Sample16(back.get(), y, x, 0));
                EXPECT_EQ(got, expected) << x << "," << y;
            }
    }
}

TEST(FitsRiceTiles, StreamsAreWalkedAsTheDecoderReadsThem)
{
    // Hand-coded tiles: the first sample raw, then per block a code (3 bits for byte samples,
    // 4 for 16-bit) of -1 + its value: 0 a block of equal samples, 15 (16-bit) raw samples of
    // 16 bits, else Rice codes of a unary part ended by a one bit and code - 1 low bits.
    const struct {
        std::vector<uint8_t> tile;
        int64_t samples, blockSize, bytesPerSample;
        bool inside;
    } cases[] = {
        {{0x12, 0x34, 0x00}, 64, 32, 2, true},             // two codes 0000 in the last byte
        {{0x12, 0x34, 0x00}, 65, 32, 2, false},            // a third block has no code
        {{0x00, 0x00, 0x1F}, 4, 32, 2, true},              // code 0001, four samples "1"
        {{0x00, 0x00, 0x1F}, 5, 32, 2, false},             // a fifth sample past the end
        {{0x00, 0x00, 0x10, 0x00, 0x00}, 1, 32, 2, false}, // zeros to the end: no one bit
        {{0x00, 0x00, 0xF0, 0xAB, 0xCD}, 1, 32, 2, true},  // code 1111: one raw sample
        {{0x00, 0x00, 0xF0, 0xAB, 0xCD}, 2, 32, 2, false},
        {{0x05, 0x00}, 32, 16, 1, true}, // byte samples: two codes 000
        {{0x05, 0x00}, 33, 16, 1, false},
        {{0x05}, 1, 16, 1, false}, // nothing after the first sample
        {{}, 1, 32, 4, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RiceTileStaysInside(c.tile, c.samples, c.blockSize, c.bytesPerSample), c.inside)
            << c.tile.size() << " bytes, " << c.samples << " samples";
}

// The file names the pattern as seen from its top row; the reader hands the
// SDK the code of the same buffer it was written from, at either parity.
TEST_F(FitsFileTest, BayerPatternsAtBothParities)
{
    SetSdkDeBayer(&RecordingDeBayer);
    struct Case {
        uint32_t fourcc;
        int height;
        const char* filePattern;
        const char* offX;
        const char* offY;
    };
    const Case cases[] = {
        {FourccRggb, 4, "GBRG", "0", "1"}, {FourccGrbg, 4, "RGGB", "0", "0"},
        {FourccGbrg, 4, "BGGR", "1", "1"}, {FourccBggr, 4, "GRBG", "1", "0"},
        {FourccRggb, 5, "RGGB", "0", "0"}, {FourccGrbg, 5, "GBRG", "0", "1"},
        {FourccGbrg, 5, "GRBG", "1", "0"}, {FourccBggr, 5, "BGGR", "1", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.filePattern << " h" << c.height);
        // Mosaic by the SDK's reading of the code: letter k names cell
        // (column k/2, row k%2) of the bottom-up buffer.
        const char code[4] = {char(c.fourcc), char(c.fourcc >> 8), char(c.fourcc >> 16),
                              char(c.fourcc >> 24)};
        std::map<char, uint16_t> level{{'R', 200}, {'G', 100}, {'B', 50}};
        std::vector<uint16_t> samples;
        for (int r = 0; r < c.height; ++r)
            for (int x = 0; x < 4; ++x)
                samples.push_back(level[code[(x % 2) * 2 + (r % 2)]]);
        const auto raw = MakeRaw(4, c.height, 8, c.fourcc, samples);
        const fs::path p = TempPath("bayer.fits");
        ASSERT_EQ(SaveFitsBayer(p.u16string(), AsRaw(raw), false, {}, 0, false), 0);
        {
            Fits f(p);
            EXPECT_EQ(f.Key("COLORTYP"), c.filePattern);
            EXPECT_EQ(f.Key("BAYERPAT"), c.filePattern);
            EXPECT_EQ(f.Key("BAYOFFX"), c.offX);
            EXPECT_EQ(f.Key("BAYOFFY"), c.offY);
            EXPECT_EQ(f.Key("ROWORDER"), "TOP-DOWN");
            // The top-left 2x2 of the file spells the pattern.
            const auto px = f.Pixels(TBYTE, 8);
            const std::string seen{px[0] == 200   ? 'R'
                                   : px[0] == 100 ? 'G'
                                                  : 'B',
                                   px[1] == 200   ? 'R'
                                   : px[1] == 100 ? 'G'
                                                  : 'B',
                                   px[4] == 200   ? 'R'
                                   : px[4] == 100 ? 'G'
                                                  : 'B',
                                   px[5] == 200   ? 'R'
                                   : px[5] == 100 ? 'G'
                                                  : 'B'};
            EXPECT_EQ(seen, c.filePattern);
        }
        g_fourcc = 0;
        ASSERT_TRUE(ReadFitsImage(p.u16string()));
        EXPECT_EQ(g_fourcc, c.fourcc);
    }
}

// Files as other programs write them: a 3x2 grey array whose first stored row is 1 2 3, and a
// 4x4 mosaic whose first stored row starts R G, with and without a row order.
TEST_F(FitsFileTest, RowOrderKeywordDecidesWhichRowIsOnTop)
{
    SetSdkDeBayer(&RecordingDeBayer);
    struct Case {
        const char* rowOrder; // nullptr: no keyword
        const char* pattern;  // nullptr: grey or colour
        int planes;
        int topFirstSample; // grey and colour: the first (red) sample of the top row
        uint32_t fourcc;    // mosaic: the SDK code the reader passes on
    };
    const Case cases[] = {
        // A grey plane without the keyword: the first FITS row is the bottom image row.
        {nullptr, nullptr, 1, 4, 0},
        {"TOP-DOWN", nullptr, 1, 1, 0},
        {"BOTTOM-UP", nullptr, 1, 4, 0},
        {"top-down", nullptr, 1, 1, 0},
        // Three planes without the keyword: the first FITS row is the top image row.
        {nullptr, nullptr, 3, 1, 0},
        {"TOP-DOWN", nullptr, 3, 1, 0},
        {"BOTTOM-UP", nullptr, 3, 4, 0},
        {nullptr, "RGGB", 1, 0, FourccGrbg},
        {"BOTTOM-UP", "RGGB", 1, 0, FourccRggb},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.rowOrder ? c.rowOrder : "no keyword") << " "
                                        << (c.pattern ? c.pattern : "") << " " << c.planes);
        const fs::path p = TempPath("other.fits");
        fs::remove(p);
        const long w = c.pattern ? 4 : 3, h = c.pattern ? 4 : 2;
        std::vector<uint8_t> data(size_t(w * h * c.planes));
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i + 1);
        {
            fitsfile* f = nullptr;
            int status = 0;
            long axes[3] = {w, h, c.planes};
            fits_create_diskfile(&f, p.c_str(), &status);
            fits_create_img(f, BYTE_IMG, c.planes == 1 ? 2 : 3, axes, &status);
            fits_write_img(f, TBYTE, 1, LONGLONG(data.size()), data.data(), &status);
            if (c.rowOrder)
                fits_write_key(f, TSTRING, "ROWORDER", const_cast<char*>(c.rowOrder), nullptr,
                               &status);
            if (c.pattern)
                fits_write_key(f, TSTRING, "COLORTYP", const_cast<char*>(c.pattern), nullptr,
                               &status);
            fits_close_file(f, &status);
            ASSERT_EQ(status, 0);
        }
        g_fourcc = 0;
        PackedDibPtr back = ReadFitsImage(p.u16string());
        ASSERT_TRUE(back);
        if (c.pattern) {
            EXPECT_EQ(g_fourcc, c.fourcc);
            continue;
        }
        const uint8_t* top = DibStoredRow(back.get(), h - 1);
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(top[3 * x + 2], c.topFirstSample + x) << x;
    }
}

// Grey files as astropy writes them (no ROWORDER; 8-bit, unsigned 16-bit through BZERO, signed
// 16-bit) open the way up astropy and the other astronomy programs show them.
TEST_F(FitsFileTest, GreyFilesOfAstropyOpenAsAstropyShowsThem)
{
    const char* root = std::getenv("ORB_TEST_DATA");
    const fs::path folder = fs::path(root ? root : "tests/data") / "browser" / "fits";
    for (const AstropyGrey& c : AstropyGreyFiles) {
        SCOPED_TRACE(c.file);
        // Signed samples below zero have no place in 0..65535: the file is refused, saying so.
        const bool negative =
            std::any_of(std::begin(c.bottom), std::end(c.bottom), [](int v) { return v < 0; });
        FitsUnsupported why;
        PackedDibPtr image = ReadFitsImage((folder / c.file).u16string(), &why);
        EXPECT_EQ(why.belowZero, negative);
        if (negative) {
            EXPECT_FALSE(image);
            continue;
        }
        ASSERT_TRUE(image);
        const int32_t h = image->header.biHeight;
        ASSERT_EQ(image->header.biWidth, 5);
        ASSERT_EQ(h, 4);
        for (int x = 0; x < 5; ++x)
            for (int channel = 0; channel < 3; ++channel) {
                if (c.bitpix == 8) {
                    EXPECT_EQ(DibStoredRow(image.get(), h - 1)[3 * x + channel], c.top[x]) << x;
                    EXPECT_EQ(DibStoredRow(image.get(), 0)[3 * x + channel], c.bottom[x]) << x;
                } else {
                    EXPECT_EQ(Sample16(image.get(), h - 1, x, channel), c.top[x]) << x;
                    EXPECT_EQ(Sample16(image.get(), 0, x, channel), c.bottom[x]) << x;
                }
            }
    }
}

TEST_F(FitsFileTest, DeepRawFramesWithAndWithoutStretch)
{
    SetSdkDeBayer(&RecordingDeBayer);
    std::vector<uint16_t> samples(16);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint16_t(i * 273); // 0..4095
    const auto raw = MakeRaw(4, 4, 12, FourccRggb, samples);
    const fs::path p = TempPath("deep.fits");

    ASSERT_EQ(SaveFitsBayer(p.u16string(), AsRaw(raw), false, {}, 0, false), 0);
    {
        Fits f(p);
        EXPECT_EQ(f.Key("BITDEPTH"), "12");
        EXPECT_EQ(f.Pixels(TUSHORT, 16)[3], 4095); // top row = memory row 3
    }
    PackedDibPtr back = ReadFitsImage(p.u16string());
    ASSERT_TRUE(back);
    EXPECT_EQ(g_depth, 12);
    EXPECT_EQ(back->header.biBitCount, 36);

    ASSERT_EQ(SaveFitsBayer(p.u16string(), AsRaw(raw), false, {}, 0, true), 0);
    {
        Fits f(p);
        EXPECT_EQ(f.Key("BITDEPTH"), "");
        EXPECT_EQ(f.Pixels(TUSHORT, 16)[3], 65520);
    }
    back = ReadFitsImage(p.u16string());
    ASSERT_TRUE(back);
    EXPECT_EQ(g_depth, 16);
    EXPECT_EQ(back->header.biBitCount, 48);

    // Without the SDK's conversion a Bayer file still opens, as its grey mosaic.
    SetSdkDeBayer(nullptr);
    back = ReadFitsImage(p.u16string());
    ASSERT_TRUE(back);
    EXPECT_EQ(Sample16(back.get(), 3, 3, 0), 65520);
}

TEST_F(FitsFileTest, SignedSixteenBitSamples)
{
    // Signed 16-bit data without BZERO, as many programs write it: samples from 0 up are read as
    // CFITSIO reads them into unsigned 16 bits (0 stays black); a file with samples below 0 has
    // no such reading (CFITSIO reports an overflow) and is refused, saying so, instead of shown
    // with its 0 moved to the middle of the scale.
    struct Case {
        std::vector<int16_t> stored; // 3 x 2, first FITS row (the bottom one) first
        std::vector<uint16_t> shown; // empty: refused
    };
    const Case cases[] = {
        {{0, 1, 4095, 7, 100, 2000}, {0, 1, 4095, 7, 100, 2000}},
        {{0, 30000, 1, 2, 3, 32767}, {0, 30000, 1, 2, 3, 32767}},
        {{-1000, 0, 20000, 1, 2, 3}, {}},
        {{-32768, -1, 0, 1000, 32767, 5}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored[0]);
        const fs::path p = TempPath("signed.fits");
        fs::remove(p);
        {
            fitsfile* f = nullptr;
            int status = 0;
            long axes[2] = {3, 2};
            fits_create_diskfile(&f, p.c_str(), &status);
            fits_create_img(f, SHORT_IMG, 2, axes, &status);
            fits_write_img(f, TSHORT, 1, 6, const_cast<int16_t*>(c.stored.data()), &status);
            fits_close_file(f, &status);
            ASSERT_EQ(status, 0);
        }
        FitsUnsupported why;
        PackedDibPtr back = ReadFitsImage(p.u16string(), &why);
        if (c.shown.empty()) {
            EXPECT_FALSE(back);
            EXPECT_TRUE(why.belowZero);
            continue;
        }
        ASSERT_TRUE(back);
        EXPECT_FALSE(why.belowZero);
        for (int row = 0; row < 2; ++row)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(Sample16(back.get(), row, x, 0), c.shown[size_t(row * 3 + x)])
                    << row << "," << x;
    }
}

// Numbers and sexagesimal angles typed with decimal commas (as a German user types them) go into
// the header with decimal points: CFITSIO reads the site's latitude as a number again. Other
// texts keep their commas.
TEST_F(FitsFileTest, NumbersTypedWithDecimalCommasAreWrittenWithPoints)
{
    {
        std::lock_guard<std::mutex> guard(MetadataListLock());
        MetadataList& list = TheMetadataList();
        list.Find(u"sitelat").value = u"48,5";
        list.Find(u"sitelong").value = u"-70 36 0,5";
        list.Find(u"decobj").value = u"+12:30:45,25";
        list.Find(u"title").value = u"Night 1, clear";
        list.Find(u"airmass").value = u"1,25";
        ASSERT_TRUE(list.AddUserField(u"RAHOURS", u"5,5", u"str", true));
        ASSERT_TRUE(list.AddUserField(u"SEEING", u"2,5", u"real", true));
    }
    PackedDibPtr grey = AllocateDib(4, 3, 8);
    const fs::path p = TempPath("commas.fits");
    ASSERT_EQ(SaveFitsImage(p.u16string(), grey.get(), true, FitsHeaderValues{}, 0, false, false),
              0);
    Fits f(p);
    const struct {
        const char* name;
        const char* text;
    } texts[] = {
        {"SITELAT", "48.5"},          {"SITELONG", "-70 36 0.5"}, {"DEC_OBJ", "+12:30:45.25"},
        {"TITLE", "Night 1, clear"}, {"RAHOURS", "5.5"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(f.Key(t.name), t.text) << t.name;
    int status = 0;
    double latitude = 0, airmass = 0, seeing = 0;
    fits_read_key(f.f, TDOUBLE, "SITELAT", &latitude, nullptr, &status);
    fits_read_key(f.f, TDOUBLE, "AIRMASS", &airmass, nullptr, &status);
    fits_read_key(f.f, TDOUBLE, "SEEING", &seeing, nullptr, &status);
    EXPECT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(latitude, 48.5);
    EXPECT_DOUBLE_EQ(airmass, 1.25);
    EXPECT_DOUBLE_EQ(seeing, 2.5);
}

TEST_F(FitsFileTest, HeaderKeywordTable)
{
    {
        std::lock_guard<std::mutex> guard(MetadataListLock());
        MetadataList& list = TheMetadataList();
        list.Find(u"gain").enabled = false;
        list.Find(u"observer").value = u"Ann";
        list.Find(u"latitude").value = u"47.5S";
        list.Find(u"longitude").value = u"nowhere";
        list.Find(u"focal").value = u"1200.5mm";
        ASSERT_TRUE(list.AddUserField(u"BAD KEY", u"x", u"str", true)); // refused by the library
        ASSERT_TRUE(list.AddUserField(u"FOCUS", u"42", u"int", true));
        ASSERT_TRUE(list.AddUserField(u"OFF", u"1", u"int", false));
    }
    SetFitsSoftwareInfo({u"Orbelund", "4.11.21522", u""});
    FitsHeaderValues v;
    v.exposureSeconds = 0.25;
    v.gain = 150;
    v.model = "CAM-1";
    v.pixelWidth = 3.75f;
    v.binning = 2;
    v.observationDate = "2026-12-14T05:00:00";
    v.sensorTemperature = "-10.5";
    v.timestampMicroseconds = 123456789012;
    v.sequenceNumber = 7;
    PackedDibPtr grey = AllocateDib(4, 3, 8);
    const fs::path p = TempPath("keys.fits");
    ASSERT_EQ(SaveFitsImage(p.u16string(), grey.get(), true, v, 0, false, false), 0);
    Fits f(p);
    // Texts compare exactly, numbers by value, "" means absent.
    struct Key {
        const char* name;
        const char* text;
        double number;
    };
    const Key expected[] = {
        {"DATE-OBS", "2026-12-14T05:00:00", 0},
        {"DATE", "", 0},
        {"EXPTIME", nullptr, 0.25},
        {"EXPOSURE", nullptr, 0.25},
        {"GAIN", "", 0},
        {"XPIXSZ", nullptr, 3.75},
        {"YPIXSZ", "", 0},
        {"XBINNING", nullptr, 2},
        {"YBINNING", nullptr, 2},
        {"INSTRUME", "CAM-1", 0},
        {"OBJECT", "", 0},
        {"CCD-TEMP", nullptr, -10.5},
        {"SET-TEMP", "", 0},
        {"CREATOR", "Orbelund V4.11.21522", 0},
        {"SWCREATE", "Orbelund V4.11.21522", 0},
        {"TIMESTAM", nullptr, 123456789012.0},
        {"SEQUENCE", nullptr, 7},
        {"OBSERVER", "Ann", 0},
        {"LATITUDE", nullptr, -47.5},
        {"LONGITUD", "", 0},
        {"FOCALLEN", nullptr, 1200.5},
        {"FOCUS", nullptr, 42},
        {"OFF", "", 0},
    };
    for (const Key& k : expected) {
        const std::string got = f.Key(k.name);
        if (k.text) {
            EXPECT_EQ(got, k.text) << k.name;
        } else {
            ASSERT_FALSE(got.empty()) << k.name;
            EXPECT_DOUBLE_EQ(std::stod(got), k.number) << k.name;
        }
    }
}

// The site of the metadata page goes into a saved picture's header as given: a latitude
// without a longitude writes no LONGITUD, a given longitude of 0 writes one.
TEST_F(FitsFileTest, OnlyTheCoordinatesGivenAreWritten)
{
    const struct {
        const char16_t* latitude;
        const char16_t* longitude;
        std::optional<double> latitudeKey;
        std::optional<double> longitudeKey;
    } cases[] = {
        {u"48.5", u"", 48.5, std::nullopt},
        {u"", u"11.25W", std::nullopt, -11.25},
        {u"51.5", u"0", 51.5, 0.0},
        {u"", u"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.latitude).toStdString() + " / " +
                     QString::fromStdU16String(c.longitude).toStdString());
        UserMetadataValues user;
        {
            std::lock_guard<std::mutex> guard(MetadataListLock());
            MetadataList& list = TheMetadataList();
            list.Find(u"latitude").value = c.latitude;
            list.Find(u"longitude").value = c.longitude;
            user = UserMetadataOf(list);
        }
        // The save road's record: the picture's own fields, then the user's.
        ImageSaveInfo info{};
        ApplyUserMetadata(info, user);
        PackedDibPtr grey = AllocateDib(4, 3, 8);
        const fs::path p = TempPath("site.fits");
        fs::remove(p);
        ASSERT_EQ(WriteFitsWithSaveInfo(QString::fromStdString(p.string()), grey.get(), info, false,
                                        false),
                  0);
        fitsfile* f = nullptr;
        int status = 0;
        ASSERT_EQ(fits_open_diskfile(&f, p.c_str(), READONLY, &status), 0);
        for (const auto& [key, expected] :
             {std::pair{"LATITUDE", c.latitudeKey}, std::pair{"LONGITUD", c.longitudeKey}}) {
            double value = 0;
            int keyStatus = 0;
            fits_read_key(f, TDOUBLE, key, &value, nullptr, &keyStatus);
            if (expected) {
                EXPECT_EQ(keyStatus, 0) << key;
                EXPECT_DOUBLE_EQ(value, *expected) << key;
            } else {
                EXPECT_EQ(keyStatus, KEY_NO_EXIST) << key << " = " << value;
            }
            fits_clear_errmsg();
        }
        fits_close_file(f, &status);
        // Opened again, the picture keeps the site as the file names it.
        ImageSaveInfo back{};
        ReadFitsSaveFields(p.u16string(), back);
        EXPECT_EQ(HasLatitude(back), c.latitudeKey.has_value());
        EXPECT_EQ(HasLongitude(back), c.longitudeKey.has_value());
        if (c.longitudeKey) {
            EXPECT_EQ(back.longitude, int32_t(std::lround(*c.longitudeKey * 1e6)));
        }
    }
}

TEST(FitsHeaderText, SpellsEveryCharacterInPrintableAscii)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"M 42 - Orion", "M 42 - Orion"},
        {"J\xc3\xb6rg M\xc3\xbcller", "Jorg Muller"},
        {"\xc2\xa9 2024 \xc3\x85sa \xc3\x98stergaard", "(c) 2024 Asa Ostergaard"},
        {"Stra\xc3\x9f"
         "e",
         "Strasse"},
        {"\xce\xb1 Cen, \xce\xb2 Ori", "alpha Cen, beta Ori"},
        {"47\xc2\xb0"
         "30\xe2\x80\xb2 N",
         "47deg30' N"},
        {"5 \xc2\xb5m \xc2\xb1 0.5", "5 um +/- 0.5"},
        {"Cam\xe2\x84\xa2 \xc2\xbd", "CamTM 1/2"},
        {"\xe2\x80\x9cquoted\xe2\x80\x9d \xe2\x80\x93 dash", "\"quoted\" - dash"},
        {"tab\there\nline", "tab here line"},
        {"\xe6\x98\x9f \xd0\x96", "? ?"},      // a CJK and a Cyrillic letter
        {"bad \xff byte", "bad ? byte"},       // no UTF-8
        {"\xf0\x9f\x94\xad scope", "? scope"}, // beyond the 16-bit range
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitsHeaderText(c.in), c.out) << c.in;
}

TEST_F(FitsFileTest, NonAsciiHeaderTextIsSpelledNotBlanked)
{
    {
        std::lock_guard<std::mutex> guard(MetadataListLock());
        MetadataList& list = TheMetadataList();
        list.Find(u"observer").value = u"J\u00f6rg";
        list.Find(u"telescope").value = std::u16string(u"Newton ") + char16_t(0xD800); // damaged
        ASSERT_TRUE(list.AddUserField(u"RIGHTS", u"\u00a9 Ann", u"str", true));
    }
    FitsHeaderValues v;
    v.objectName = "\xce\xb1 Cen";
    PackedDibPtr grey = AllocateDib(4, 3, 8);
    const fs::path p = TempPath("ascii.fits");
    ASSERT_EQ(SaveFitsImage(p.u16string(), grey.get(), true, v, 0, false, false), 0);
    Fits f(p);
    EXPECT_EQ(f.Key("OBSERVER"), "Jorg");
    EXPECT_EQ(f.Key("TELESCOP"), "Newton ?");
    EXPECT_EQ(f.Key("RIGHTS"), "(c) Ann");
    EXPECT_EQ(f.Key("OBJECT"), "alpha Cen");
}

TEST_F(FitsFileTest, WithoutMetadataOnlyStructuralKeywords)
{
    const auto raw = MakeRaw(4, 4, 8, FourccGrbg, std::vector<uint16_t>(16, 9));
    FitsHeaderValues v;
    v.model = "CAM-1";
    v.exposureSeconds = 1;
    const fs::path p = TempPath("bare.fits");
    ASSERT_EQ(SaveFitsBayer(p.u16string(), AsRaw(raw), false, v, 0, false), 0);
    Fits f(p);
    int count = 0;
    int status = 0;
    fits_get_hdrspace(f.f, &count, nullptr, &status);
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
        char name[FLEN_KEYWORD], value[FLEN_VALUE];
        fits_read_keyn(f.f, i, name, value, nullptr, &status);
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"SIMPLE", "BITPIX", "NAXIS", "NAXIS1", "NAXIS2",
                                               "EXTEND", "COMMENT", "COMMENT", "ROWORDER",
                                               "COLORTYP", "BAYERPAT", "BAYOFFX", "BAYOFFY"}));
}

TEST_F(FitsFileTest, PathsAreAlwaysPlainFileNames)
{
    PackedDibPtr grey = AllocateDib(4, 3, 8);
    DibStoredRow(grey.get(), 2)[0] = 77;
    for (const char* name : {"a[1].fits", "b(2).fits", "c.fits[0]", "!d.fits", "e.fits.gz"}) {
        SCOPED_TRACE(name);
        const fs::path p = TempPath(name);
        fs::remove(p);
        ASSERT_EQ(SaveFitsImage(p.u16string(), grey.get(), false, {}, 0, false, false), 0);
        EXPECT_TRUE(fs::exists(p));
        PackedDibPtr back = ReadFitsImage(p.u16string());
        ASSERT_TRUE(back);
        EXPECT_EQ(DibStoredRow(back.get(), 2)[0], 77);
    }
    // Saving over an existing file replaces it; no temporary file is left.
    const fs::path p = TempPath("a[1].fits");
    DibStoredRow(grey.get(), 2)[0] = 78;
    ASSERT_EQ(SaveFitsImage(p.u16string(), grey.get(), false, {}, 0, false, false), 0);
    EXPECT_EQ(DibStoredRow(ReadFitsImage(p.u16string()).get(), 2)[0], 78);
    for (const auto& entry : fs::directory_iterator(p.parent_path()))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

TEST_F(FitsFileTest, UnsupportedImagesCreateNoFile)
{
    PackedDibPtr rgba = AllocateDib(4, 3, 32);
    PackedDibPtr palette = AllocateDib(4, 3, 8);
    DibColorTable(palette.get())[5].rgbRed = 1;
    PackedDibPtr one = AllocateDib(4, 3, 1);
    for (const PackedDib* image : {rgba.get(), palette.get(), one.get()}) {
        const fs::path p = TempPath("notimpl.fits");
        fs::remove(p);
        EXPECT_EQ(SaveFitsImage(p.u16string(), image, false, {}, 0, false, false),
                  FitsNotImplemented);
        EXPECT_FALSE(fs::exists(p));
    }
}

TEST_F(FitsFileTest, UnreadableFilesGiveNoImage)
{
    auto make = [](const char* name, int bitpix, std::vector<long> axes, bool negative) {
        const fs::path p = TempPath(name);
        fs::remove(p);
        fitsfile* f = nullptr;
        int status = 0;
        fits_create_diskfile(&f, p.c_str(), &status);
        fits_create_img(f, bitpix, int(axes.size()), axes.data(), &status);
        long n = 1;
        for (long a : axes)
            n *= a;
        std::vector<long> px(size_t(n), negative ? -5 : 1);
        fits_write_img(f, TLONG, 1, n, px.data(), &status);
        fits_close_file(f, &status);
        EXPECT_EQ(status, 0);
        return p;
    };
    // Sound files of a sample type or a number of planes the program does not hold say which
    // they have; a malformed one says nothing of the kind.
    const struct {
        fs::path path;
        int bitpix;
        int64_t planes;
    } cases[] = {
        {make("naxis1.fits", BYTE_IMG, {8}, false), 0, 0},
        {make("naxis4.fits", BYTE_IMG, {2, 2, 3, 2}, false), 0, 0},
        {make("naxis3_2.fits", BYTE_IMG, {4, 4, 2}, false), 0, 2},
        {make("naxis3_5.fits", SHORT_IMG, {4, 4, 5}, false), 0, 5},
        {make("float_cube.fits", FLOAT_IMG, {4, 4, 5}, false), 0, 5},
        {make("bitpix32.fits", LONG_IMG, {4, 4}, false), 32, 0},
        {make("bitpix64.fits", LONGLONG_IMG, {4, 4}, false), 64, 0},
        {make("float.fits", FLOAT_IMG, {4, 4}, false), -32, 0},
        {make("double.fits", DOUBLE_IMG, {4, 4}, false), -64, 0},
    };
    for (const auto& c : cases) {
        FitsUnsupported unsupported{99, 99};
        EXPECT_FALSE(ReadFitsImage(c.path.u16string(), &unsupported)) << c.path;
        EXPECT_EQ(unsupported.bitpix, c.bitpix) << c.path;
        EXPECT_EQ(unsupported.planes, c.planes) << c.path;
    }
    // A cube of one plane is a grey image.
    {
        PackedDibPtr one =
            ReadFitsImage(make("naxis3_1.fits", BYTE_IMG, {4, 3, 1}, false).u16string());
        ASSERT_TRUE(one);
        EXPECT_EQ(one->header.biWidth, 4);
        EXPECT_EQ(one->header.biHeight, 3);
        EXPECT_EQ(DibStoredRow(one.get(), 0)[0], 1);
    }

    // Truncated data, a header that promises a huge image, and no FITS at all.
    const fs::path good = make("good.fits", BYTE_IMG, {64, 64}, false);
    EXPECT_TRUE(ReadFitsImage(good.u16string()));
    std::vector<char> bytes(fs::file_size(good));
    std::ifstream(good, std::ios::binary).read(bytes.data(), std::streamsize(bytes.size()));
    auto store = [](const char* name, const std::vector<char>& b) {
        const fs::path p = TempPath(name);
        std::ofstream(p, std::ios::binary).write(b.data(), std::streamsize(b.size()));
        return p;
    };
    EXPECT_FALSE(
        ReadFitsImage(store("cut.fits", {bytes.begin(), bytes.begin() + 3000}).u16string()));
    std::vector<char> huge = bytes;
    const std::string axis1 = "NAXIS1  =                60000";
    const std::string axis2 = "NAXIS2  =                60000";
    const size_t at1 = std::string(huge.begin(), huge.end()).find("NAXIS1");
    const size_t at2 = std::string(huge.begin(), huge.end()).find("NAXIS2");
    std::copy(axis1.begin(), axis1.end(), huge.begin() + long(at1));
    std::copy(axis2.begin(), axis2.end(), huge.begin() + long(at2));
    EXPECT_FALSE(ReadFitsImage(store("huge.fits", huge).u16string()));
    EXPECT_FALSE(ReadFitsImage(store("text.fits", std::vector<char>(2880, 'x')).u16string()));
    EXPECT_FALSE(ReadFitsImage(u"/nonexistent/none.fits"));
}

TEST_F(FitsFileTest, WhiteOfEveryDepthIsShownWhite)
{
    // 4 x 4 files written with the library itself, every sample the full
    // scale of the depth that BITDEPTH names.
    struct Case {
        const char* name;
        int planes;
        const char* colorType;
        long bitDepth; // 0: no BITDEPTH
        long white;
        int bitCount;
    };
    const Case cases[] = {
        {"mono 12", 1, nullptr, 12, 4095, 36},
        {"mono 9", 1, nullptr, 9, 511, 27},
        {"mono 16", 1, nullptr, 0, 65535, 48},
        {"mosaic 9 without the SDK", 1, "RGGB", 9, 511, 27},
        {"mosaic 15 without the SDK", 1, "GBRG", 15, 32767, 45},
        {"three planes, depth 11", 3, "RGB", 11, 2047, 33},
        {"three planes, our bit count 36", 3, "RGB", 36, 4095, 36},
        {"three planes, our bit count 27", 3, "RGB", 27, 511, 27},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = TempPath("white.fits");
        fs::remove(p);
        fitsfile* f = nullptr;
        int status = 0;
        long axes[3] = {4, 4, 3};
        fits_create_diskfile(&f, p.c_str(), &status);
        fits_create_img(f, USHORT_IMG, c.planes == 3 ? 3 : 2, axes, &status);
        std::vector<long> px(size_t(16 * c.planes), c.white);
        fits_write_img(f, TLONG, 1, long(px.size()), px.data(), &status);
        if (c.colorType)
            fits_write_key(f, TSTRING, "COLORTYP", const_cast<char*>(c.colorType), "", &status);
        if (c.bitDepth != 0) {
            long depth = c.bitDepth;
            fits_write_key(f, TLONG, "BITDEPTH", &depth, "", &status);
        }
        fits_close_file(f, &status);
        ASSERT_EQ(status, 0);

        PackedDibPtr image = ReadFitsImage(p.u16string());
        ASSERT_TRUE(image);
        EXPECT_EQ(image->header.biBitCount, c.bitCount);
        EXPECT_EQ(DibToQImage(image.get()).pixel(1, 2), qRgb(255, 255, 255));
        PackedDibPtr shown24 = ConvertDib48To24(image.get());
        ASSERT_TRUE(shown24);
        EXPECT_EQ(DibStoredRow(shown24.get(), 1)[5], 255);
    }
}

TEST_F(FitsFileTest, OddDepthGreyImageKeepsItsDepthAsOnePlane)
{
    // A 27-bit grey image (9 significant bits) is written as one plane with
    // BITDEPTH 9 and comes back as the same 27-bit image.
    PackedDibPtr img = AllocateDib(3, 2, 48);
    img->header.biBitCount = 27;
    for (int r = 0; r < 2; ++r)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 3; ++c) {
                const uint16_t v = uint16_t(200 * r + 100 * x + 11);
                std::memcpy(DibStoredRow(img.get(), r) + (x * 3 + c) * 2, &v, 2);
            }
    const fs::path p = TempPath("grey27.fits");
    ASSERT_EQ(SaveFitsImage(p.u16string(), img.get(), false, {}, FitsNoCompression, false, true),
              0);
    {
        Fits f(p);
        EXPECT_EQ(f.Key("NAXIS"), "2");
        EXPECT_EQ(f.Key("BITDEPTH"), "9");
    }
    PackedDibPtr back = ReadFitsImage(p.u16string());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->header.biBitCount, 27);
    for (int r = 0; r < 2; ++r)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(Sample16(back.get(), r, x, 1), 200 * r + 100 * x + 11) << r << "," << x;
}

TEST_F(FitsFileTest, StoredFilesOfEveryKindOpen)
{
    // Files the program wrote (tests/data/browser/fits, also the fuzzer's seeds).
    const char* root = std::getenv("ORB_TEST_DATA");
    const fs::path folder = fs::path(root ? root : "tests/data") / "browser" / "fits";
    const struct {
        const char* name;
        int32_t width, height;
        int bitCount;
    } cases[] = {
        {"mono8.fits", 6, 4, 24},   {"rgb24.fits", 5, 3, 24},       {"rgb36.fits", 4, 3, 36},
        {"bayer12.fits", 8, 8, 36}, {"mono16_rice.fits", 8, 6, 48}, {"mono8_gzip.fits", 8, 6, 24},
    };
    for (const auto& c : cases) {
        PackedDibPtr image = ReadFitsImage((folder / c.name).u16string());
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->header.biWidth, c.width) << c.name;
        EXPECT_EQ(image->header.biHeight, c.height) << c.name;
        EXPECT_EQ(image->header.biBitCount, c.bitCount) << c.name;
    }
    // Damaged compressed files the fuzzer found, each refused before the
    // library meets what it cannot survive: tile descriptors pointing
    // gigabytes past the heap (a buffer sized by them), an image axis that is
    // no number, a tile size given twice and a RICE block size of 0 (a
    // division by zero), a GZIP tile that never ends (an endless inflate), a
    // "ZIMAGE ." card the library reads as ZIMAGE beside an axis that is no
    // number and no tile size (a division by zero), a table extension whose
    // row length is blank and row count missing (a column table allocated from
    // whatever the library made of them), the same allocation after a table
    // card that is no ASCII text, a Rice tile moved two bytes back
    // (a decoder that reads on past the tile's end).
    for (const char* name :
         {"damaged_tile_descriptors.fits", "damaged_tile_axis.fits", "damaged_tile_duplicate.fits",
          "damaged_tile_gzip.fits", "damaged_tile_rice.fits", "damaged_tile_keyword.fits",
          "damaged_table_header.fits", "damaged_table_text.fits", "damaged_tile_rice_stream.fits"})
        EXPECT_FALSE(ReadFitsImage((folder / name).u16string())) << name;
}

// A suite of its own, so that its process has read no other file before: the peak resident
// size it watches is the process's.
TEST(FitsHostileTable, ColumnCountIsCheckedBeforeTheLibraryAllocatesFromIt)
{
    // A small GZIP file of ours with its table's column count raised to five million: the
    // library would build (and fill) a column table of 800 MB for it before any check.
    const char* root = std::getenv("ORB_TEST_DATA");
    const fs::path file =
        fs::path(root ? root : "tests/data") / "browser" / "fits" / "damaged_table_columns.fits";
    ASSERT_LT(fs::file_size(file), 10000u);
    rusage before{};
    ASSERT_EQ(getrusage(RUSAGE_SELF, &before), 0);
    EXPECT_FALSE(ReadFitsImage(file.u16string()));
    rusage after{};
    ASSERT_EQ(getrusage(RUSAGE_SELF, &after), 0);
    // The peak resident size (kilobytes) may grow a little, never by hundreds of megabytes.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024);
}

TEST(FitsCards, KeywordsEndWhereTheLibraryEndsThem)
{
    // The library takes a card's name up to its first blank: "ZIMAGE ." is a ZIMAGE card, and
    // its header is checked as a compressed image's.
    auto card = [](const std::string& text) { return text + std::string(80 - text.size(), ' '); };
    const std::vector<std::string> garbled = {
        card("ZIMAGE .=                    T"), card("ZBITPIX =                    8"),
        card("ZNAXIS  =                    2"), card("ZNAXIS1 =         F          8"),
        card("ZNAXIS2 =                    6"), card("ZCMPTYPE= 'GZIP_1  '"), card("END")};
    EXPECT_FALSE(TileCompressionHeaderIsSound(garbled));
    std::vector<std::string> sound = garbled;
    sound[3] = card("ZNAXIS1 =                    8");
    EXPECT_TRUE(TileCompressionHeaderIsSound(sound));
}

TEST(FitsCards, IntegerValuesAsTheLibraryReadsThem)
{
    auto card = [](const char* keyword, const char* value) {
        std::string c =
            std::string(keyword) + std::string(8 - std::strlen(keyword), ' ') + "= " + value;
        c.resize(80, ' ');
        return c;
    };
    const struct {
        const char* value;
        std::optional<int64_t> expected;
    } cases[] = {
        {"                   8 / length", 8},
        {"-12", -12},
        {"+3/x", 3},
        {"         F          8", std::nullopt},
        {"'8'", std::nullopt},
        {"1e3", std::nullopt},
        {"", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitsCardInteger({card("ZNAXIS1", c.value)}, "ZNAXIS1"), c.expected) << c.value;
    EXPECT_EQ(FitsCardInteger({card("ZNAXIS1", "8"), card("ZNAXIS1", "9")}, "ZNAXIS1"),
              std::nullopt); // given twice
    EXPECT_EQ(FitsCardInteger({card("ZNAXIS2", "8")}, "ZNAXIS1"), std::nullopt);
}

TEST(FitsCards, CompressedImageExtensionStructure)
{
    auto card = [](const std::string& text) { return text + std::string(80 - text.size(), ' '); };
    // The table of a small GZIP-compressed 8 x 6 image, as a FITS writer lays it out: 6 rows of
    // one 16-byte descriptor, 300 bytes of heap.
    const std::vector<std::string> sound = {card("XTENSION= 'BINTABLE'"),
                                            card("BITPIX  =                    8"),
                                            card("NAXIS   =                    2"),
                                            card("NAXIS1  =                   16"),
                                            card("NAXIS2  =                    6"),
                                            card("PCOUNT  =                  300"),
                                            card("GCOUNT  =                    1"),
                                            card("TFIELDS =                    1"),
                                            card("TTYPE1  = 'COMPRESSED_DATA'"),
                                            card("TFORM1  = '1PB(50) '"),
                                            card("ZIMAGE  =                    T"),
                                            card("ZBITPIX =                    8"),
                                            card("ZNAXIS  =                    2"),
                                            card("ZNAXIS1 =                    8"),
                                            card("ZNAXIS2 =                    6"),
                                            card("ZCMPTYPE= 'GZIP_1  '"),
                                            card("END")};
    constexpr int64_t kData = 16 * 6 + 300;
    EXPECT_TRUE(CompressedImageExtensionIsSound(sound, kData));
    EXPECT_TRUE(CompressedImageExtensionIsSound(sound, kData + 2000)); // padding after it

    const struct {
        size_t index;     // card replaced
        const char* text; // its new text, "" to drop it
        int64_t dataBytes;
    } cases[] = {
        {3, "NAXIS1  =                   ", kData},       // blank row length
        {4, "", kData},                                   // row count missing
        {4, "NAXIS2  =                   -6", kData},     // negative row count
        {5, "PCOUNT  =                  301", kData},     // heap past the file's end
        {4, "NAXIS2  =      999999999999999", kData},     // rows past the file's end
        {7, "TFIELDS =                    0", kData},     // no column
        {7, "TFIELDS =                 1000", kData},     // more columns than a table may have
        {7, "TFIELDS = '1'", kData},                      // a column count that is no number
        {6, "GCOUNT  =                    2", kData},     // groups a table cannot have
        {1, "BITPIX  =                   16", kData},     // a table is bytes
        {2, "NAXIS   =                    3", kData},     // a table has two axes
        {0, "XTENSION= 'TABLE   '", kData},               // an ASCII table holds no image
        {10, "ZIMAGE  =                    F", kData},    // not a compressed image
        {10, "", kData},                                  // not a compressed image
        {13, "ZNAXIS1 =                    0", kData},    // the image's own sizes are checked too
        {3, "NAXIS1  =                   16", kData - 1}, // one byte short
        {3, "NAXIS1  =                   16 / width \xff\xff", kData}, // no ASCII
        {8, "TTYPE1  = 'COMPRESSED\tDATA'", kData},                    // a control character
    };
    for (const auto& c : cases) {
        std::vector<std::string> cards = sound;
        if (*c.text)
            cards[c.index] = card(c.text);
        else
            cards.erase(cards.begin() + long(c.index));
        EXPECT_FALSE(CompressedImageExtensionIsSound(cards, c.dataBytes))
            << c.index << ": " << c.text << " with " << c.dataBytes << " bytes";
    }
    // A card given twice may be met either way by the library's search.
    std::vector<std::string> twice = sound;
    twice.insert(twice.begin() + 5, card("NAXIS2  =                  900"));
    EXPECT_FALSE(CompressedImageExtensionIsSound(twice, kData));
}

// The comment, observer and notes typed in the metadata preferences with German letters: every
// card CFITSIO reads back spells them, none drops a letter.
TEST_F(FitsFileTest, UmlautsOfTheUsersTextsAreSpelledInEveryCard)
{
    {
        std::lock_guard<std::mutex> guard(MetadataListLock());
        MetadataList& list = TheMetadataList();
        for (const char16_t* key : {u"comment", u"observer", u"description"}) {
            MetadataField& field = list.Find(key);
            ASSERT_NE(&field, &list.none);
            field.enabled = true;
        }
        list.Find(u"comment").value = u"\u00fcber M\u00fcller Gr\u00f6\u00dfe";
        list.Find(u"observer").value = u"M\u00fcller";
        list.Find(u"description").value = u"Gr\u00f6\u00dfe";
    }
    PackedDibPtr grey = AllocateDib(4, 3, 8);
    const fs::path p = TempPath("umlauts.fits");
    ASSERT_EQ(SaveFitsImage(p.u16string(), grey.get(), true, {}, 0, false, false), 0);
    Fits f(p);
    EXPECT_EQ(f.Key("OBSERVER"), "Muller");
    int count = 0, status = 0;
    fits_get_hdrspace(f.f, &count, nullptr, &status);
    std::vector<std::string> cards;
    for (int i = 1; i <= count; ++i) {
        char card[FLEN_CARD];
        fits_read_record(f.f, i, card, &status);
        cards.emplace_back(card);
    }
    ASSERT_EQ(status, 0);
    const auto holds = [&cards](const std::string& text) {
        return std::any_of(cards.begin(), cards.end(), [&text](const std::string& card) {
            return card.find(text) != std::string::npos;
        });
    };
    EXPECT_TRUE(holds("uber Muller Grosse"));
    EXPECT_TRUE(holds("'Grosse"));
    EXPECT_FALSE(holds("Mller"));
    EXPECT_FALSE(holds("Gre"));
}
