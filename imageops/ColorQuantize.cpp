// NeuQuantNet learning and search, and QuantizeDibColors.
#include "imageops/ColorQuantize.h"

#include "imageops/DibAccess.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Reduces an image to 2, 16 or 256 colours with a palette learnt from its own pixels, or expands a
// palette image to 24 bits. QuantizeDibColors brings the source to 24 bits, then runs NeuQuantNet
// in a fixed order: Learn pulls the neurons towards sampled colours, Unbias turns them into bytes,
// the palette is copied out, BuildIndex sorts them by green, and SearchIndex maps each pixel. The
// caller's image is replaced only once the new one is complete.
constexpr int NetBiasShift = 4;      // network values scaled by 16
constexpr int32_t InitAlpha = 1024;  // learning-rate unit
constexpr int32_t Beta = 64;         // frequency increment of the winner
constexpr int32_t BetaGamma = 65536; // bias decrement of the winner
constexpr int BetaShift = 10;        // frequency decay 1/1024
constexpr int GammaShift = 10;
// Brings bias_ to the scale of network distances: one win costs 65536, which is 16 after the
// shift, or one 8-bit colour level.
constexpr int BiasShiftInContest = 12;
// InitAlpha times 256, the largest value setPowers can store, so that rate moves a neighbour all
// the way to the sample.
constexpr int32_t AlphaRadBias = 262144; // neighbourhood unit
constexpr int RadiusBiasShift = 6;       // radius unit 64
constexpr int RadiusDecrease = 30;
constexpr int Cycles = 100;
// Above 3 * 255 = 765, the largest distance between two 8-bit colours, so the first entry examined
// becomes the best so far.
constexpr int32_t StartDistance = 1000;

} // namespace

// The sample is not copied and must stay alive through Learn. Neurons start as an even grey ramp:
// with 16 of them, the last is 15 * 4096 / 16 = 3840, or 240 as a byte.
NeuQuantNet::NeuQuantNet(const uint8_t* sample, int64_t length, int networkSize)
    : sample_(sample), length_(length), size_(networkSize), network_(size_t(networkSize)),
      bias_(size_t(networkSize), 0), frequency_(size_t(networkSize), 65536 / networkSize),
      radiusPower_(size_t(std::max(networkSize / 8, 1)), 0)
{
    for (int i = 0; i < size_; ++i) {
        const int32_t v = int32_t(int64_t(i) * 4096 / size_);
        network_[size_t(i)] = {v, v, v, 0};
    }
}

// Returns the neuron with the least biased distance, but charges the win to the one truly nearest.
// Every neuron's frequency decays into its bias, so those that seldom win look nearer and get
// used: a frequency of 4096 yields 4, which adds 4096 to the bias and takes 1 off the next
// distance. Ties go to the lower position.
int NeuQuantNet::Contest(int32_t b, int32_t g, int32_t r)
{
    int32_t bestDistance = INT32_MAX, bestBiasDistance = INT32_MAX;
    int bestPos = 0, bestBiasPos = 0;
    for (int i = 0; i < size_; ++i) {
        const auto& n = network_[size_t(i)];
        const int32_t dist = std::abs(n[0] - b) + std::abs(n[1] - g) + std::abs(n[2] - r);
        if (dist < bestDistance) {
            bestDistance = dist;
            bestPos = i;
        }
        const int32_t biasDistance = dist - (bias_[size_t(i)] >> BiasShiftInContest);
        if (biasDistance < bestBiasDistance) {
            bestBiasDistance = biasDistance;
            bestBiasPos = i;
        }
        const int32_t betaFreq = frequency_[size_t(i)] >> BetaShift;
        frequency_[size_t(i)] -= betaFreq;
        bias_[size_t(i)] += betaFreq << GammaShift;
    }
    frequency_[size_t(bestPos)] += Beta;
    bias_[size_t(bestPos)] -= BetaGamma;
    return bestBiasPos;
}

// Moves the neuron alpha / 1024 of the way to the sample: 1024 lands on it, 512 goes halfway.
void NeuQuantNet::AlterSingle(int32_t alpha, int i, int32_t b, int32_t g, int32_t r)
{
    auto& n = network_[size_t(i)];
    n[0] -= (alpha * (n[0] - b)) / InitAlpha;
    n[1] -= (alpha * (n[1] - g)) / InitAlpha;
    n[2] -= (alpha * (n[2] - r)) / InitAlpha;
}

// Walks outward from i on both sides at once, so both neighbours at distance m get the same rate.
// lo and hi are exclusive, and i itself is left to AlterSingle.
void NeuQuantNet::AlterNeighbours(int rad, int i, int32_t b, int32_t g, int32_t r)
{
    const int lo = std::max(i - rad, -1);
    const int hi = std::min(i + rad, size_);
    int up = i + 1, down = i - 1, m = 1;
    auto move = [&](std::array<int32_t, 4>& n, int32_t rate) {
        n[0] -= int32_t((int64_t(rate) * (n[0] - b)) / AlphaRadBias);
        n[1] -= int32_t((int64_t(rate) * (n[1] - g)) / AlphaRadBias);
        n[2] -= int32_t((int64_t(rate) * (n[2] - r)) / AlphaRadBias);
    };
    while (up < hi || down > lo) {
        const int32_t rate = m < int(radiusPower_.size()) ? radiusPower_[size_t(m)] : 0;
        ++m;
        if (up < hi)
            move(network_[size_t(up++)], rate);
        if (down > lo)
            move(network_[size_t(down--)], rate);
    }
}

