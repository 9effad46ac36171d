// OpenCV maximum-selection Laplacian stack, built one frame at a time (cv::pyrDown / cv::pyrUp).
#include "EdfReferenceStack.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace {

// Grey at half size for registration: phase correlation there is fast and
// its sub-pixel estimate, doubled, is accurate to a fraction of a pixel.
cv::Mat HalfGrey(const cv::Mat& bgr)
{
    cv::Mat grey, half, f;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::resize(grey, half, cv::Size(bgr.cols / 2, bgr.rows / 2), 0, 0, cv::INTER_AREA);
    half.convertTo(f, CV_32F);
    return f;
}

// Shift of every frame onto the last one: neighbouring frames are registered
// pairwise (their focus differs least) and the shifts are summed towards the last.
std::vector<cv::Point2d> ShiftsToLast(const std::vector<cv::Mat>& frames)
{
    std::vector<cv::Point2d> step(frames.size());
    cv::Mat window;
    cv::Mat previous = HalfGrey(frames[0]);
    cv::createHanningWindow(window, previous.size(), CV_32F);
    for (size_t b = 1; b < frames.size(); ++b) {
        cv::Mat current = HalfGrey(frames[b]);
        step[b] = cv::phaseCorrelate(previous, current, window) * 2.0;
        previous = current;
    }
    std::vector<cv::Point2d> total(frames.size());
    for (size_t f = frames.size() - 1; f-- > 0;)
        total[f] = total[f + 1] + step[f + 1];
    return total;
}

int LevelCount(cv::Size size)
{
    int levels = 0;
    while (std::min(size.width, size.height) > 32) {
        size = cv::Size((size.width + 1) / 2, (size.height + 1) / 2);
        ++levels;
    }
    return levels;
}

} // namespace

cv::Mat EdfReferenceFuse(const std::vector<cv::Mat>& frames, bool align)
{
    const int levels = LevelCount(frames.back().size());
    const std::vector<cv::Point2d> shifts =
        align ? ShiftsToLast(frames) : std::vector<cv::Point2d>(frames.size());
    std::vector<cv::Mat> selected(static_cast<size_t>(levels)); // Laplacian levels, CV_32FC3
    std::vector<cv::Mat> best(static_cast<size_t>(levels));     // greatest magnitude so far, CV_32F
    cv::Mat topSum;

    for (size_t f = 0; f < frames.size(); ++f) {
        cv::Mat frame = frames[f];
        if (align && f + 1 < frames.size()) {
            const cv::Point2d shift = shifts[f];
            const cv::Mat m = (cv::Mat_<double>(2, 3) << 1, 0, shift.x, 0, 1, shift.y);
            cv::Mat aligned; // a new image: the frames are the caller's and stay as they are
            cv::warpAffine(frame, aligned, m, frame.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
            frame = aligned;
        }
        cv::Mat g;
        frame.convertTo(g, CV_32FC3);
        for (int k = 0; k < levels; ++k) {
            cv::Mat down, up;
            cv::pyrDown(g, down);
            cv::pyrUp(down, up, g.size());
            cv::Mat lap = g - up;
            cv::Mat& sel = selected[size_t(k)];
            cv::Mat& mag = best[size_t(k)];
            if (sel.empty()) {
                sel = cv::Mat::zeros(lap.size(), CV_32FC3);
                mag = cv::Mat(lap.size(), CV_32F, cv::Scalar(-1));
            }
            cv::parallel_for_(cv::Range(0, lap.rows), [&](const cv::Range& rows) {
                for (int y = rows.start; y < rows.end; ++y) {
                    const cv::Vec3f* l = lap.ptr<cv::Vec3f>(y);
                    cv::Vec3f* s = sel.ptr<cv::Vec3f>(y);
                    float* m = mag.ptr<float>(y);
                    for (int x = 0; x < lap.cols; ++x) {
                        const float a = std::abs(l[x][0]) + std::abs(l[x][1]) + std::abs(l[x][2]);
                        if (a > m[x]) {
                            m[x] = a;
                            s[x] = l[x];
                        }
                    }
                }
            });
            g = down;
        }
        if (topSum.empty())
            topSum = cv::Mat::zeros(g.size(), CV_32FC3);
        topSum += g;
    }
    cv::Mat g = topSum / double(frames.size());
    for (int k = levels - 1; k >= 0; --k) {
        cv::Mat up;
        cv::pyrUp(g, up, selected[size_t(k)].size());
        g = up + selected[size_t(k)];
    }
    cv::Mat out;
    g.convertTo(out, CV_8UC3);
    return out;
}
