// Demosaic method 3: row and column candidates, homogeneity maps, choice and artefact filter.
#include "sdk/pipeline/DemosaicHomogeneity.h"

#include "sdk/pipeline/DemosaicBilinear.h"
#include "sdk/pipeline/DemosaicFrame.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <new>

namespace pel {

// Rebuilds colour from a raw mosaic by making two full pictures, with green interpolated along
// rows in one and along columns in the other, and keeping at each interior pixel the one with the
// more uniform surroundings. The border ring goes to the output first and is copied into both
// candidates, because interpolation beside it reads those pixels. Both are then converted to
// luminance and chroma, from which limits and neighbour counts follow; the winners go to the
// output and a median filter smooths it in place. The work images must be reserved before use; if
// that fails, the bilinear method draws the frame.
template <typename T> bool HomogeneityWork<T>::Reserve(int32_t width, int32_t height)
{
    const std::size_t w = static_cast<std::size_t>(std::max(width, bufferWidth_));
    const std::size_t h = static_cast<std::size_t>(std::max(height, bufferHeight_));
    // Only the area counts, as the images are indexed with the stride of the frame at hand: after
    // room for 200 x 200, a 100 x 400 frame fits without a new allocation.
    const std::size_t need = w * h;
    if (need <= pixels_) {
        return true;
    }
    try {
        for (auto* v : {&candidateHorz, &candidateVert, &ycbcrHorz, &ycbcrVert}) {
            v->assign(need * 3, 0);
        }
        lumaThreshold.assign(need, 0);
        chromaThreshold.assign(need, 0);
        homogeneityHorz.assign(need, 0);
        homogeneityVert.assign(need, 0);
    } catch (const std::bad_alloc&) {
        // Some vectors may have grown and others not, so the recorded size returns to 0 and the
        // next call goes through all of them again.
        pixels_ = 0;
        return false;
    }
    pixels_ = need;
    return true;
}

// The header declares these instantiations extern, so Reserve has to be emitted here for other
// sources to link.
template class HomogeneityWork<uint8_t>;
template class HomogeneityWork<uint16_t>;

namespace {

int32_t Abs(int32_t a)
{
    return a < 0 ? -a : a;
}

// Widens before multiplying: a difference of 65535 squares to 4294836225, more than int32_t holds.
int64_t Sq(int32_t a)
{
    return static_cast<int64_t>(a) * a;
}

#pragma GCC push_options
#pragma GCC optimize("tree-vectorize", "vect-cost-model=dynamic")

// Luminance and chroma (ITU-R BT.601 on 8-bit-scaled R'G'B') of count pixels of a candidate,
// each saturated to [0, M] and truncated. Red is sample Red. Min and max give the saturation
// without branches, so the compiler vectorises the loop; each operation is still one IEEE
// double operation in the written order, so the results are those of the scalar formula.
template <typename T, int Red>
void RgbToYCbCr(const T* __restrict rgb, T* __restrict ycc, std::size_t count, uint32_t maxValue)
{
    constexpr int kBlue = 2 - Red;
    // Scales the 8-bit offsets 16 and 128 by whole steps: 4095 / 255 gives 16 at 12 bits, so the
    // chroma midpoint is 128 x 16 = 2048.
    const double s = static_cast<double>(maxValue / 255);
    const double m = static_cast<double>(maxValue);
    // Saturation comes before the cast, since converting a double outside the range of T is
    // undefined.
    const auto store = [m](double v) { return static_cast<T>(std::max(std::min(v, m), 0.0)); };
    for (std::size_t i = 0; i < count; ++i) {
        const double r = rgb[3 * i + Red];
        const double g = rgb[3 * i + 1];
        const double b = rgb[3 * i + kBlue];
        ycc[3 * i] = store((65.481 * r + 128.553 * g + 24.966 * b) / 255 + 16 * s);
        ycc[3 * i + 1] = store((-37.797 * r - 74.203 * g + 112.0 * b) / 255 + 128 * s);
        ycc[3 * i + 2] = store((112.0 * r - 93.786 * g - 18.214 * b) / 255 + 128 * s);
    }
}

#pragma GCC pop_options

// True for the two outermost rows and columns on each side; in a 5 x 5 frame only (2, 2) is
// inside.
bool OnRing(int32_t x, int32_t y, int32_t w, int32_t h)
{
    return x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
}

// Works in two passes, green for the whole interior and then red and blue from colour differences,
// because the second pass reads greens to the right of and below the pixel. The ring of both
// images must already hold finished pixels.
template <typename T>
void BuildDirectionalCandidates(const uint8_t* map, int32_t w, int32_t h, const T* raw, T* horz,
                                T* vert, int32_t maxValue)
{
    const auto X = [&](int32_t x, int32_t y) -> int32_t {
        return raw[static_cast<std::size_t>(y) * w + x];
    };
    const auto at = [w](T* k, int32_t x, int32_t y) {
        return k + (static_cast<std::size_t>(y) * w + x) * 3;
    };
    const auto clamp = [maxValue](int32_t v) { return static_cast<T>(std::clamp(v, 0, maxValue)); };
    // Column parity picks the pair, row parity the entry in it. The class doubles as the sample
    // index: 1 is green, and 2 - c turns 0 and 2 into each other.
    const auto ClassAt = [map](int32_t x, int32_t y) { return map[2 * (x & 1) + (y & 1)]; };

    for (int32_t y = 2; y <= h - 3; ++y) {
        for (int32_t x = 2; x <= w - 3; ++x) {
            if (ClassAt(x, y) == 1) {
                at(horz, x, y)[1] = at(vert, x, y)[1] = static_cast<T>(X(x, y));
                continue;
            }
            // The mean of the two greens is corrected by the curvature of the pixel's own colour.
            // Greens 100 and 104, centre 60 and outer samples 58 and 62 give 50 + 52 + 30 - 14 -
            // 15 = 103. Each term is truncated by itself, so regrouping the sum would change
            // results.
            const int32_t c2 = X(x, y) / 2;
            at(horz, x, y)[1] =
                clamp(X(x - 1, y) / 2 + X(x + 1, y) / 2 + c2 - X(x - 2, y) / 4 - X(x + 2, y) / 4);
            at(vert, x, y)[1] =
                clamp(X(x, y - 1) / 2 + X(x, y + 1) / 2 + c2 - X(x, y - 2) / 4 - X(x, y + 2) / 4);
        }
    }
    for (T* k : {horz, vert}) {
        const auto G = [&](int32_t x, int32_t y) -> int32_t { return at(k, x, y)[1]; };
        for (int32_t y = 2; y <= h - 3; ++y) {
            for (int32_t x = 2; x <= w - 3; ++x) {
                T* px = at(k, x, y);
                const int32_t g = px[1];
                const uint8_t c = ClassAt(x, y);
                if (c == 1) {
                    // At a green site the left and right neighbours share one colour and the upper
                    // and lower ones the other, so each colour comes from its own pair, as green
                    // plus the mean colour-minus-green difference.
                    const uint8_t hc = ClassAt(x + 1, y);
                    px[hc] = clamp(g + (X(x - 1, y) - G(x - 1, y)) / 2 +
                                   (X(x + 1, y) - G(x + 1, y)) / 2);
                    px[2 - hc] = clamp(g + (X(x, y - 1) - G(x, y - 1)) / 2 +
                                       (X(x, y + 1) - G(x, y + 1)) / 2);
                } else {
                    px[c] = static_cast<T>(X(x, y));
                    // The opposite colour sits on the four diagonals. Each difference is divided
                    // alone and truncates towards zero, so differences of 3 add nothing.
                    px[2 - c] = clamp(g + (X(x - 1, y - 1) - G(x - 1, y - 1)) / 4 +
                                      (X(x + 1, y - 1) - G(x + 1, y - 1)) / 4 +
                                      (X(x - 1, y + 1) - G(x - 1, y + 1)) / 4 +
                                      (X(x + 1, y + 1) - G(x + 1, y + 1)) / 4);
                }
            }
        }
    }
}

// Sorting networks: branch-free, the same order as any sort.
inline __attribute__((always_inline)) void Exchange(int32_t& a, int32_t& b)
{
    const int32_t lo = std::min(a, b);
    b = std::max(a, b);
    a = lo;
}
inline __attribute__((always_inline)) void Sort4(int32_t v[4])
{
    // The first four exchanges put the smallest first and the largest last, the fifth orders the
    // middle: 7 3 5 1 becomes 3 7 1 5, then 1 5 3 7, then 1 3 5 7.
    Exchange(v[0], v[1]);
    Exchange(v[2], v[3]);
    Exchange(v[0], v[2]);
    Exchange(v[1], v[3]);
    Exchange(v[1], v[2]);
}
inline __attribute__((always_inline)) void Sort8(int32_t v[8])
{
    // Nineteen exchanges sort eight values. Their order matters: swapping two that touch the same
    // element can leave the result unsorted.
    Exchange(v[0], v[2]);
    Exchange(v[1], v[3]);
    Exchange(v[4], v[6]);
    Exchange(v[5], v[7]);
    Exchange(v[0], v[4]);
    Exchange(v[1], v[5]);
    Exchange(v[2], v[6]);
    Exchange(v[3], v[7]);
    Exchange(v[0], v[1]);
    Exchange(v[2], v[3]);
    Exchange(v[4], v[5]);
    Exchange(v[6], v[7]);
    Exchange(v[2], v[4]);
    Exchange(v[3], v[5]);
    Exchange(v[1], v[4]);
    Exchange(v[3], v[6]);
    Exchange(v[1], v[2]);
    Exchange(v[3], v[4]);
    Exchange(v[5], v[6]);
}

template <typename T>
void ReduceColourArtefactsImpl(T* output, int32_t w, int32_t h, uint8_t bitDepth, uint8_t n,
                               uint8_t upsideDown)
{
    if (w < 5 || h < 5 || n < 3) {
        return;
    }
    const int32_t maxValue = static_cast<int32_t>(DemosaicMax<T>(bitDepth));
    const DemosaicOutput<T> out{output, DemosaicStride<T>(w, n), h, n, upsideDown != 0};
    // Red and blue enter symmetrically, so samples 0 and 2 serve in either byte order.
    const std::ptrdiff_t step = n;
    for (int32_t y = 2; y <= h - 3; ++y) {
        const T* above = out.Row(y - 1);
        T* row = out.Row(y);
        const T* below = out.Row(y + 1);
        for (int32_t x = 2; x <= w - 3; ++x) {
            const std::ptrdiff_t i = static_cast<std::ptrdiff_t>(x) * step;
            const T* ring[8] = {above + i - step, above + i,       above + i + step,
                                row + i - step,   row + i + step,  below + i - step,
                                below + i,        below + i + step};
            int32_t d0[8], d2[8];
            for (int k = 0; k < 8; ++k) {
                d0[k] = int32_t{ring[k][0]} - ring[k][1];
                d2[k] = int32_t{ring[k][2]} - ring[k][1];
            }
            Sort8(d0);
            Sort8(d2);
            T* px = row + i;
            const int32_t g = px[1];
            // With eight values the median is the mean of the two middle ones: middles 4 and 6 on
            // a green of 100 give 105.
            const int32_t s0 = std::clamp((d0[3] + d0[4]) / 2 + g, 0, maxValue);
            const int32_t s2 = std::clamp((d2[3] + d2[4]) / 2 + g, 0, maxValue);
            // Edge neighbours: up, left, right, down.
            const T* edge[4] = {ring[1], ring[3], ring[4], ring[6]};
            int32_t a[4], b[4];
            for (int e = 0; e < 4; ++e) {
                a[e] = int32_t{edge[e][1]} - edge[e][0];
                b[e] = int32_t{edge[e][1]} - edge[e][2];
            }
            Sort4(a);
            Sort4(b);
            // Green is the mean of two guesses, each a new colour plus the median
            // green-minus-colour difference of the edge neighbours. Medians 3 and -5 with colours
            // 105 and 97 give (3 - 5 + 105 + 97) / 2 = 100.
            const int32_t g2 = ((a[1] + a[2]) / 2 + (b[1] + b[2]) / 2 + s0 + s2) / 2;
            px[0] = static_cast<T>(s0);
            px[2] = static_cast<T>(s2);
            px[1] = static_cast<T>(std::clamp(g2, 0, maxValue));
        }
    }
}

template <typename T>
void HomogeneityImpl(HomogeneityWork<T>& work, uint8_t pattern, const uint8_t* channelMap,
                     int32_t w, int32_t h, const T* raw, T* output, uint8_t bitDepth,
                     uint8_t colorBgr, uint8_t n, uint8_t upsideDown)
{
    DemosaicBorder(pattern, channelMap, raw, output, w, h, bitDepth, n, upsideDown);
    if (w < 5 || h < 5 || n < 3) {
        return;
    }
    if (!work.Reserve(w, h)) {
        // No work images: the frame still gets a full picture from the default method.
        DemosaicBilinear(pattern, channelMap, w, h, raw, output, bitDepth, n, upsideDown);
        return;
    }
    const uint8_t* map = channelMap + 4 * DemosaicPattern(pattern);
    const uint32_t maxValue = DemosaicMax<T>(bitDepth);
    const DemosaicOutput<T> out{output, DemosaicStride<T>(w, n), h, n, upsideDown != 0};
    const std::size_t pixels = static_cast<std::size_t>(w) * h;
    T* horz = work.candidateHorz.data();
    T* vert = work.candidateVert.data();
    T* yh = work.ycbcrHorz.data();
    T* yv = work.ycbcrVert.data();
    const auto idx = [w](int32_t x, int32_t y) { return static_cast<std::size_t>(y) * w + x; };

    // The candidates' ring is never interpolated; it holds the output's ring so that the
    // pixels next to it read real neighbours.
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if (!OnRing(x, y, w, h)) {
                // Jumps over the interior: with w = 8, x goes from 2 to 5 and the increment brings
                // it to 6, the first ring column on the right.
                x = w - 3;
                continue;
            }
            const T* px = out.Pixel(x, y);
            for (int k = 0; k < 3; ++k) {
                horz[idx(x, y) * 3 + k] = vert[idx(x, y) * 3 + k] = px[k];
            }
        }
    }
    BuildDirectionalCandidates(map, w, h, raw, horz, vert, static_cast<int32_t>(maxValue));

