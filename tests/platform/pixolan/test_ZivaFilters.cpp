// The processing library's filters: the ones built on an OpenCV function give exactly its
// result on the same rows; the others are checked on fixtures whose answer is known; every
// failure leaves the image as it was.
#include "platform/pixolan/Pixolan.h"
#include "platform/pixolan/ZivaFilters.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Samples per pixel. Every depth other than 8 counts as three, which holds for the 24, 36 and 48
// bits used here but would not for 1, 4 or 32.
int Channels(int bits)
{
    return bits == 8 ? 1 : 3;
}

// The stored rows of an 8-bit, 24-bit or deep-colour image as a matrix (a copy).
cv::Mat DibRows(const PackedDib* d)
{
    const int bits = d->header.biBitCount;
    // The 36-bit and 48-bit depths both land in the last type, as each of their samples fills a
    // 16-bit word.
    const int type = bits == 8 ? CV_8UC1 : bits == 24 ? CV_8UC3 : CV_16UC3;
    cv::Mat m(d->header.biHeight, d->header.biWidth, type);
    // Row 0 of the matrix is the first stored row, which is the bottom of the displayed picture.
    // Just the sample bytes are copied, so row padding never enters a comparison.
    for (int r = 0; r < m.rows; ++r)
        std::memcpy(m.ptr(r), DibStoredRow(d, r), m.cols * m.elemSize());
    return m;
}

// The reverse of DibRows, again without turning the rows over, so a filter and its OpenCV peer
// meet the same rows in the same order. The matrix type must match the depth, since the byte count
// of each row comes from the matrix.
PackedDibPtr FromRows(const cv::Mat& m, int bits)
{
    PackedDibPtr d = AllocateDib(m.cols, m.rows, bits);
    for (int r = 0; r < m.rows; ++r)
        std::memcpy(DibStoredRow(d.get(), r), m.ptr(r), m.cols * m.elemSize());
    return d;
}

// A smooth picture with an edge and fixed pseudo-random noise.
cv::Mat Picture(int w, int h, int bits, int noise = 12)
{
    cv::Mat m(h, w, bits == 8 ? CV_8UC1 : CV_8UC3);
    // The seed restarts with each call, so equal arguments give equal pictures, and a test may
    // build its expected input separately.
    uint32_t seed = 99;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * Channels(bits); ++x) {
            seed = seed * 1103515245u + 12345u;
            // The left half starts at 60 and the right at 180, and both rise by up to 39 towards
            // the last row. With noise of 12 the samples lie between 48 and 231, so nothing is
            // clipped.
            const int base = (x / Channels(bits) < w / 2 ? 60 : 180) + (y * 40) / h;
            // A noise of 12 takes the remainder by 25 and gives -12 to 12. A noise of 0 takes the
            // remainder by 1 and gives exactly the base picture. The upper bits of the seed are
            // used because the low bits of such a generator repeat quickly.
            const int n = int((seed >> 16) % uint32_t(2 * noise + 1)) - noise;
            m.ptr(y)[x] = cv::saturate_cast<uint8_t>(base + n);
        }
    return m;
}

// Mean squared difference of the first channel, which is the whole picture for the grey images
// compared here.
double Mse(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat d;
    cv::absdiff(a, b, d);
    // Squaring has to happen in floating point: in 8 bits a difference of 16 would already
    // saturate, as its square is 256.
    d.convertTo(d, CV_64F);
    return cv::mean(d.mul(d))[0];
}

bool Same(const cv::Mat& a, const cv::Mat& b)
{
    // Size and type are tested first because cv::norm throws on matrices that do not match. The
    // infinity norm is the largest single difference, so 0 means that every sample is equal.
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

} // namespace

