// The stitcher's multi-band blender.
#include "platform/pixolan/ZivaBandBlender.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/stitching/detail/blenders.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Serves twice: it keeps the division in Normalise finite where no weight fell, and it is the
// limit in Blend up to which a pixel counts as not reached.
constexpr float WeightEps = 1e-5f;

template <class T> T Saturate(float v)
{
    return cv::saturate_cast<T>(v);
}

// dst += src * weight, weight += w, on one level's rectangle.
template <class T>
void Accumulate(const cv::Mat& src, const cv::Mat& weight, cv::Mat dst, cv::Mat dstWeight)
{
    // The destination Mats are passed by value but share their pixels with the pyramid level, so
    // the sums land there.
    for (int y = 0; y < src.rows; ++y) {
        const T* s = src.ptr<T>(y);
        const float* w = weight.ptr<float>(y);
        T* d = dst.ptr<T>(y);
        float* dw = dstWeight.ptr<float>(y);
        for (int x = 0; x < src.cols; ++x) {
            for (int c = 0; c < 3; ++c)
                d[3 * x + c] = Saturate<T>(float(d[3 * x + c]) + float(s[3 * x + c]) * w[x]);
            dw[x] += w[x];
        }
    }
}

// Turns a level's weighted sum into an average: values 100 and 200, each with weight 1, sum to 300
// and come out as 150.
template <class T> void Normalise(cv::Mat& level, const cv::Mat& weight)
{
    for (int y = 0; y < level.rows; ++y) {
        T* d = level.ptr<T>(y);
        const float* w = weight.ptr<float>(y);
        for (int x = 0; x < level.cols; ++x) {
            const float f = 1.0f / (w[x] + WeightEps);
            for (int c = 0; c < 3; ++c)
                d[3 * x + c] = Saturate<T>(float(d[3 * x + c]) * f);
        }
    }
}

} // namespace

// The stop function is called without a test for emptiness, so it must hold a callable. Negative
// bands count as 0.
ZivaBandBlender::ZivaBandBlender(int depth, int bands, std::function<bool()> stop)
    : m_depth(depth), m_bands(std::max(0, bands)), m_stop(std::move(stop))
{
}

// Has to run before Feed and Blend, since it allocates the zeroed sums they work on. It may lower
// m_bands, and the lower count stays for later calls.
bool ZivaBandBlender::Prepare(const cv::Rect& area)
{
    m_final = area;
    // No more bands than the panorama's longer side can be halved.
    const double longer = std::max(area.width, area.height);
    // A longer side of 1000 has a log2 of about 9.97, which allows at most 10 bands. The inner max
    // keeps the logarithm away from 0.
    m_bands = std::min(m_bands, int(std::ceil(std::log2(std::max(longer, 1.0)))));
    const int unit = 1 << m_bands;
    m_area = area;
    // Pads each side to a multiple of unit: with 5 bands unit is 32, so 1000 becomes 1024. The
    // outer remainder adds nothing to a side that already fits.
    m_area.width += (unit - m_area.width % unit) % unit;
    m_area.height += (unit - m_area.height % unit) % unit;
    m_laplace.assign(size_t(m_bands) + 1, cv::Mat());
    m_weights.assign(size_t(m_bands) + 1, cv::Mat());
    cv::Size size = m_area.size();
    for (int i = 0; i <= m_bands; ++i) {
        m_laplace[size_t(i)] = cv::Mat::zeros(size, CV_MAKETYPE(m_depth, 3));
        m_weights[size_t(i)] = cv::Mat::zeros(size, CV_32F);
        size = cv::Size((size.width + 1) / 2, (size.height + 1) / 2);
    }
    return true;
}