void NeuQuantNet::Learn()
{
    if (length_ < 3)
        return;
    // Roughly one pixel in ten is used. Below 30 bytes this is 0, and the grey ramp stays as it
    // is.
    const int64_t samplePixels = length_ / (3 * sampleFactor_);
    // Fewer than 100 samples give a cycle length of 0; decay after every
    // sample then, so small images still finish with the full schedule.
    const int64_t delta = std::max<int64_t>(samplePixels / Cycles, 1);
    const int32_t alphaDecrease = 30 + (sampleFactor_ - 1) / 3;
    int64_t step;
    // A stride whose prime does not divide the length spreads the samples over the image instead
    // of returning early to the same few positions.
    if (length_ % 499 != 0)
        step = 3 * 499;
    else if (length_ % 491 != 0)
        step = 3 * 491;
    else if (length_ % 487 != 0)
        step = 3 * 487;
    else
        step = 3 * 503;

    int32_t alpha = InitAlpha;
    // 256 neurons start with a reach of 32. 16 start with 2, and the first decay takes radius from
    // 128 to 124, so rad becomes 0 and neighbours stop moving. 2 neurons never have any.
    int32_t radius = (size_ / 8) << RadiusBiasShift;
    int rad = radius >> RadiusBiasShift;
    if (rad <= 1)
        rad = 0;
    auto setPowers = [&] {
        // The rate falls off with the square of the distance: at rad 32, k = 16 gets 192 / 256 of
        // alpha. With rad 0 the loop does not run, which avoids dividing by zero.
        for (int k = 0; k < rad && k < int(radiusPower_.size()); ++k)
            radiusPower_[size_t(k)] = alpha * (((rad * rad - k * k) * 256) / (rad * rad));
    };
    setPowers();
    int64_t pos = 0;
    for (int64_t i = 0; i < samplePixels;) {
        const int32_t b = sample_[pos] << NetBiasShift;
        const int32_t g = sample_[pos + 1] << NetBiasShift;
        const int32_t r = sample_[pos + 2] << NetBiasShift;
        const int j = Contest(b, g, r);
        AlterSingle(alpha, j, b, g, r);
        if (rad)
            AlterNeighbours(rad, j, b, g, r);
        pos += step;
        if (pos >= length_)
            pos -= length_;
        // Keep all three bytes of the next sample inside the data.
        pos %= length_;
        if (pos > length_ - 3)
            pos = 0;
        ++i;
        if (i % delta == 0) {
            alpha -= alpha / alphaDecrease;
            radius -= radius / RadiusDecrease;
            rad = radius >> RadiusBiasShift;
            if (rad <= 1)
                rad = 0;
            setPowers();
        }
    }
}

void NeuQuantNet::Unbias()
{
    for (int i = 0; i < size_; ++i) {
        auto& n = network_[size_t(i)];
        for (int c = 0; c < 3; ++c)
            n[size_t(c)] =
                std::min((n[size_t(c)] + (1 << (NetBiasShift - 1))) >> NetBiasShift, 255);
        // Records the palette position now, because BuildIndex reorders the neurons.
        n[3] = i;
    }
}

// Selection-sorts by green and notes where a search for each green value should start: the middle
// of its run, or the next higher entry when no neuron has it. Greens 10, 10, 40 give start 1 for
// 10, 2 for 11 to 39, and the last entry from 40 up.
void NeuQuantNet::BuildIndex()
{
    int previous = 0, start = 0;
    for (int i = 0; i < size_; ++i) {
        int smallPos = i;
        int32_t smallVal = network_[size_t(i)][1];
        for (int j = i + 1; j < size_; ++j) {
            if (network_[size_t(j)][1] < smallVal) {
                smallPos = j;
                smallVal = network_[size_t(j)][1];
            }
        }
        if (smallPos != i)
            std::swap(network_[size_t(i)], network_[size_t(smallPos)]);
        smallVal = std::clamp(smallVal, 0, 255);
        if (smallVal != previous) {
            greenIndex_[size_t(previous)] = (start + i) >> 1;
            for (int v = previous + 1; v < smallVal; ++v)
                greenIndex_[size_t(v)] = i;
            previous = smallVal;
            start = i;
        }
    }
    const int last = size_ - 1;
    greenIndex_[size_t(previous)] = (start + last) >> 1;
    for (int v = previous + 1; v < 256; ++v)
        greenIndex_[size_t(v)] = last;
}