    const auto convert = colorBgr ? RgbToYCbCr<T, 2> : RgbToYCbCr<T, 0>;
    // The ring is converted too, since the pixels beside it are compared with it.
    convert(horz, yh, pixels, maxValue);
    convert(vert, yv, pixels, maxValue);

    const auto Y = [](const T* img, std::size_t i) -> int32_t { return img[i * 3]; };
    const auto D = [](const T* img, std::size_t n1, std::size_t p) -> int64_t {
        return Sq(int32_t{img[n1 * 3 + 1]} - img[p * 3 + 1]) +
               Sq(int32_t{img[n1 * 3 + 2]} - img[p * 3 + 2]);
    };
    T* luma = work.lumaThreshold.data();
    uint32_t* chroma = work.chromaThreshold.data();
    for (int32_t y = 2; y <= h - 3; ++y) {
        for (int32_t x = 2; x <= w - 3; ++x) {
            const std::size_t p = idx(x, y), l = p - 1, r = p + 1, u = p - w, d = p + w;
            const int32_t lh = std::max(Abs(Y(yh, l) - Y(yh, p)), Abs(Y(yh, r) - Y(yh, p)));
            const int32_t lv = std::max(Abs(Y(yv, u) - Y(yv, p)), Abs(Y(yv, d) - Y(yv, p)));
            // Each candidate is measured along its own direction, and the smaller spread becomes
            // the limit for both: 5 along the row and 2 along the column give 2.
            luma[p] = static_cast<T>(std::min(lh, lv));
            const int64_t ch = std::max(D(yh, l, p), D(yh, r, p));
            const int64_t cv = std::max(D(yv, u, p), D(yv, d, p));
            // The root is cut to an integer and squared again later, which tightens the limit
            // slightly: a squared distance of 50 is stored as 7 and compared as 49.
            chroma[p] = static_cast<uint32_t>(std::sqrt(static_cast<double>(std::min(ch, cv))));
        }
    }

