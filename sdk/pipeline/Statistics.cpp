// Brightness readers, the measurement step of auto exposure, relative rectangles and histograms.
#include "sdk/pipeline/Statistics.h"

#include "sdk/pipeline/AutoExposure.h"
#include "sdk/pipeline/CheckedConvert.h"
#include "sdk/pipeline/MeasureArea.h"
#include "sdk/pipeline/PlServices.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pel {
namespace {

// Turns frames into brightness figures and histograms. The intensity readers clamp a rectangle to
// the frame, divide a sum over it by its pixel count and cap the result at 255, or return -1 when
// no area is left; the sum comes from the samples or from totals stored in a trailer behind them.
// PL_MeasureBrightness chooses a reader by pixel format and passes the result to AutoExposure
// under paramMutex. Histograms are counted into caller-owned tables, and PL_BuildHistogram
// publishes the normalised form under histMutex. Right and bottom edges are exclusive in the
// readers.
struct ClampedRect {
    int32_t left, top, right, bottom;
    uint64_t count;
};

// The rectangle limited to the frame; false when nothing is left.
bool ClampRect(int32_t width, int32_t height, const PlRect* rc, ClampedRect* out)
{
    if (rc == nullptr || width <= 0 || height <= 0) {
        return false;
    }
    // A rectangle of [-10, 0, 50, 20] on a 40 x 30 frame becomes [0, 0, 40, 20], with a count of
    // 800.
    out->left = std::max(rc->left, 0);
    out->top = std::max(rc->top, 0);
    out->right = std::min(rc->right, width);
    out->bottom = std::min(rc->bottom, height);
    // Catches inverted rectangles as well as those wholly outside the frame: a left edge of 50 on
    // a width of 40 meets a right edge of 40. A true result therefore means count is at least 1,
    // and the readers rely on that when they divide by it.
    if (out->right <= out->left || out->bottom <= out->top) {
        return false;
    }
    out->count = static_cast<uint64_t>(out->right - out->left) *
                 static_cast<uint64_t>(out->bottom - out->top);
    return true;
}

// Weighted trailer sums of the auto-exposure rectangle (words 0..2), each first brought to
// 8 bits when depth > 8.
uint32_t TrailerMean(const char* name, const uint8_t* trailer, uint8_t depth, uint64_t count)
{
    int64_t s0 = TrailerWord(trailer, 0);
    int64_t s1 = TrailerWord(trailer, 1);
    int64_t s2 = TrailerWord(trailer, 2);
    if (TraceOn()) {
        LogPrintf("%s: %lld, %lld, %lld", name, static_cast<long long>(s0),
                  static_cast<long long>(s1), static_cast<long long>(s2));
    }
    if (depth > 8) {
        // For 12-bit sums d is 16. The cap of 62 keeps the shift inside a signed 64-bit value
        // whatever depth is passed.
        const int64_t d = int64_t{1} << std::min<int>(depth - 8, 62);
        s0 /= d;
        s1 /= d;
        s2 /= d;
    }
    // These are the BT.601 luma weights, so word 0 is weighted as red, word 1 as green and word 2
    // as blue.
    const double v = 0.587 * static_cast<double>(s1) + 0.299 * static_cast<double>(s0) +
                     0.114 * static_cast<double>(s2);
    const auto v32 = static_cast<uint32_t>(TruncClamp(v, 0, UINT32_MAX));
    return static_cast<uint32_t>(v32 / count);
}

// Adds up the samples of an already clamped rectangle. Rows are taken as packed, width samples
// each without padding, and stored bottom-up: in a frame 100 rows high, rectangle row 0 is stored
// row 99.
template <typename S>
uint64_t SumRect(int32_t width, int32_t height, const ClampedRect& c, const S* p)
{
    uint64_t sum = 0;
    for (int32_t y = c.top; y < c.bottom; ++y) {
        const S* row = p + static_cast<std::size_t>(height - 1 - y) * width;
        for (int32_t x = c.left; x < c.right; ++x) {
            sum += row[x];
        }
    }
    return sum;
}

// Predicts the sum a binned picture would give by multiplying and capping each sample before
// adding it. With summed = 4 and a ceiling of 255, samples 100 and 20 count as 255 and 80, a mean
// of 167; capping only the mean would give 240 and miss the clipped highlight.
template <typename S>
uint64_t SumRectSummed(int32_t width, int32_t height, const ClampedRect& c, uint32_t summed,
                       uint64_t ceiling, const S* p)
{
    uint64_t sum = 0;
    for (int32_t y = c.top; y < c.bottom; ++y) {
        const S* row = p + static_cast<std::size_t>(height - 1 - y) * width;
        for (int32_t x = c.left; x < c.right; ++x) {
            sum += std::min<uint64_t>(uint64_t{row[x]} * summed, ceiling);
        }
    }
    return sum;
}

// Whether a summed picture is measured from its own samples: Bayer and mono formats whose
// samples the measure reads anyway, not a camera that sends its own brightness.
template <typename Sample> bool SummedFromSamples(const PL<Sample>* pl, const FrameInfo* info)
{
    const uint8_t f = pl->pixelFormatIndex;
    // PL_MeasureBrightness uses this answer twice: true selects measuring with the factor applied
    // per sample, false lets the factor be applied to the finished mean. Sharing one test keeps
    // the factor from being applied twice. The formats listed are those its switch reads as plain
    // samples.
    return info->summed > 1 && !pl->hasAePercent && (f <= 4 || f == 10);
}

} // namespace