bool ZivaBandBlender::Feed(const cv::Mat& picture, const cv::Mat& mask, cv::Point tl)
{
    // The picture with a border of its own reflection, its corners on the grid of the coarsest
    // band so that each level halves exactly (as the pyramid of the panorama does).
    const int unit = 1 << m_bands;
    const int gap = 3 * unit;
    cv::Point tlNew(std::max(m_area.x, tl.x - gap), std::max(m_area.y, tl.y - gap));
    cv::Point brNew(std::min(m_area.br().x, tl.x + picture.cols + gap),
                    std::min(m_area.br().y, tl.y + picture.rows + gap));
    // The shifts round the offset down to the grid: with 5 bands, 100 becomes 96. The offset is
    // not negative, as tlNew was clamped to the area above.
    tlNew.x = m_area.x + (((tlNew.x - m_area.x) >> m_bands) << m_bands);
    tlNew.y = m_area.y + (((tlNew.y - m_area.y) >> m_bands) << m_bands);
    int width = brNew.x - tlNew.x, height = brNew.y - tlNew.y;
    width += (unit - width % unit) % unit;
    height += (unit - height % unit) % unit;
    brNew = tlNew + cv::Point(width, height);
    const int dy = std::max(brNew.y - m_area.br().y, 0), dx = std::max(brNew.x - m_area.br().x, 0);
    tlNew -= cv::Point(dx, dy);
    brNew -= cv::Point(dx, dy);
    const int top = tl.y - tlNew.y, left = tl.x - tlNew.x;
    const int bottom = brNew.y - tl.y - picture.rows, right = brNew.x - tl.x - picture.cols;

    cv::Mat bordered;
    cv::copyMakeBorder(picture, bordered, top, bottom, left, right, cv::BORDER_REFLECT);
    std::vector<cv::UMat> laplace;
    cv::detail::createLaplacePyr(bordered, m_bands, laplace);
    bordered.release();
    if (m_stop())
        return false;
    cv::Mat weight;
    mask.convertTo(weight, CV_32F, 1.0 / 255.0);
    std::vector<cv::Mat> gauss(size_t(m_bands) + 1);
    // The reflected border gets weight 0 at full size. pyrDown then spreads some weight into it on
    // coarser levels, which is where the reflected pixels begin to count.
    cv::copyMakeBorder(weight, gauss[0], top, bottom, left, right, cv::BORDER_CONSTANT);
    for (int i = 0; i < m_bands; ++i)
        cv::pyrDown(gauss[size_t(i)], gauss[size_t(i) + 1]);
    cv::Rect rc(tlNew - m_area.tl(), cv::Size(brNew.x - tlNew.x, brNew.y - tlNew.y));
    for (int i = 0; i <= m_bands; ++i) {
        // A stop here can leave the picture added to the finer levels only; Prepare starts the
        // sums afresh.
        if (m_stop())
            return false;
        const cv::Mat src = laplace[size_t(i)].getMat(cv::ACCESS_READ);
        // The element type must match m_depth, because Accumulate reads the rows through raw
        // pointers.
        if (m_depth == CV_16S)
            Accumulate<short>(src, gauss[size_t(i)], m_laplace[size_t(i)](rc),
                              m_weights[size_t(i)](rc));
        else
            Accumulate<float>(src, gauss[size_t(i)], m_laplace[size_t(i)](rc),
                              m_weights[size_t(i)](rc));
        // Halves both edges for the next level: x 96 with width 160 becomes x 48 with width 80.
        rc = cv::Rect(rc.x / 2, rc.y / 2, (rc.x + rc.width) / 2 - rc.x / 2,
                      (rc.y + rc.height) / 2 - rc.y / 2);
    }
    return true;
}

// Uses up the pyramid: the levels are changed in place and cleared at the end, so another panorama
// needs Prepare again.
bool ZivaBandBlender::Blend(cv::Mat& panorama, cv::Mat& covered)
{
    // Every level is divided by its weights before the collapse, because the levels can only be
    // added together once they are averages.
    for (int i = 0; i <= m_bands; ++i) {
        if (m_stop())
            return false;
        if (m_depth == CV_16S)
            Normalise<short>(m_laplace[size_t(i)], m_weights[size_t(i)]);
        else
            Normalise<float>(m_laplace[size_t(i)], m_weights[size_t(i)]);
    }
    cv::Mat up;
    // Runs from the coarsest level down: each is enlarged and added to the next finer one, so
    // level 0 ends up holding the whole picture.
    for (int i = m_bands; i > 0; --i) {
        if (m_stop())
            return false;
        cv::pyrUp(m_laplace[size_t(i)], up, m_laplace[size_t(i) - 1].size());
        cv::add(up, m_laplace[size_t(i) - 1], m_laplace[size_t(i) - 1]);
        m_laplace[size_t(i)].release();
    }
    const cv::Rect inside(0, 0, m_final.width, m_final.height);
    // At first covered marks the pixels that were not reached, which is the mask setTo needs; it
    // is inverted afterwards into the result the caller gets.
    cv::compare(m_weights[0](inside), WeightEps, covered, cv::CMP_LE);
    if (m_stop())
        return false;
    // A view into level 0 without the padding, not a copy. Its reference count keeps the pixels
    // alive after m_laplace is cleared, and its rows keep the padded stride, so they may not be
    // contiguous.
    panorama = m_laplace[0](inside);
    panorama.setTo(cv::Scalar::all(0), covered);
    cv::bitwise_not(covered, covered);
    m_laplace.clear();
    m_weights.clear();
    return true;
}