    uint8_t* countH = work.homogeneityHorz.data();
    uint8_t* countV = work.homogeneityVert.data();
    // The maps may hold counts from an earlier frame. Zeroing them all also leaves the ring at 0,
    // which the 3 x 3 sums beside the border read.
    std::fill(countH, countH + pixels, uint8_t{0});
    std::fill(countV, countV + pixels, uint8_t{0});
    for (int32_t y = 2; y <= h - 3; ++y) {
        for (int32_t x = 2; x <= w - 3; ++x) {
            const std::size_t p = idx(x, y);
            const std::size_t neighbours[4] = {p + w, p + 1, p - 1, p - w};
            const int64_t chroma2 = Sq(static_cast<int32_t>(chroma[p]));
            const int32_t lumaLimit = luma[p];
            uint8_t similarH = 0, similarV = 0;
            for (const std::size_t nb : neighbours) {
                // A neighbour scores only if both its luminance and its chroma are within the
                // limits, so a count runs from 0 to 4. The single & evaluates both tests without a
                // branch.
                similarH += static_cast<uint8_t>((Abs(Y(yh, nb) - Y(yh, p)) <= lumaLimit) &
                                                 (D(yh, nb, p) <= chroma2));
                similarV += static_cast<uint8_t>((Abs(Y(yv, nb) - Y(yv, p)) <= lumaLimit) &
                                                 (D(yv, nb, p) <= chroma2));
            }
            countH[p] = static_cast<uint8_t>(countH[p] + similarH);
            countV[p] = static_cast<uint8_t>(countV[p] + similarV);
        }
    }