TEST(ZivaFilters, OpenCvFiltersGiveOpenCvsResultOnTheSameRows)
{
    using Run = std::function<int(PackedDib*)>;
    using Peer = std::function<void(const cv::Mat&, cv::Mat&)>;
    // Each case pairs a filter call with the OpenCV call it must equal, which also pins how the
    // filter's whole-number arguments map to OpenCV's. In the bilateral case 5 and 20 correspond
    // to a colour sigma of 50 and a space sigma of 4, with the diameter of -1 letting OpenCV
    // derive the window from the space sigma.
    const struct {
        const char* what;
        int bits;
        Run run;
        Peer peer;
    } cases[] = {
        {"non-local means, colour", 24, [](PackedDib* d) { return ziva_nlm(d, 5, 5, 7, 21); },
         [](const cv::Mat& in, cv::Mat& out) {
             // Two strengths, then the template window and the search window. The grey case passes
             // 9 twice, while OpenCV's grey function takes a single strength.
             cv::fastNlMeansDenoisingColored(in, out, 5, 5, 7, 21);
         }},
        {"non-local means, grey", 8, [](PackedDib* d) { return ziva_nlm(d, 9, 9, 5, 11); },
         [](const cv::Mat& in, cv::Mat& out) { cv::fastNlMeansDenoising(in, out, 9, 5, 11); }},
        {"bilateral", 24, [](PackedDib* d) { return ziva_bilateral(d, 5, 20); },
         [](const cv::Mat& in, cv::Mat& out) { cv::bilateralFilter(in, out, -1, 50, 4); }},
        {"CLAHE, grey", 8, [](PackedDib* d) { return ziva_clahe(d, 10); },
         [](const cv::Mat& in, cv::Mat& out) {
             // The argument 10 corresponds to a clip limit of 1.0, on a grid of 8 by 8 tiles.
             cv::createCLAHE(1.0, cv::Size(8, 8))->apply(in, out);
         }},
        {"edge-preserving, recursive", 24,
         [](PackedDib* d) { return ziva_edgepreservingsmooth(d, 1, 60, 40); },
         [](const cv::Mat& in, cv::Mat& out) {
             // Mode 1 is the recursive filter, and the last argument is in hundredths: 40 becomes
             // a range sigma of 0.4.
             cv::edgePreservingFilter(in, out, cv::RECURS_FILTER, 60, 0.4f);
         }},
        {"edge-preserving, normalised", 24,
         [](PackedDib* d) { return ziva_edgepreservingsmooth(d, 2, 30, 20); },
         [](const cv::Mat& in, cv::Mat& out) {
             cv::edgePreservingFilter(in, out, cv::NORMCONV_FILTER, 30, 0.2f);
         }},
        {"detail enhance", 24, [](PackedDib* d) { return ziva_detailenhance(d, 60, 40); },
         [](const cv::Mat& in, cv::Mat& out) { cv::detailEnhance(in, out, 60, 0.4f); }},
        {"Laplacian sharpening", 24, [](PackedDib* d) { return ziva_laplaciansharp(d); },
         [](const cv::Mat& in, cv::Mat& out) {
             // The weights add up to 1 (5 less four neighbours), so flat areas keep their level.
             const cv::Mat k = (cv::Mat_<float>(3, 3) << 0, -1, 0, -1, 5, -1, 0, -1, 0);
             // Replicating the edge samples is part of the expected result: OpenCV's default
             // border mirrors instead and would give other values along the edges.
             cv::filter2D(in, out, -1, k, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
         }},
    };
    for (const auto& c : cases) {
        const cv::Mat picture = Picture(64, 48, c.bits);
        // The filter works in place on this copy, so the picture stays untouched as input for the
        // peer.
        PackedDibPtr d = FromRows(picture, c.bits);
        ASSERT_EQ(c.run(d.get()), ZivaDone) << c.what;
        cv::Mat expected;
        c.peer(picture, expected);
        EXPECT_TRUE(Same(DibRows(d.get()), expected)) << c.what;
    }
}

TEST(ZivaFilters, DecolorizationMakesANewGreyImageAsOpenCVDoes)
{
    const cv::Mat picture = Picture(40, 30, 24);
    PackedDibPtr d = FromRows(picture, 24);
    // A resolution set by hand lets the check below show that the new image takes it over from the
    // source.
    d->header.biXPelsPerMeter = 5000;
    // Taken after the resolution is set, so the final memcmp can cover header and samples
    // together.
    const PackedDibPtr before = CopyDib(d.get());
    int status = 1;
    PackedDibPtr grey(ziva_decolor(d.get(), &status));
    ASSERT_TRUE(grey);
    EXPECT_EQ(status, ZivaDone);
    EXPECT_EQ(grey->header.biBitCount, 8);
    EXPECT_TRUE(IsGreyDib(grey.get()));
    EXPECT_EQ(grey->header.biXPelsPerMeter, 5000);
    cv::Mat expected, boost;
    // OpenCV also hands back a colour-boosted picture through a required argument; it is not
    // compared.
    cv::decolor(picture, expected, boost);
    EXPECT_TRUE(Same(DibRows(grey.get()), expected));
    EXPECT_EQ(std::memcmp(d.get(), before.get(), size_t(DibTotalSize(d.get()))), 0);
    PackedDibPtr eight = AllocateDib(4, 4, 8);
    // An image that is already 8-bit is refused with a null result and a negative status.
    EXPECT_EQ(ziva_decolor(eight.get(), &status), nullptr);
    EXPECT_LT(status, 0);
}

TEST(ZivaFilters, DeinterlaceRemakesEverySecondDisplayedRow)
{
    // Display rows top to bottom: 10, 99, 30, 77, 50. Rows 1 and 3 become the mean of their
    // neighbours; stored rows run the other way.
    for (int bits : {8, 48}) {
        const int values[5] = {10, 99, 30, 77, 50};
        PackedDibPtr d = AllocateDib(3, 5, bits);
        for (int display = 0; display < 5; ++display)
            for (int i = 0; i < 3 * Channels(bits); ++i) {
                // Display row 0 is stored row 4, since the five rows are stored bottom up.
                uint8_t* row = DibStoredRow(d.get(), 4 - display);
                if (bits == 8)
                    row[i] = uint8_t(values[display]);
                else
                    reinterpret_cast<uint16_t*>(row)[i] = uint16_t(values[display] * 256);
            }
        ASSERT_EQ(ziva_deinterlace(d.get()), ZivaDone);
        const int expected[5] = {10, 20, 30, 40, 50};
        for (int display = 0; display < 5; ++display) {
            const uint8_t* row = DibStoredRow(d.get(), 4 - display);
            // At 48 bits the samples were scaled by 256, so the mean of 10 and 30 is (2560 + 7680)
            // / 2 = 5120, which divides back to 20.
            const int v = bits == 8 ? row[2] : reinterpret_cast<const uint16_t*>(row)[2] / 256;
            EXPECT_EQ(v, expected[display]) << bits << " row " << display;
        }
    }
    // An even count of rows: the last row has nothing below and takes the row above.
    PackedDibPtr even = AllocateDib(1, 2, 8);
    DibStoredRow(even.get(), 1)[0] = 70; // top
    DibStoredRow(even.get(), 0)[0] = 5;
    ASSERT_EQ(ziva_deinterlace(even.get()), ZivaDone);
    EXPECT_EQ(DibStoredRow(even.get(), 0)[0], 70);
}

TEST(ZivaFilters, DenoisersBringANoisyPictureCloserToTheClean)
{
    // Both pictures share the same base, so they differ by the noise alone. At 25 it still keeps
    // every sample between 35 and 244, so no noise is lost to clipping.
    const cv::Mat clean = Picture(96, 64, 8, 0);
    const cv::Mat noisy = Picture(96, 64, 8, 25);
    const double before = Mse(noisy, clean);
    const struct {
        const char* what;
        std::function<int(PackedDib*)> run;
    } cases[] = {
        {"BM3D", [](PackedDib* d) { return ziva_bm3d(d, 4, 8, 16); }},
        {"BM3D, small blocks", [](PackedDib* d) { return ziva_bm3d(d, 3, 4, 9); }},
        {"adaptive Wiener", [](PackedDib* d) { return ziva_awf(d); }},
    };
    for (const auto& c : cases) {
        PackedDibPtr d = FromRows(noisy, 8);
        ASSERT_EQ(c.run(d.get()), ZivaDone) << c.what;
        // At least 30 percent of the error must go. Even noise from -25 to 25 has a mean square of
        // about 217, so the result must come below roughly 152.
        EXPECT_LT(Mse(DibRows(d.get()), clean), before * 0.7) << c.what;
    }
    // A flat picture has nothing to remove.
    for (const auto& c : cases) {
        PackedDibPtr flat = FromRows(cv::Mat(40, 40, CV_8UC1, cv::Scalar(123)), 8);
        ASSERT_EQ(c.run(flat.get()), ZivaDone) << c.what;
        // The comparison makes a mask that is non-zero wherever a sample differs from 123, so a
        // count of 0 demands an exact result without tolerance.
        EXPECT_EQ(cv::countNonZero(DibRows(flat.get()) != 123), 0) << c.what;
    }
}

TEST(ZivaFilters, LocalColourCorrectionLiftsDarkAndLowersBrightSurroundings)
{
    for (const auto& [level, lighter] : {std::pair{40, true}, std::pair{215, false}}) {
        PackedDibPtr d = FromRows(cv::Mat(30, 30, CV_8UC3, cv::Scalar::all(level)), 24);
        ASSERT_EQ(ziva_llc(d.get(), 10), ZivaDone);
        const double mean = cv::mean(DibRows(d.get()))[0];
        // The mean must lie above the level for the dark picture (40) and must not for the bright
        // one (215).
        EXPECT_EQ(mean > level, lighter) << level << " became " << mean;
    }
}

TEST(ZivaFilters, DeepColourKeepsItsDepth)
{
    // A flat 12-bit picture (level 1000, above what 8 bits hold) stays flat at its level through
    // the filters that smooth or sharpen.
    const std::function<int(PackedDib*)> runs[] = {
        [](PackedDib* d) { return ziva_edgepreservingsmooth(d, 1, 60, 40); },
        [](PackedDib* d) { return ziva_detailenhance(d, 60, 40); },
        [](PackedDib* d) { return ziva_bilateral(d, 5, 20); },
        [](PackedDib* d) { return ziva_unsharp_mask(d, 2, 5, 1); },
        [](PackedDib* d) { return ziva_laplaciansharp(d); },
        [](PackedDib* d) { return ziva_awf(d); },
    };
    for (size_t i = 0; i < std::size(runs); ++i) {
        PackedDibPtr d = AllocateDib(20, 12, 36);
        for (int r = 0; r < 12; ++r) {
            auto* p = reinterpret_cast<uint16_t*>(DibStoredRow(d.get(), r));
            // 20 pixels of three samples make 60 words per row.
            for (int k = 0; k < 60; ++k)
                p[k] = 1000;
        }
        ASSERT_EQ(runs[i](d.get()), ZivaDone) << i;
        const cv::Mat out = DibRows(d.get());
        double lo = 0, hi = 0;
        // minMaxLoc accepts one channel when no positions are asked to be ignored, so the three
        // channels are laid out as one.
        cv::minMaxLoc(out.reshape(1), &lo, &hi);
        // The tolerance is tight enough to reveal a detour through 8 bits: 1000 shifted down by
        // four bits and back gives 992, which is 8 away.
        EXPECT_NEAR(lo, 1000, 4) << i;
        EXPECT_NEAR(hi, 1000, 4) << i;
    }
    // AMSR stretches a deep picture to its own full scale, not to 8 bits.
    PackedDibPtr ramp = AllocateDib(64, 8, 36);
    for (int r = 0; r < 8; ++r) {
        auto* p = reinterpret_cast<uint16_t*>(DibStoredRow(ramp.get(), r));
        // The ramp runs from 500 to 500 + 30 * 63 = 2390, well short of the 12-bit maximum, so
        // reaching 4095 below takes a real stretch.
        for (int x = 0; x < 64; ++x)
            p[3 * x] = p[3 * x + 1] = p[3 * x + 2] = uint16_t(500 + 30 * x);
    }
    ASSERT_EQ(ziva_amsr(ramp.get()), ZivaDone);
    double lo = 0, hi = 0;
    cv::minMaxLoc(DibRows(ramp.get()).reshape(1), &lo, &hi);
    EXPECT_EQ(hi, 4095);
}

TEST(ZivaFilters, RefusalsAndFailuresLeaveTheImageAsItWas)
{
    const cv::Mat picture = Picture(32, 24, 24);
    const std::function<int(PackedDib*)> refused24[] = {
        [](PackedDib* d) { return ziva_bm3d(d, 2, 8, 16); },                  // grey only
        [](PackedDib* d) { return ziva_nlm(d, 5, 5, 0, 21); },                // no window
        [](PackedDib* d) { return ziva_unsharp_mask(d, 0, 5, 1); },           // no radius
        [](PackedDib* d) { return ziva_edgepreservingsmooth(d, 3, 60, 40); }, // no such mode
        [](PackedDib* d) { return ziva_bm3d(d, 2, 6, 16); }, // block not a power of two
    };
    for (size_t i = 0; i < std::size(refused24); ++i) {
        PackedDibPtr d = FromRows(picture, 24);
        // The exact code matters here, as does the picture: a refused call must not have written
        // any sample.
        EXPECT_EQ(refused24[i](d.get()), ZivaUnsupported) << i;
        EXPECT_TRUE(Same(DibRows(d.get()), picture)) << i;
    }
    // Layouts none of them serve.
    for (int bits : {1, 4, 32}) {
        PackedDibPtr d = AllocateDib(8, 8, bits);
        const PackedDibPtr before = CopyDib(d.get());
        EXPECT_EQ(ziva_laplaciansharp(d.get()), ZivaUnsupported) << bits;
        EXPECT_EQ(ziva_clahe(d.get(), 10), ZivaUnsupported) << bits;
        // The whole block is compared, header and any colour table included, because DibRows
        // cannot read these depths.
        EXPECT_EQ(std::memcmp(d.get(), before.get(), size_t(DibTotalSize(d.get()))), 0) << bits;
    }
    EXPECT_EQ(ziva_awf(nullptr), ZivaUnsupported);
    // A sigma of 0 smooths (or enhances) nothing: the picture stays, where the library function
    // itself would have turned it black or white.
    for (const auto& run : {std::function<int(PackedDib*)>([](PackedDib* d) {
                                return ziva_edgepreservingsmooth(d, 1, 0, 40);
                            }),
                            std::function<int(PackedDib*)>(
                                [](PackedDib* d) { return ziva_detailenhance(d, 60, 0); })}) {
        PackedDibPtr d = FromRows(picture, 24);
        // Unlike the refusals above, a sigma of 0 counts as success, so callers see ZivaDone with
        // an unchanged picture.
        EXPECT_EQ(run(d.get()), ZivaDone);
        EXPECT_TRUE(Same(DibRows(d.get()), picture));
    }
}
