// Demosaic of raw Bayer frames for the capture library, over OpenCV's Bayer conversions.
#include "platform/pixolan/Pixolan.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// OpenCV names a pattern by the two colours of its second row from the second column on,
// so the row-major pattern R G / G B is its "BG". The FourCC lists column by column.
int BayerCode(int32_t fourcc, int method)
{
    struct Row {
        int32_t fourcc;
        int bilinear;
        int vng;
        int edgeAware;
    };
    static const Row rows[] = {
        {PixolanFourCC('G', 'B', 'R', 'G'), cv::COLOR_BayerGB2BGR, cv::COLOR_BayerGB2BGR_VNG,
         cv::COLOR_BayerGB2BGR_EA},
        {PixolanFourCC('R', 'G', 'G', 'B'), cv::COLOR_BayerBG2BGR, cv::COLOR_BayerBG2BGR_VNG,
         cv::COLOR_BayerBG2BGR_EA},
        {PixolanFourCC('B', 'G', 'G', 'R'), cv::COLOR_BayerRG2BGR, cv::COLOR_BayerRG2BGR_VNG,
         cv::COLOR_BayerRG2BGR_EA},
        {PixolanFourCC('G', 'R', 'B', 'G'), cv::COLOR_BayerGR2BGR, cv::COLOR_BayerGR2BGR_VNG,
         cv::COLOR_BayerGR2BGR_EA},
    };
    for (const Row& r : rows)
        if (r.fourcc == fourcc)
            return method == 1 ? r.vng : method == 2 ? r.edgeAware : r.bilinear;
    return -1;
}

} // namespace

int pixolan_demosaic(const void* input, void* output, uint32_t width, uint32_t height,
                     uint8_t bitDepth, int32_t fourcc, int flags, int method)
{
    if (!input || !output || flags != 0 || width < 2 || height < 2 || width > 65535 ||
        height > 65535 || bitDepth == 0 || bitDepth > 16)
        return -1;
    const bool deep = bitDepth > 8;
    // VNG exists for 8-bit frames only.
    if (deep && method == 1)
        method = 0;
    const int code = BayerCode(fourcc, method);
    if (code < 0)
        return -1;
    const int type = deep ? CV_16UC1 : CV_8UC1;
    const size_t sampleBytes = deep ? 2 : 1;
    const size_t outStride = ((size_t(width) * 3 * sampleBytes * 8 + 31) / 32) * 4;
    try {
        // Views of the caller's buffers: the input is only read, the output written in place.
        const cv::Mat raw(int(height), int(width), type, const_cast<void*>(input));
        cv::Mat bgr(int(height), int(width), deep ? CV_16UC3 : CV_8UC3, output, outStride);
        cv::Mat result;
        cv::cvtColor(raw, result, code);
        result.copyTo(bgr);
    } catch (const cv::Exception&) {
        return -1;
    }
    return 0;
}