// Searches up and down from the green start. As entries are sorted by green, a side ends once its
// green difference alone reaches the best distance. Blue and red are added one at a time to drop
// poor candidates early. The result is the stored palette position, not the sorted one.
int NeuQuantNet::SearchIndex(int b, int g, int r) const
{
    int32_t best = StartDistance;
    int result = -1;
    int i = greenIndex_[size_t(std::clamp(g, 0, 255))];
    int j = i - 1;
    while (i < size_ || j >= 0) {
        if (i < size_) {
            const auto& p = network_[size_t(i)];
            int32_t dist = p[1] - g;
            if (dist >= best) {
                i = size_;
            } else {
                ++i;
                dist = std::abs(dist) + std::abs(p[0] - b);
                if (dist < best) {
                    dist += std::abs(p[2] - r);
                    if (dist < best) {
                        best = dist;
                        result = p[3];
                    }
                }
            }
        }
        if (j >= 0) {
            const auto& p = network_[size_t(j)];
            int32_t dist = g - p[1];
            if (dist >= best) {
                j = -1;
            } else {
                --j;
                dist = std::abs(dist) + std::abs(p[0] - b);
                if (dist < best) {
                    dist += std::abs(p[2] - r);
                    if (dist < best) {
                        best = dist;
                        result = p[3];
                    }
                }
            }
        }
    }
    return result;
}

namespace {

// A 24-bit copy of a palette image; each index replaced by its entry's colour.
PackedDibPtr ExpandTo24(const PackedDib* dib)
{
    const auto& h = dib->header;
    PackedDibPtr out = NewDibBlock(h.biWidth, h.biHeight, 24);
    if (!out)
        return nullptr;
    // Kept aside because copying the source header overwrites it.
    const uint32_t sizeImage = out->header.biSizeImage;
    out->header = h;
    out->header.biSize = 40;
    out->header.biBitCount = 24;
    out->header.biClrUsed = 0;
    out->header.biClrImportant = 0;
    out->header.biSizeImage = sizeImage;
    const RgbQuad* table = DibColors(dib);
    const uint32_t count = DibColorCount(dib);
    for (int64_t r = 0; r < h.biHeight; ++r) {
        const uint8_t* s = DibRow(dib, r);
        uint8_t* d = DibRow(out.get(), r);
        for (int64_t x = 0; x < h.biWidth; ++x) {
            const uint32_t i = uint32_t(GetRowIndex(s, x, h.biBitCount));
            // An index beyond the table becomes black instead of reading past its end.
            const RgbQuad q = i < count ? table[i] : RgbQuad{0, 0, 0, 0};
            d[3 * x] = q.rgbBlue;
            d[3 * x + 1] = q.rgbGreen;
            d[3 * x + 2] = q.rgbRed;
        }
    }
    return out;
}

} // namespace

int QuantizeDibColors(PackedDibPtr& dib, int targetBits)
{
    if (!dib)
        return 0;
    const int bits = dib->header.biBitCount;
    if (bits == targetBits || (!IsPaletteBits(bits) && bits != 24))
        return 0;
    if (targetBits != 1 && targetBits != 4 && targetBits != 8 && targetBits != 24)
        return 0;
    if (dib->header.biWidth <= 0 || dib->header.biHeight <= 0)
        return 0;
    PackedDibPtr expanded;
    const PackedDib* source = dib.get();
    if (bits != 24) {
        expanded = ExpandTo24(dib.get());
        if (!expanded)
            return 0;
        source = expanded.get();
    }
    // Equal bit counts were refused above, so the source was a palette image and expanded is set.
    if (targetBits == 24) {
        dib = std::move(expanded);
        return 1;
    }
    const int n = 1 << targetBits;
    const auto& h = source->header;
    PackedDibPtr out = NewDibBlock(h.biWidth, h.biHeight, targetBits);
    if (!out)
        return 0; // the caller keeps the image it passed in
    const BitmapInfoHeader fresh = out->header;
    out->header = h;
    out->header.biSize = 40;
    out->header.biBitCount = uint16_t(targetBits);
    out->header.biClrUsed = uint32_t(n);
    out->header.biClrImportant = 0;
    out->header.biSizeImage = fresh.biSizeImage;

    NeuQuantNet net(GetDibBits(source), DibRowStride(source) * h.biHeight, n);
    net.Learn();
    net.Unbias();
    RgbQuad* table = DibColors(out.get());
    // Must run before BuildIndex, while position i still matches the index stored in the neuron.
    for (int i = 0; i < n; ++i) {
        const auto& c = net.Neuron(i);
        table[i] = RgbQuad{uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), 0};
    }
    net.BuildIndex();
    for (int64_t r = 0; r < h.biHeight; ++r) {
        const uint8_t* s = DibRow(source, r);
        uint8_t* d = DibRow(out.get(), r);
        for (int64_t x = 0; x < h.biWidth; ++x) {
            const int index = net.SearchIndex(s[3 * x], s[3 * x + 1], s[3 * x + 2]);
            SetRowIndex(d, x, targetBits, index < 0 ? 0 : index);
        }
    }
    // source and h may refer to the image being replaced, so neither may be used after this.
    dib = std::move(out);
    return 1;
}