// Brightness of an 8-bit frame as it will look after binning by sums. Each product stops at 255,
// the white of a byte sample.
int32_t GetSummedIntensityByte(int32_t width, int32_t height, const PlRect* rect, uint32_t summed,
                               const uint8_t* samples)
{
    ClampedRect c;
    if (samples == nullptr || !ClampRect(width, height, rect, &c)) {
        return -1;
    }
    const uint64_t mean = SumRectSummed(width, height, c, summed, 255, samples) / c.count;
    if (TraceOn()) {
        LogPrintf("%s = %llu", "GetSummedIntensityByte", static_cast<unsigned long long>(mean));
    }
    return static_cast<int32_t>(std::min<uint64_t>(mean, 255));
}

// The 16-bit counterpart, where the caller supplies the ceiling because the binned sum may stop at
// the bit depth or at the full 16 bits.
int32_t GetSummedIntensityUshort(int32_t width, int32_t height, const PlRect* rect, uint8_t depth,
                                 uint32_t summed, uint32_t ceiling, const uint16_t* samples)
{
    ClampedRect c;
    if (samples == nullptr || !ClampRect(width, height, rect, &c)) {
        return -1;
    }
    uint64_t mean = SumRectSummed(width, height, c, summed, ceiling, samples) / c.count;
    if (depth > 8) {
        // Brought to 8 bits only after averaging. At 12 bits with summed = 4, samples of 800 give
        // 3200 and then 200; samples of 2000 under a ceiling of 65535 give 500, which the return
        // caps at 255.
        mean >>= std::min<int>(depth - 8, 62);
    }
    if (TraceOn()) {
        LogPrintf("%s = %llu", "GetSummedIntensityUshort", static_cast<unsigned long long>(mean));
    }
    return static_cast<int32_t>(std::min<uint64_t>(mean, 255));
}

// Mean of an 8-bit frame. depth describes the trailer sums only and is ignored when the samples
// themselves are read.
int32_t GetAverageIntensityByte(int32_t width, int32_t height, const PlRect* rect, uint8_t depth,
                                bool trailer, const uint8_t* samples)
{
    ClampedRect c;
    if (samples == nullptr || !ClampRect(width, height, rect, &c)) {
        return -1;
    }
    uint32_t mean;
    // The trailer starts right after the width * height sample bytes. Its sums are divided by the
    // clamped rectangle's count, so they must cover that same rectangle for the mean to be right.
    if (trailer) {
        mean = TrailerMean("GetAverageIntensityByte",
                           samples + static_cast<std::size_t>(width) * height, depth, c.count);
    } else {
        mean = static_cast<uint32_t>(SumRect(width, height, c, samples) / c.count);
    }
    if (TraceOn()) {
        LogPrintf("%s = %u", "GetAverageIntensityByte", mean);
    }
    return mean > 255 ? 255 : static_cast<int32_t>(mean);
}

