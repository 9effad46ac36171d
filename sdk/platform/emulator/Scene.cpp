// Scene: per-pixel radiance of the test scene and its sampling into Bayer raw frames.
#include "sdk/platform/emulator/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <system_error>
#include <thread>
#include <vector>

namespace pelmora::emu {
namespace {

struct Rgb {
    float r, g, b;
};

constexpr float kBlack = 0.02f;
constexpr float kDark = 0.04f;
constexpr float kWhite = 0.9f;
constexpr int kSpokes = 48;
// Threads that render one large frame together.
constexpr uint32_t kRenderThreads = 4;
// A mid-grey card over the middle of the frame, where the camera measures exposure and white
// balance by default (the middle fifth of each side). Metering the black-and-white star
// instead drives its white spokes past full scale in the strongest channel, and no balance
// measured on clipped samples comes out neutral.
constexpr float kCardGrey = 0.18f;
constexpr float kCardHalf = 0.12f; // half the card's side, in frame widths and heights

// 0 .. 1 across an edge at distance d (pixels, signed) with the given softness.
inline float Edge(float d, float soft)
{
    return std::clamp(0.5f + d / soft, 0.0f, 1.0f);
}

inline uint32_t Hash(uint32_t x, uint32_t y, uint32_t f)
{
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ f * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// Everything of the scene that does not change along a row.
struct Row {
    float v; // sensor row
    float y; // in units of the sensor height
    bool wedge, bars, target, mark, star, card;
    float starDv;  // row distance from the star's centre, pixels
    float spotDv2; // squared row distance from the moving spot, pixels
};

class Renderer {
public:
    explicit Renderer(const SceneView& s)
        : s_(s), H_(static_cast<float>(s.sensorHeight)), W_(static_cast<float>(s.sensorWidth)),
          aspect_(W_ / H_), soft_(std::max(0.7f, static_cast<float>(s.defocus)))
    {
        // The star turns one spoke every 40 frames; the spot crosses the frame
        // in about 250 frames.
        const double turn = static_cast<double>(s.frame % 1920) * (2.0 * M_PI / 1920.0);
        rotRe_ = static_cast<float>(std::cos(kSpokes * turn));
        rotIm_ = static_cast<float>(std::sin(kSpokes * turn));
        spotU_ = static_cast<float>(std::fmod(static_cast<double>(s.frame) * W_ / 250.0, W_));
        starU_ = W_ * 0.5f;
        starV_ = H_ * 0.45f;
        starR_ = H_ * 0.28f;
        spotR2_ = 2.0f * (H_ * 0.006f) * (H_ * 0.006f);
    }

    Row RowAt(uint32_t outY) const
    {
        Row r{};
        r.v = (static_cast<float>(s_.top + outY) + 0.5f) * static_cast<float>(s_.bin) + s_.panV;
        r.y = r.v / H_;
        r.wedge = r.y >= 0.04f && r.y < 0.12f;
        r.bars = r.y >= 0.84f && r.y < 0.96f;
        r.target = r.y >= 0.18f && r.y < 0.36f;
        r.mark = r.y >= 0.16f && r.y < 0.40f;
        r.starDv = r.v - starV_;
        r.star = std::fabs(r.starDv) < starR_ * 1.05f;
        r.card = std::fabs(r.y - 0.5f) < kCardHalf;
        const float dv = r.v - H_ * 0.70f;
        r.spotDv2 = dv * dv;
        return r;
    }

    Rgb At(const Row& row, float u) const
    {
        const float x = u / H_;
        // Background: a gentle colour gradient, so white balance shows.
        Rgb c{0.10f + 0.22f * x / aspect_, 0.14f + 0.08f * row.y, 0.26f - 0.14f * x / aspect_};
        if (row.wedge && x >= 0.05f && x < aspect_ - 0.05f) {
            const int step = static_cast<int>((x - 0.05f) / (aspect_ - 0.10f) * 12.0f);
            const float t = static_cast<float>(std::min(step, 11)) / 11.0f;
            const float g = t * t * 1.1f;
            c = {g, g, g};
        } else if (row.bars) {
            static const Rgb kBars[8] = {{0.75f, 0.75f, 0.75f}, {0.75f, 0.75f, 0.05f},
                                         {0.05f, 0.75f, 0.75f}, {0.05f, 0.75f, 0.05f},
                                         {0.75f, 0.05f, 0.75f}, {0.75f, 0.05f, 0.05f},
                                         {0.05f, 0.05f, 0.75f}, {0.02f, 0.02f, 0.02f}};
            c = kBars[std::clamp(static_cast<int>(u / W_ * 8.0f), 0, 7)];
        } else if (row.target && x >= 0.04f && x < 0.34f) {
            // Vertical lines 1, 2 and 4 sensor pixels wide: the finest detail.
            const int block = static_cast<int>((x - 0.04f) / 0.10f);
            const float half = static_cast<float>(1 << block);
            const int phase = static_cast<int>(u / half) & 1;
            const float contrast =
                std::max(0.0f, 1.0f - static_cast<float>(s_.defocus) / (2 * half));
            const float g = 0.47f + (phase ? 0.43f : -0.43f) * contrast;
            c = {g, g, g};
        } else if (row.mark && x >= aspect_ - 0.20f && x < aspect_ - 0.06f) {
            // An "F": a stem, a top bar and a shorter middle bar, so that every
            // flip and rotation is plain to see.
            const float mx = x - (aspect_ - 0.20f);
            const float my = row.y - 0.16f;
            const bool stem = mx < 0.035f;
            const bool top = my < 0.035f;
            const bool middle = my >= 0.10f && my < 0.135f && mx < 0.09f;
            if (stem || top || middle)
                c = {kWhite, kWhite, kWhite};
        } else if (row.card && std::fabs(u / W_ - 0.5f) < kCardHalf) {
            c = {kCardGrey, kCardGrey, kCardGrey};
        } else if (row.star) {
            const float du = u - starU_;
            const float r2 = du * du + row.starDv * row.starDv;
            if (r2 < starR_ * starR_)
                c = Star(du, row.starDv, std::sqrt(r2));
            else if (r2 < (starR_ * 1.04f) * (starR_ * 1.04f))
                c = {kWhite, kWhite, kWhite};
        }
        // The moving spot sits on top of everything.
        const float du = u - spotU_;
        const float d2 = du * du + row.spotDv2;
        if (d2 < spotR2_ * 16.0f) {
            const float a = 2.0f * std::exp(-d2 / spotR2_);
            c = {c.r + a, c.g + a, c.b + a};
        }
        return c;
    }

private:
    Rgb Star(float du, float dv, float r) const
    {
        if (r < 2.0f)
            return {0.47f, 0.47f, 0.47f};
        // sin(48 theta) without trigonometry: the imaginary part of z^48.
        float re = du / r, im = dv / r;
        for (int k = 0; k < 4; ++k) { // z^16
            const float t = re * re - im * im;
            im = 2.0f * re * im;
            re = t;
        }
        const float r32 = re * re - im * im, i32 = 2.0f * re * im;
        const float r48 = r32 * re - i32 * im;
        const float i48 = r32 * im + i32 * re;
        const float s = r48 * rotIm_ + i48 * rotRe_;
        // Distance to the nearest spoke edge along the arc, in pixels.
        const float d = s * r / kSpokes;
        const float g = kDark + (kWhite - kDark) * Edge(d, soft_);
        return {g, g, g};
    }

    const SceneView& s_;
    float H_, W_, aspect_, soft_;
    float rotRe_, rotIm_;
    float spotU_, starU_, starV_, starR_, spotR2_;
};

// Channel (0 red, 1 green, 2 blue) of an output pixel for a Bayer pattern code. The code
// names read the 2 x 2 cell column by column, as the pipeline places the sites: code 0 has red
// in an even row and odd column, code 3 in an odd row and even column.
inline int Channel(uint8_t bayer, uint32_t x, uint32_t y)
{
    static const int kPattern[4][4] = {
        {1, 0, 2, 1}, // GBRG
        {0, 1, 1, 2}, // RGGB
        {2, 1, 1, 0}, // BGGR
        {1, 2, 0, 1}, // GRBG
    };
    return kPattern[bayer & 3][(y & 1) * 2 + (x & 1)];
}

} // namespace

void SetBalancedResponse(SceneView& view, const int32_t factors[3])
{
    if (factors[0] <= 0 || factors[1] <= 0 || factors[2] <= 0)
        return;
    for (int c = 0; c < 3; ++c)
        view.response[c] = static_cast<float>(factors[1]) / static_cast<float>(factors[c]);
}

void StagePath(uint64_t frame, uint32_t sensorWidth, uint32_t sensorHeight, float& panU,
               float& panV)
{
    // A triangle wave: out to +amplitude, back through 0 to -amplitude, and home again.
    const auto sweep = [](double travelled, double amplitude) {
        if (amplitude <= 0.0)
            return 0.0;
        const double t = std::fmod(travelled, 4.0 * amplitude);
        return t < amplitude ? t : t < 3.0 * amplitude ? 2.0 * amplitude - t : t - 4.0 * amplitude;
    };
    const double speed = static_cast<double>(sensorWidth) / 500.0; // sensor pixels a frame
    const double travelled = static_cast<double>(frame) * speed;
    panU = static_cast<float>(sweep(travelled, sensorWidth / 4.0));
    panV = static_cast<float>(sweep(travelled / 3.0, sensorHeight / 6.0));
}

bool PlainMix(const SceneView& view)
{
    static constexpr float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    return std::equal(std::begin(view.mix), std::end(view.mix), std::begin(kIdentity));
}

void RenderScene(const SceneView& s, std::span<uint8_t> out)
{
    const uint64_t need = uint64_t{s.width} * s.height * s.bytesPerPixel;
    if (s.width == 0 || s.height == 0 || s.sensorWidth == 0 || s.sensorHeight == 0 ||
        out.size() < need)
        return;
    const Renderer scene(s);
    const float maxValue = static_cast<float>((1u << std::min<uint32_t>(s.bitDepth, 16)) - 1);
    const float noise = 0.004f + 0.003f * static_cast<float>(s.gain);
    const float signal = static_cast<float>(s.signal);
    const auto frame = static_cast<uint32_t>(s.frame);
    const float bin = static_cast<float>(s.bin);
    const bool mixed = !s.mono && !PlainMix(s);
    const auto renderRows = [&](uint32_t firstRow, uint32_t endRow) {
        for (uint32_t y = firstRow; y < endRow; ++y) {
            const Row row = scene.RowAt(y);
            uint8_t* line = out.data() + uint64_t{y} * s.width * s.bytesPerPixel;
            for (uint32_t x = 0; x < s.width; ++x) {
                const float u = (static_cast<float>(s.left + x) + 0.5f) * bin + s.panU;
                const Rgb c = scene.At(row, u);
                const int ch = Channel(s.bayer, x, y);
                const float radiance = s.mono    ? 0.299f * c.r + 0.587f * c.g + 0.114f * c.b
                                       : ch == 0 ? c.r
                                       : ch == 1 ? c.g
                                                 : c.b;
                const float response = s.mono ? 1.0f : s.response[ch];
                const float n =
                    (static_cast<float>(Hash(x, y, frame) >> 8) * (1.0f / 16777216.0f) - 0.5f) *
                    noise;
                float lit = (kBlack + radiance * signal) * response;
                if (mixed) {
                    // The processor mixes what the sensor read, and a sensor site holds no more
                    // than it holds: a bright colour is cut before it is mixed into the others.
                    const float* m = s.mix + 3 * ch;
                    const auto read = [&](float radianceOf, int k) {
                        return std::min(1.0f, (kBlack + radianceOf * signal) * s.response[k]);
                    };
                    lit = m[0] * read(c.r, 0) + m[1] * read(c.g, 1) + m[2] * read(c.b, 2);
                }
                const float v = std::clamp(lit + n, 0.0f, 1.0f) * maxValue;
                const auto sample = static_cast<uint32_t>(v + 0.5f);
                if (s.bytesPerPixel == 1) {
                    line[x] = static_cast<uint8_t>(sample);
                } else {
                    line[2 * x] = static_cast<uint8_t>(sample);
                    line[2 * x + 1] = static_cast<uint8_t>(sample >> 8);
                }
            }
        }
    };
    // A sensor reads its rows out in a fixed time whatever else the host runs. A large frame is
    // rendered by a few threads, so that on a busy machine the emulated camera still keeps
    // within the time a host waits for a frame's first block (each row depends on nothing else).
    const uint64_t pixels = uint64_t{s.width} * s.height;
    const uint32_t bands =
        pixels < (uint64_t{1} << 20)
            ? 1u
            : std::clamp<uint32_t>(std::thread::hardware_concurrency(), 1u, kRenderThreads);
    if (bands == 1) {
        renderRows(0, s.height);
        return;
    }
    std::vector<std::jthread> workers;
    workers.reserve(bands - 1);
    const uint32_t step = (s.height + bands - 1) / bands;
    for (uint32_t b = 1; b < bands; ++b) {
        const uint32_t first = std::min(s.height, b * step);
        const uint32_t end = std::min(s.height, first + step);
        try {
            workers.emplace_back(renderRows, first, end);
        } catch (const std::system_error&) {
            renderRows(first, end); // no thread to be had: this one does the band
        }
    }
    renderRows(0, std::min(s.height, step));
}

bool SumRectColours(const SceneView& view, std::span<const uint8_t> samples, uint32_t x, uint32_t y,
                    uint32_t width, uint32_t height, uint32_t nativeDepth, int64_t sums[3])
{
    sums[0] = sums[1] = sums[2] = 0;
    const uint64_t need = uint64_t{view.width} * view.height * view.bytesPerPixel;
    if (samples.size() < need || x >= view.width || y >= view.height)
        return false;
    const uint32_t right = std::min(view.width, x + width);
    const uint32_t top = std::min(view.height, y + height);
    if (right <= x || top <= y)
        return false;
    int64_t site[3] = {0, 0, 0};
    int64_t count[3] = {0, 0, 0};
    for (uint32_t ry = y; ry < top; ++ry) {
        const uint32_t row = view.height - 1 - ry;
        const uint8_t* line = samples.data() + uint64_t{row} * view.width * view.bytesPerPixel;
        for (uint32_t cx = x; cx < right; ++cx) {
            const int ch = Channel(view.bayer, cx, row);
            const uint32_t v = view.bytesPerPixel == 1
                                   ? line[cx]
                                   : uint32_t{line[2 * cx]} | uint32_t{line[2 * cx + 1]} << 8;
            site[ch] += v;
            ++count[ch];
        }
    }
    const int64_t pixels = int64_t{right - x} * (top - y);
    const uint32_t shift = nativeDepth > view.bitDepth ? nativeDepth - view.bitDepth : 0;
    for (int c = 0; c < 3; ++c)
        if (count[c] > 0)
            sums[c] = (site[c] * pixels / count[c]) << shift;
    return true;
}

} // namespace pelmora::emu
