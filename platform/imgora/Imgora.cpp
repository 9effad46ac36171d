// Image-file library stand-in: decodes files with OpenCV imgcodecs into PackedDib blocks.
#include "platform/imgora/Imgora.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// Builds a block from a decoded picture; the Mat is only read.
PackedDib* DibFromMat(const cv::Mat& m)
{
    const int channels = m.channels();
    const bool deep = m.depth() == CV_16U;
    if ((m.depth() != CV_8U && !deep) || (channels != 1 && channels != 3 && channels != 4))
        return nullptr;
    int bits = 24;
    if (deep)
        bits = 48;
    else if (channels == 1)
        bits = 8;
    else if (channels == 4)
        bits = 32;
    PackedDibPtr dib = AllocateDib(m.cols, m.rows, bits);
    if (!dib)
        return nullptr;
    for (int y = 0; y < m.rows; ++y) {
        // The block is bottom-up: image row y is stored row rows-1-y.
        uint8_t* dst = DibStoredRow(dib.get(), m.rows - 1 - y);
        if (!deep) {
            std::memcpy(dst, m.ptr<uint8_t>(y), size_t(m.cols) * channels);
            continue;
        }
        const uint16_t* src = m.ptr<uint16_t>(y);
        auto* out = reinterpret_cast<uint16_t*>(dst);
        for (int x = 0; x < m.cols; ++x) {
            for (int c = 0; c < 3; ++c)
                out[3 * x + c] = channels == 1 ? src[x] : src[channels * x + c];
        }
    }
    return dib.release();
}

} // namespace

PackedDib* Imgora_Open(const char16_t* path, ImageSaveInfo* /*info*/)
{
    if (!path || !*path)
        return nullptr;
    try {
        const std::string narrow = std::filesystem::path(std::u16string(path)).string();
        const cv::Mat m = cv::imread(narrow, cv::IMREAD_ANYDEPTH | cv::IMREAD_ANYCOLOR);
        if (m.empty())
            return nullptr;
        return DibFromMat(m);
    } catch (const std::exception&) {
        return nullptr;
    }
}

void Imgora_Free(void* block)
{
    std::free(block);
}

const ImgoraExtFmt* Imgora_ExtFmt()
{
    static const ImgoraExtFmt table[] = {
        {u"bmp", 0}, {u"dib", 0}, {u"jpg", 1},  {u"jpeg", 1},  {u"jpe", 1}, {u"tft", 2},
        {u"png", 3}, {u"tif", 4}, {u"tiff", 4}, {u"webp", 5},  {u"jp2", 6}, {u"pbm", 7},
        {u"pgm", 7}, {u"ppm", 7}, {u"pnm", 7},  {nullptr, -1},
    };
    return table;
}

int imgora_checkgreyscale(const PackedDib* image)
{
    if (!image)
        return 0;
    const int bits = image->header.biBitCount;
    const bool deep = IsDeepColorDib(image);
    if (bits != 24 && !deep)
        return 0;
    const int64_t w = image->header.biWidth;
    const int64_t h = image->header.biHeight;
    for (int64_t y = 0; y < h; ++y) {
        const uint8_t* row = DibStoredRow(image, y);
        for (int64_t x = 0; x < w; ++x) {
            if (deep) {
                uint16_t s[3];
                std::memcpy(s, row + 6 * x, 6);
                if (s[0] != s[1] || s[1] != s[2])
                    return 0;
            } else if (row[3 * x] != row[3 * x + 1] || row[3 * x + 1] != row[3 * x + 2]) {
                return 0;
            }
        }
    }
    return 1;
}

PackedDib* imgora_convertgreyscale(const PackedDib* image, int /*flags*/)
{
    if (!image || image->header.biWidth <= 0 || image->header.biHeight <= 0)
        return nullptr;
    const bool deep = IsDeepColorDib(image);
    if (image->header.biBitCount != 24 && !deep)
        return nullptr;
    const int64_t w = image->header.biWidth;
    const int64_t h = image->header.biHeight;
    const int64_t sample = deep ? 2 : 1;
    auto* raw = static_cast<PackedDib*>(std::calloc(1, size_t(40 + w * h * sample)));
    if (!raw)
        return nullptr;
    raw->header = image->header;
    raw->header.biSize = 40;
    raw->header.biBitCount = uint16_t(deep ? image->header.biBitCount / 3 : 8);
    raw->header.biSizeImage = uint32_t(w * h * sample);
    uint8_t* out = reinterpret_cast<uint8_t*>(raw) + 40;
    for (int64_t y = 0; y < h; ++y) {
        const uint8_t* row = DibStoredRow(image, y);
        for (int64_t x = 0; x < w; ++x)
            std::memcpy(out + (y * w + x) * sample, row + x * 3 * sample, size_t(sample));
    }
    return raw;
}