int32_t GetAverageIntensityUshort(int32_t width, int32_t height, const PlRect* rect, uint8_t depth,
                                  bool trailer, const uint16_t* samples)
{
    ClampedRect c;
    if (samples == nullptr || !ClampRect(width, height, rect, &c)) {
        // A null rectangle is rejected without a log line, because the message reads its four
        // edges.
        if (TraceOn() && rect != nullptr) {
            LogPrintf("%s: bad, w = %d, h = %d, rc = [%d, %d, %d, %d]", "GetAverageIntensityUshort",
                      width, height, rect->left, rect->top, rect->right, rect->bottom);
        }
        return -1;
    }
    int64_t mean;
    if (trailer) {
        // The offset is in bytes, two per sample. Unlike TrailerMean, this branch weights the sums
        // at full depth and leaves the reduction to 8 bits to the shared step below.
        const uint8_t* t = reinterpret_cast<const uint8_t*>(samples) +
                           static_cast<std::size_t>(width) * height * 2;
        const double v = 0.587 * static_cast<double>(TrailerWord(t, 1)) +
                         0.299 * static_cast<double>(TrailerWord(t, 0)) +
                         0.114 * static_cast<double>(TrailerWord(t, 2));
        mean = TruncClamp(v, INT64_MIN, INT64_MAX) / static_cast<int64_t>(c.count);
    } else {
        mean = static_cast<int64_t>(SumRect(width, height, c, samples) / c.count);
    }
    if (depth > 8) {
        // Applies to both sources: a 12-bit mean of 3200 is divided by 16 and becomes 200.
        mean /= int64_t{1} << std::min<int>(depth - 8, 62);
    }
    if (TraceOn()) {
        LogPrintf("%s = %lld", "GetAverageIntensityUshort", static_cast<long long>(mean));
    }
    return static_cast<int32_t>(std::min<int64_t>(mean, 255));
}

// Mean luma of a frame with two bytes per pixel, each luma byte being translated through the luma
// table first. Without a trailer only format indexes 6 and 11 add anything; any other index yields
// 0, not -1.
int32_t GetAverageIntensityYuv(int32_t width, int32_t height, const PlRect* rect,
                               const uint8_t* samples, const int32_t luma[256], bool trailer,
                               uint8_t formatIndex, uint8_t depth)
{
    ClampedRect c;
    if (samples == nullptr || luma == nullptr || !ClampRect(width, height, rect, &c)) {
        return -1;
    }
    if (trailer) {
        const uint32_t mean =
            TrailerMean("GetAverageIntensityYuv",
                        samples + 2 * static_cast<std::size_t>(width) * height, depth, c.count);
        if (TraceOn()) {
            LogPrintf("%s = %llu", "GetAverageIntensityYuv", static_cast<unsigned long long>(mean));
        }
        return mean > 255 ? 255 : static_cast<int32_t>(mean);
    }
    int64_t sum = 0;
    const std::size_t rowBytes = 2 * static_cast<std::size_t>(width);
    for (int32_t y = c.top; y < c.bottom; ++y) {
        const uint8_t* row = samples + static_cast<std::size_t>(height - 1 - y) * rowBytes;
        if (formatIndex == 6) {
            // Pixel pairs of four bytes whose last two bytes are the lumas, read from the pair
            // that holds the rectangle's first pixel.
            const int32_t groups = (c.right - c.left - 1) / 2 + 1;
            const uint8_t* g = row + 2 * static_cast<std::size_t>(c.left) + 2;
            const uint8_t* end = row + rowBytes;
            // Each step covers two pixels. For columns 4 to 7 there are two groups: bytes 10 and
            // 11, then 14 and 15. The test against end stops the reads at the last byte of the
            // row.
            for (int32_t k = 0; k < groups && g + 2 <= end; ++k, g += 4) {
                sum += luma[g[0]] + luma[g[1]];
            }
        } else if (formatIndex == 11) {
            for (int32_t x = c.left; x < c.right; ++x) {
                // Here the luma is the second byte of each pixel, so column 5 is read from byte
                // 11.
                sum += luma[row[2 * static_cast<std::size_t>(x) + 1]];
            }
        }
    }
    const int64_t mean = sum / static_cast<int64_t>(c.count);
    if (TraceOn()) {
        LogPrintf("%s = %llu", "GetAverageIntensityYuv", static_cast<unsigned long long>(mean));
    }
    // The table entries are signed, so the mean can fall below zero and is limited on both sides.
    // This keeps it apart from the -1 that reports bad input.
    return mean < 0 ? 0 : (mean > 255 ? 255 : static_cast<int32_t>(mean));
}

