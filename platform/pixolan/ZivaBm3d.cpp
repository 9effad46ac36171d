// Block-matching 3-D denoising of 8-bit images: similar blocks are grouped, the group is
// transformed (2-D DCT of each block, Walsh-Hadamard across the blocks), small coefficients are
// cut at 2.7 sigma, and the blocks transformed back are averaged where they overlap, each group
// weighted by how sparse it was.
#include "platform/pixolan/ZivaFilters.h"

#include "platform/pixolan/ZivaImage.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

constexpr int MaxGroup = 16;
constexpr float HardThreshold = 2.7f;

// In-place orthonormal Walsh-Hadamard transform over count blocks (count a power of two).
void Hadamard(std::vector<cv::Mat>& blocks, int count)
{
    for (int len = 1; len < count; len *= 2) {
        for (int i = 0; i < count; i += 2 * len) {
            for (int j = i; j < i + len; ++j) {
                cv::Mat a = blocks[size_t(j)].clone();
                cv::Mat b = blocks[size_t(j + len)];
                blocks[size_t(j)] = a + b;
                blocks[size_t(j + len)] = a - b;
            }
        }
    }
    const double norm = 1.0 / std::sqrt(double(count));
    for (int i = 0; i < count; ++i)
        blocks[size_t(i)] *= norm;
}

struct Match {
    float distance;
    int x, y;
};

struct Settings {
    int block;
    int search;
    int step;
    int searchStep;
    float sigma;
    float matchLimit; // mean squared difference above which a block is not similar
};

// Denoises the reference blocks whose top row lies in [y0, y1) into numerator and weight,
// which cover image rows from top on (every row a group of this band can reach).
void DenoiseBand(const cv::Mat& src, const Settings& s, int y0, int y1, int top, cv::Mat& numerator,
                 cv::Mat& weight)
{
    const int n = s.block;
    const int w = src.cols, h = src.rows;
    std::vector<Match> matches;
    std::vector<cv::Mat> group(MaxGroup);
    for (int y = y0; y < y1; y += s.step) {
        const int ry = std::min(y, h - n);
        for (int x = 0;; x += s.step) {
            const int rx = std::min(x, w - n);
            const cv::Mat reference = src(cv::Rect(rx, ry, n, n));
            matches.clear();
            const int half = s.search / 2;
            for (int cy = std::max(0, ry - half); cy <= std::min(h - n, ry + half);
                 cy += s.searchStep) {
                for (int cx = std::max(0, rx - half); cx <= std::min(w - n, rx + half);
                     cx += s.searchStep) {
                    const double d =
                        cv::norm(reference, src(cv::Rect(cx, cy, n, n)), cv::NORM_L2SQR) /
                        double(n * n);
                    if (d <= s.matchLimit)
                        matches.push_back({float(d), cx, cy});
                }
            }
            // The reference itself is always in its group, first.
            std::sort(matches.begin(), matches.end(), [&](const Match& a, const Match& b) {
                const bool aRef = a.x == rx && a.y == ry, bRef = b.x == rx && b.y == ry;
                if (aRef != bRef)
                    return aRef;
                return a.distance < b.distance;
            });
            if (matches.empty() || matches[0].x != rx || matches[0].y != ry)
                matches.insert(matches.begin(), Match{0, rx, ry});
            int count = 1;
            while (count * 2 <= std::min<int>(int(matches.size()), MaxGroup))
                count *= 2;
            for (int i = 0; i < count; ++i) {
                cv::Mat f;
                src(cv::Rect(matches[size_t(i)].x, matches[size_t(i)].y, n, n))
                    .convertTo(f, CV_32F);
                cv::dct(f, group[size_t(i)]);
            }
            Hadamard(group, count);
            int kept = 0;
            const float cut = HardThreshold * s.sigma;
            for (int i = 0; i < count; ++i) {
                cv::Mat& g = group[size_t(i)];
                for (int r = 0; r < n; ++r) {
                    float* p = g.ptr<float>(r);
                    for (int c = 0; c < n; ++c) {
                        if (std::abs(p[c]) < cut && !(i == 0 && r == 0 && c == 0))
                            p[c] = 0;
                        else
                            ++kept;
                    }
                }
            }
            Hadamard(group, count);
            const float groupWeight = 1.0f / float(std::max(kept, 1));
            for (int i = 0; i < count; ++i) {
                cv::Mat back;
                cv::idct(group[size_t(i)], back);
                const cv::Rect at(matches[size_t(i)].x, matches[size_t(i)].y - top, n, n);
                numerator(at) += back * groupWeight;
                weight(at) += groupWeight;
            }
            if (rx == w - n)
                break;
        }
        if (ry == h - n)
            break;
    }
}

} // namespace

int ziva_bm3d(PackedDib* image, float strength, int blockSize, int searchWindow)
{
    if (ZivaLayoutOf(image) != ZivaLayout::Grey8 || !(strength > 0) || blockSize < 2 ||
        blockSize > 32 || (blockSize & (blockSize - 1)) != 0 || searchWindow <= blockSize)
        return ZivaUnsupported;
    cv::Mat rows = ZivaRows(image);
    if (rows.empty() || rows.cols < blockSize || rows.rows < blockSize)
        return rows.empty() ? ZivaUnsupported : ZivaDone; // too small to hold one block
    Settings s;
    s.block = blockSize;
    s.search = searchWindow;
    s.step = std::max(1, blockSize / 2);
    s.searchStep = std::max(1, blockSize / 4);
    s.sigma = 5.0f * strength;
    s.matchLimit = 2.0f * s.sigma * s.sigma + 400.0f;
    return ZivaGuard([&] {
        // Bands of reference rows in parallel; each keeps its own sums over the rows its groups
        // can reach (half a search window above, half a window and a block below), added into
        // the whole image's sums afterwards.
        const int h = rows.rows;
        const int bandRows = std::max(s.step, ((h / 16) / s.step + 1) * s.step);
        const int bands = (h + bandRows - 1) / bandRows;
        cv::Mat numerator = cv::Mat::zeros(h, rows.cols, CV_32F);
        cv::Mat weight = cv::Mat::zeros(h, rows.cols, CV_32F);
        std::mutex merge;
        cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
            for (int b = range.start; b < range.end; ++b) {
                const int y0 = b * bandRows, y1 = std::min(h, y0 + bandRows);
                const int top = std::max(0, std::min(y0, h - s.block) - s.search / 2);
                const int covered = std::min(h, y1 + s.search / 2 + s.block) - top;
                cv::Mat num = cv::Mat::zeros(covered, rows.cols, CV_32F);
                cv::Mat wt = cv::Mat::zeros(covered, rows.cols, CV_32F);
                DenoiseBand(rows, s, y0, y1, top, num, wt);
                const std::lock_guard<std::mutex> lock(merge);
                numerator.rowRange(top, top + covered) += num;
                weight.rowRange(top, top + covered) += wt;
            }
        });
        cv::Mat original;
        rows.convertTo(original, CV_32F);
        // Pixels no group reached keep their value.
        cv::Mat result = original.clone();
        const cv::Mat reached = weight > 0;
        cv::Mat averaged;
        cv::divide(numerator, cv::max(weight, 1e-20), averaged);
        averaged.copyTo(result, reached);
        cv::Mat out;
        result.convertTo(out, CV_8U);
        out.copyTo(rows);
        return ZivaDone;
    });
}