    // The more homogeneous candidate around the pixel wins; rows win a tie.
    for (int32_t y = 2; y <= h - 3; ++y) {
        for (int32_t x = 2; x <= w - 3; ++x) {
            int32_t sumH = 0, sumV = 0;
            for (int32_t dy = -1; dy <= 1; ++dy) {
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    // Nine counts, at most 36 in total, make the choice depend on the area around
                    // the pixel instead of on one count.
                    sumH += countH[idx(x + dx, y + dy)];
                    sumV += countV[idx(x + dx, y + dy)];
                }
            }
            const T* src = (sumV > sumH ? vert : horz) + idx(x, y) * 3;
            T* px = out.Pixel(x, y);
            px[0] = src[0];
            px[1] = src[1];
            px[2] = src[2];
        }
    }
    // Has to wait until the whole interior is chosen, as the filter reads neighbours on all eight
    // sides.
    ReduceColourArtefactsImpl(output, w, h, bitDepth, n, upsideDown);
}

} // namespace

void DemosaicHomogeneity(HomogeneityWork<uint8_t>& work, uint8_t pattern, const uint8_t* channelMap,
                         int32_t width, int32_t height, const uint8_t* raw, uint8_t* output,
                         uint8_t bitDepth, uint8_t colorBgr, uint8_t samplesPerPixel,
                         uint8_t upsideDown)
{
    HomogeneityImpl(work, pattern, channelMap, width, height, raw, output, bitDepth, colorBgr,
                    samplesPerPixel, upsideDown);
}

void DemosaicHomogeneity(HomogeneityWork<uint16_t>& work, uint8_t pattern,
                         const uint8_t* channelMap, int32_t width, int32_t height,
                         const uint16_t* raw, uint16_t* output, uint8_t bitDepth, uint8_t colorBgr,
                         uint8_t samplesPerPixel, uint8_t upsideDown)
{
    HomogeneityImpl(work, pattern, channelMap, width, height, raw, output, bitDepth, colorBgr,
                    samplesPerPixel, upsideDown);
}

// Needs only the finished output, neither raw samples nor work images, so it can also follow
// another method.
void ReduceColourArtefacts(uint8_t* output, int32_t width, int32_t height, uint8_t bitDepth,
                           uint8_t samplesPerPixel, uint8_t upsideDown)
{
    ReduceColourArtefactsImpl(output, width, height, bitDepth, samplesPerPixel, upsideDown);
}

void ReduceColourArtefacts(uint16_t* output, int32_t width, int32_t height, uint8_t bitDepth,
                           uint8_t samplesPerPixel, uint8_t upsideDown)
{
    ReduceColourArtefactsImpl(output, width, height, bitDepth, samplesPerPixel, upsideDown);
}

} // namespace pel