// Reports one and a half times the mean. Multiplying before the divisions keeps the fraction: a
// sum of 101 over one pixel gives 303 / 2 = 151. Means from 170 upwards read as 255.
int32_t GetAverageIntensityByteScaled(int32_t width, int32_t height, const PlRect* rect,
                                      const uint8_t* samples)
{
    ClampedRect c;
    if (samples == nullptr || !ClampRect(width, height, rect, &c)) {
        return -1;
    }
    const uint64_t mean = 3 * SumRect(width, height, c, samples) / 2 / c.count;
    return mean > 255 ? 255 : static_cast<int32_t>(mean);
}

// Obtains one brightness figure, from the camera's own values in info or from the frame, and runs
// an exposure step on it. The result is an event code for the caller: 13 when AutoExposure returns
// 1, 14 when a one-shot run ends with another non-zero result, and 0 for nothing to report, which
// includes input that cannot be measured.
template <typename Sample>
uint32_t PL_MeasureBrightness(PL<Sample>* pl, const uint8_t* frame, const PlRect* roi,
                              const FrameInfo* info)
{
    if (pl == nullptr || info == nullptr) {
        return 0;
    }
    const PlParams& p = pl->params;
    int32_t brightness;
    if (pl->hasAePercent) {
        // The limit at INT32_MAX keeps a large unsigned reading from turning negative in the
        // conversion.
        brightness = static_cast<int32_t>(std::min<uint32_t>(
            p.aePercent == 0 || p.aePercent == 100 ? info->brightness[0] : info->brightness[1],
            INT32_MAX));
    } else {
        if (frame == nullptr) {
            return 0;
        }
        PlRect r = RectOf(pl, &PL<Sample>::aeRectPx);
        int32_t width = pl->rawWidth;
        int32_t height = pl->rawHeight;
        if (roi != nullptr) {
            // The measuring rectangle must lie wholly inside the region. It is not trimmed to fit:
            // a partial overlap skips the exposure step for this frame.
            if (r.left < roi->left || r.right > roi->right || r.top < roi->top ||
                r.bottom > roi->bottom) {
                if (TraceOn()) {
                    LogPrintf("%s: bad roi, ae = [%d, %d, %d, %d], roi = [%d, %d, %d, %d]",
                              "AutoExposure", r.left, r.top, r.right, r.bottom, roi->left, roi->top,
                              roi->right, roi->bottom);
                }
                return 0;
            }
            // The frame holds only the region, so the rectangle moves to the region's origin.
            // [500, 400, 700, 600] inside a region of [400, 300, 1200, 900] becomes [100, 100,
            // 300, 300] in an 800 x 600 frame.
            r = PlRect{r.left - roi->left, r.top - roi->top, r.right - roi->left,
                       r.bottom - roi->top};
            width = roi->right - roi->left;
            height = roi->bottom - roi->top;
        }
        // 0xFF stands in for the format index when summed samples are to be measured, so that this
        // case overrides the per-format ones.
        switch (SummedFromSamples(pl, info) ? 0xFF : pl->pixelFormatIndex) {
        case 0xFF:
            // The picture is binned by sums after this measure: it is measured as it will be
            // delivered, from its own samples, each counted that many times and stopping where
            // the sum stops. The statistics of a camera's processor (a trailer) are taken ahead
            // of its tone table, and a sum of toned samples is far brighter than the toned sum
            // they would predict: the exposure settled on them left the summed picture white.
            brightness = pl->bitDepth == 8
                             ? GetSummedIntensityByte(width, height, &r, info->summed, frame)
                             : GetSummedIntensityUshort(
                                   width, height, &r, pl->bitDepth, info->summed,
                                   info->summedSaturates ? (1u << pl->bitDepth) - 1 : 0xFFFFu,
                                   reinterpret_cast<const uint16_t*>(frame));
            break;
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 10: // 12-bit samples in two bytes, like 1..4: reading them as bytes meters noise
            // The byte reader needs a depth only for trailer sums, hence maxBitDepth; the 16-bit
            // reader scales its samples too and gets the frame's bitDepth.
            brightness =
                pl->bitDepth == 8
                    ? GetAverageIntensityByte(width, height, &r, pl->maxBitDepth, pl->hasIsp, frame)
                    : GetAverageIntensityUshort(width, height, &r, pl->bitDepth, pl->hasIsp,
                                                reinterpret_cast<const uint16_t*>(frame));
            break;
        case 6:
        case 11:
            brightness = GetAverageIntensityYuv(pl->outWidth, pl->outHeight, &r, frame, pl->yuvLuma,
                                                pl->hasIsp, pl->pixelFormatIndex, pl->maxBitDepth);
            break;
        case 9:
            brightness = GetAverageIntensityByteScaled(pl->outWidth, pl->outHeight, &r, frame);
            break;
        default:
            return 0;
        }
        // A reader's -1 ends here, so AutoExposure is not run on a frame without a measurable
        // area.
        if (brightness < 0) {
            return 0;
        }
    }
    // A camera's own measure (or a format read above without its sums) is of the frame before
    // binning sums its samples: the picture delivered is that many times brighter, up to white,
    // and that is what the exposure is set for.
    if (info->summed > 1 && !SummedFromSamples(pl, info))
        brightness = static_cast<int32_t>(
            std::min<int64_t>(int64_t{brightness} * info->summed, std::max(brightness, 255)));
    // Held over both the exposure step and the change of aeEnable, so other holders of paramMutex
    // see them as one update. std::mutex is not recursive: a caller must not already own it.
    std::lock_guard<std::mutex> lock(*pl->paramMutex);
    const int s = AutoExposure(pl, brightness, info);
    // Mode 2 is a one-shot run. It stays armed while AutoExposure returns 0 and switches itself
    // off on the first other result; the remaining modes keep aeEnable as it is and report only a
    // result of 1.
    if (pl->params.aeEnable == 2) {
        if (s == 0) {
            return 0;
        }
        pl->params.aeEnable = 0;
        return s == 1 ? 13 : 14;
    }
    return s == 1 ? 13 : 0;
}
// The template body lives in this source file, so other files can link only against the sample
// types instantiated here. A new sample type needs its own line.
template uint32_t PL_MeasureBrightness(PL<uint8_t>*, const uint8_t*, const PlRect*,
                                       const FrameInfo*);
