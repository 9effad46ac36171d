// Synthetic focus stacks: multi-scale picture, smooth depth map, per-depth blur, whole-pixel
// shifts.
#include "EdfSyntheticStack.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

// Builds reproducible focus stacks from a seed. The picture sums octaves of noise, adds grain and
// draws flat shapes on top. The stack function starts from that picture, computes a depth map,
// prepares one blurred copy per depth distance, and assembles each frame by choosing for every
// pixel the copy that fits its distance. Shifting comes last, so the depth map and sharp picture
// keep the unshifted geometry.
cv::Mat EdfMakeSharpPicture(int width, int height, uint32_t seed)
{
    cv::RNG rng(seed);
    cv::Mat acc(height, width, CV_32FC3, cv::Scalar::all(0));
    // Octaves of smooth noise, coarse ones strong and fine ones weaker, as in photographs.
    double amplitude = 60;
    // For 1920x1080 the cells run 480, 240, 120, 60, 30, 15, 7, 3, with amplitudes 60, 43.2, 31.1
    // and so on down.
    for (int cell = std::max(width, height) / 4; cell >= 2; cell /= 2) {
        cv::Mat small(std::max(2, height / cell + 2), std::max(2, width / cell + 2), CV_32FC3);
        rng.fill(small, cv::RNG::UNIFORM, -1.0, 1.0);
        cv::Mat big;
        cv::resize(small, big, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
        acc += big * amplitude;
        amplitude *= 0.72;
    }
    cv::Mat noise(height, width, CV_32FC3);
    rng.fill(noise, cv::RNG::NORMAL, 0.0, 10.0);
    acc += noise;
    // The noise is centred on zero, so this offset lifts it to mid grey; the 8-bit conversion then
    // saturates whatever still falls outside 0..255.
    acc += cv::Scalar(120, 125, 130);
    cv::Mat picture;
    acc.convertTo(picture, CV_8UC3);
    // Hard edges: shapes of flat colour with a little texture left on them.
    for (int i = 0; i < 40; ++i) {
        const cv::Point centre(rng.uniform(0, width), rng.uniform(0, height));
        // The upper bound is exclusive, and the two minimums keep the range from being empty in
        // small pictures: width 40 gives radius 4.
        const int radius = rng.uniform(std::max(4, width / 80), std::max(5, width / 12));
        const cv::Scalar colour(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256));
        if (i % 2 == 0)
            cv::circle(picture, centre, radius, colour, i % 4 == 0 ? -1 : std::max(1, radius / 8),
                       cv::LINE_AA);
        else
            cv::rectangle(picture, cv::Rect(centre.x, centre.y, radius, radius * 2 / 3), colour,
                          i % 3 == 0 ? -1 : std::max(1, radius / 10), cv::LINE_AA);
    }
    return picture;
}

EdfSyntheticStack EdfMakeSyntheticStack(int width, int height, int frames, int maxShift,
                                        uint32_t seed)
{
    EdfSyntheticStack s;
    s.sharp = EdfMakeSharpPicture(width, height, seed);
    s.maxShift = maxShift;
    // A tilted, gently curved surface: every frame is in focus on a band of it.
    s.depth.create(height, width, CV_8U);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = s.depth.ptr<uint8_t>(y);
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            const double surface = 0.7 * u + 0.3 * v + 0.08 * std::sin(6.28318 * (u * 1.5 + v));
            // The clamp keeps the index below `frames`. With 20 frames, the centre (u = v = 0.5)
            // has surface 0.58, so d is 11.6 and frame 11 is sharp there.
            const double d = std::clamp(surface, 0.0, 0.999) * frames;
            row[x] = uint8_t(std::min(frames - 1, int(d)));
        }
    }
    // Blur by depth distance, with a cap: far frames are all quite out of focus.
    constexpr int kMaxSteps = 6;
    std::vector<cv::Mat> blurred(static_cast<size_t>(kMaxSteps + 1));
    blurred[0] = s.sharp;
    for (int k = 1; k <= kMaxSteps; ++k)
        cv::GaussianBlur(s.sharp, blurred[size_t(k)], cv::Size(0, 0), 1.2 * k, 1.2 * k,
                         cv::BORDER_REFLECT);
    cv::RNG rng(seed ^ 0x5EEDu);
    for (int i = 0; i < frames; ++i) {
        // A new image is allocated for each frame because push_back copies only the header; a
        // reused one would leave the frames sharing pixels.
        cv::Mat frame(height, width, CV_8UC3);
        for (int y = 0; y < height; ++y) {
            const uint8_t* d = s.depth.ptr<uint8_t>(y);
            cv::Vec3b* out = frame.ptr<cv::Vec3b>(y);
            for (int x = 0; x < width; ++x) {
                // A pixel of depth 11 in frame 8 takes copy 3 (sigma 3.6); at distance 9 the cap
                // gives copy 6 (sigma 7.2).
                const int k = std::min(kMaxSteps, std::abs(int(d[x]) - i));
                out[x] = blurred[size_t(k)].ptr<cv::Vec3b>(y)[x];
            }
        }
        if (i + 1 < frames && maxShift > 0) {
            // The upper bound is exclusive, hence the + 1: maxShift 4 draws from -4 to 4.
            const int dx = rng.uniform(-maxShift, maxShift + 1);
            const int dy = rng.uniform(-maxShift, maxShift + 1);
            const cv::Mat m = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
            cv::Mat shifted;
            // Nearest-neighbour sampling at whole-pixel offsets moves pixels unchanged, so the
            // shift adds no blur of its own; uncovered borders are filled by mirroring.
            cv::warpAffine(frame, shifted, m, frame.size(), cv::INTER_NEAREST, cv::BORDER_REFLECT);
            frame = shifted;
        }
        s.frames.push_back(frame);
    }
    return s;
}