template uint32_t PL_MeasureBrightness(PL<uint16_t>*, const uint8_t*, const PlRect*,
                                       const FrameInfo*);

// Converts edges given in ten-millionths of the raw frame into pixel positions, each limited to
// 0..size - 1 and then put in order.
template <typename Sample>
void PL_RectFromRelative(const PL<Sample>* pl, PlRect* pixels, const int32_t relative[4])
{
    const int32_t sizes[4] = {pl->rawWidth, pl->rawHeight, pl->rawWidth, pl->rawHeight};
    int32_t v[4];
    for (int k = 0; k < 4; ++k) {
        const int32_t size = sizes[k];
        // Negative products read as huge unsigned values, whose quotient does not fit: 0.
        const uint64_t product = static_cast<uint64_t>(static_cast<int64_t>(relative[k]) * size);
        // Adding half the divisor rounds to nearest. On a width of 1920, 5000000 gives 960 and
        // 3333333 gives 640.
        const uint64_t q = (product + 5000000u) / 10000000u;
        int32_t p = q > 0xFFFFFFFFu ? 0 : static_cast<int32_t>(static_cast<uint32_t>(q));
        // Quotients from 2^31 to 2^32 - 1 pass the test above but turn negative in the conversion;
        // they end at 0 as well.
        if (p < 0) {
            p = 0;
        }
        // 10000000 on a width of 1920 gives 1920, one past the last column, and is pulled back to
        // 1919.
        if (p >= size) {
            p = size - 1;
        }
        v[k] = p;
    }
    // Edges given in reverse are accepted: 8000000 and 2000000 on a width of 1000 become 200 and
    // 800.
    if (v[2] < v[0]) {
        std::swap(v[0], v[2]);
    }
    if (v[3] < v[1]) {
        std::swap(v[1], v[3]);
    }
    *pixels = PlRect{v[0], v[1], v[2], v[3]};
}
template void PL_RectFromRelative(const PL<uint8_t>*, PlRect*, const int32_t[4]);
template void PL_RectFromRelative(const PL<uint16_t>*, PlRect*, const int32_t[4]);

// Adds a frame to the counters without clearing them, so the caller decides where a count begins.
// For mono only countsY is touched.
template <typename Sample>
void CountHistogram(const PL<Sample>* pl, bool mono, const Sample* frame, int32_t width,
                    int32_t height, uint32_t countsY[256], uint32_t countsR[256],
                    uint32_t countsG[256], uint32_t countsB[256])
{
    if (frame != nullptr && width > 0 && height > 0) {
        const uint32_t n = pl->bytesPerPixel;
        // The row stride is computed in bytes and divided back into samples, because p advances in
        // samples.
        const std::size_t stride = StrideBytes<Sample>(width, n) / sizeof(Sample);
        // Maps the full depth onto 256 bins: at 12 bits the shift is 4, and 4095 lands in bin 255.
        const uint32_t shift = pl->bitDepth > 8 ? pl->bitDepth - 8u : 0u;
        const int ir = pl->colorBgr ? 2 : 0;
        const int ib = pl->colorBgr ? 0 : 2;
        // Samples above the bit depth (a frame that was not clamped) land in the top bin.
        auto bin = [shift](uint32_t v) { return std::min<uint32_t>(v >> shift, 255u); };
        const double* l0 = pl->lumaTables[0].data();
        const double* l1 = pl->lumaTables[1].data();
        const double* l2 = pl->lumaTables[2].data();
        for (int32_t y = 0; y < height; ++y) {
            const Sample* p = frame + static_cast<std::size_t>(y) * stride;
            if (mono) {
                for (int32_t x = 0; x < width; ++x, p += n) {
                    ++countsY[bin(p[0])];
                }
                continue;
            }
            for (int32_t x = 0; x < width; ++x, p += n) {
                const Sample r = p[ir], g = p[1], b = p[ib];
                // The tables hold each channel's luma share by sample value. The grouping of the
                // additions fixes the floating-point rounding; another order could move a sum
                // across an integer and change the bin.
                const auto l = static_cast<uint32_t>((l0[r] + l1[g]) + l2[b]);
                const uint32_t li = sizeof(Sample) == 1 ? (l & 0xFFu) : bin(l & 0xFFFFu);
                ++countsY[li];
                ++countsR[bin(r)];
                ++countsG[bin(g)];
                ++countsB[bin(b)];
            }
        }
    }
}
template void CountHistogram(const PL<uint8_t>*, bool, const uint8_t*, int32_t, int32_t,
                             uint32_t[256], uint32_t[256], uint32_t[256], uint32_t[256]);
template void CountHistogram(const PL<uint16_t>*, bool, const uint16_t*, int32_t, int32_t,
                             uint32_t[256], uint32_t[256], uint32_t[256], uint32_t[256]);

// Recounts a frame from zero and, if normalise is set, publishes the shares of all pixels in
// pl->histogram. For mono the three colour counters are neither cleared nor read, so they keep
// their earlier contents.
template <typename Sample>
void PL_BuildHistogram(PL<Sample>* pl, bool mono, const Sample* frame, int32_t width,
                       int32_t height, bool normalise, uint32_t countsY[256], uint32_t countsR[256],
                       uint32_t countsG[256], uint32_t countsB[256])
{
    std::fill_n(countsY, 256, 0u);
    if (!mono) {
        std::fill_n(countsR, 256, 0u);
        std::fill_n(countsG, 256, 0u);
        std::fill_n(countsB, 256, 0u);
    }
    CountHistogram(pl, mono, frame, width, height, countsY, countsR, countsG, countsB);
    if (!normalise) {
        return;
    }
    // The product is formed in 64 bits, so large frames do not overflow. Normalising needs a
    // positive width and height, as this is the divisor of every bin.
    const float total = static_cast<float>(static_cast<int64_t>(width) * height);
    // Taken only after counting, so a reader holding histMutex waits for this short loop at most
    // and finds all four curves from the same frame.
    std::lock_guard<std::mutex> lock(*pl->histMutex);
    for (int i = 0; i < 256; ++i) {
        const float y = countsY[i] / total;
        pl->histogram[0][i] = y;
        pl->histogram[1][i] = mono ? y : countsR[i] / total;
        pl->histogram[2][i] = mono ? y : countsG[i] / total;
        pl->histogram[3][i] = mono ? y : countsB[i] / total;
    }
}
template void PL_BuildHistogram(PL<uint8_t>*, bool, const uint8_t*, int32_t, int32_t, bool,
                                uint32_t[256], uint32_t[256], uint32_t[256], uint32_t[256]);
template void PL_BuildHistogram(PL<uint16_t>*, bool, const uint16_t*, int32_t, int32_t, bool,
                                uint32_t[256], uint32_t[256], uint32_t[256], uint32_t[256]);

// Counts at the frame's full depth, without folding into 256 bins, and hands the result to the
// hook.
template <typename Sample>
void PL_FrameHistogram(const PL<Sample>* pl, const Sample* frame, int32_t width, int32_t height,
                       bool mono, FrameHook hook, void* hookContext)
{
    if (hook == nullptr) {
        return;
    }
    const uint32_t bins = 1u << std::min<uint32_t>(pl->bitDepth, 16);
    // One block holds the tables back to back: at 12 bits red starts at 0, green at 4096 and blue
    // at 8192. A mono frame has a single table.
    std::vector<uint32_t> tables(static_cast<std::size_t>(bins) * (mono ? 1 : 3), 0u);
    if (frame != nullptr && width > 0 && height > 0) {
        const uint32_t n = pl->bytesPerPixel;
        const std::size_t stride = StrideBytes<Sample>(width, n) / sizeof(Sample);
        const uint32_t top = bins - 1;
        uint32_t* red = tables.data();
        uint32_t* green = mono ? nullptr : red + bins;
        uint32_t* blue = mono ? nullptr : red + 2 * bins;
        const int ir = pl->colorBgr ? 2 : 0;
        const int ib = pl->colorBgr ? 0 : 2;
        for (int32_t y = 0; y < height; ++y) {
            const Sample* p = frame + static_cast<std::size_t>(y) * stride;
            for (int32_t x = 0; x < width; ++x, p += n) {
                if (mono) {
                    // Samples above the bit depth go to the last bin; unclamped they would index
                    // into the next table or past the block.
                    ++red[std::min<uint32_t>(p[0], top)];
                } else {
                    ++red[std::min<uint32_t>(p[ir], top)];
                    ++green[std::min<uint32_t>(p[1], top)];
                    ++blue[std::min<uint32_t>(p[ib], top)];
                }
            }
        }
    }
    // Called even when there was no frame to count, then with zeros. The block is freed on return,
    // so the hook must copy what it wants to keep. Bit 15 marks mono: a 12-bit mono frame passes
    // 0x800C.
    hook(tables.data(), pl->bitDepth | (mono ? 0x8000u : 0u), hookContext);
}
template void PL_FrameHistogram(const PL<uint8_t>*, const uint8_t*, int32_t, int32_t, bool,
                                FrameHook, void*);
template void PL_FrameHistogram(const PL<uint16_t>*, const uint16_t*, int32_t, int32_t, bool,
                                FrameHook, void*);

// Takes the histogram from the frame's trailer instead of counting pixels. If the valid bit is
// clear, the curves keep their previous values.
void ReadHistogramTrailer(const uint8_t* trailer, int32_t width, int32_t height,
                          float histogram[4][256])
{
    if (trailer == nullptr || (trailer[kTrailerHistogramValid] & 1) == 0) {
        return;
    }
    const float total = static_cast<float>(static_cast<int64_t>(width) * height);
    for (int k = 0; k < 256; ++k) {
        uint64_t count;
        // Copied bytewise because the trailer is a plain byte pointer with no promise of 8-byte
        // alignment.
        std::memcpy(&count, trailer + kTrailerHistogram + 8 * k, sizeof count);
        const float v = static_cast<float>(count) / total;
        for (int t = 0; t < 4; ++t) {
            // The trailer carries one set of counts, so all four curves receive the same values.
            histogram[t][k] = v;
        }
    }
}

} // namespace pel
