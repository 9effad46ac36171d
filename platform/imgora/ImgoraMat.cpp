// Conversions between PackedDib blocks and OpenCV pictures for the codecs.
#include "platform/imgora/ImgoraMat.h"

#include "image/DibConvert.h"
#include "platform/imgora/Imgora.h"

#include <opencv2/imgcodecs.hpp>

#include <cstring>

namespace {

// Compares the three samples of each table entry without looking at the pixels, so one coloured
// entry is enough to send MatFromDib down the BGR path even if no pixel uses it. A table with no
// entries counts as grey.
bool TableIsGrey(const PackedDib* dib)
{
    const RgbQuad* table = DibColorTable(dib);
    for (int i = 0; i < DibColorTableEntries(dib); ++i)
        if (table[i].rgbRed != table[i].rgbGreen || table[i].rgbGreen != table[i].rgbBlue)
            return false;
    return true;
}

// The palette image as 8-bit grey values, top-down.
cv::Mat GreyFromPalette(const PackedDib* dib)
{
    const int32_t w = dib->header.biWidth;
    const int32_t h = dib->header.biHeight;
    const int bits = dib->header.biBitCount;
    const RgbQuad* table = DibColorTable(dib);
    const int entries = DibColorTableEntries(dib);
    // Slots past the table's last entry stay 0, so a pixel whose index has no entry comes out
    // black.
    uint8_t lut[256] = {};
    // Green can stand for the whole colour because MatFromDib calls this only after TableIsGrey
    // has found the three samples equal.
    for (int i = 0; i < entries; ++i)
        lut[i] = table[i].rgbGreen;
    cv::Mat out(h, w, CV_8UC1);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* in = DibStoredRow(dib, h - 1 - y);
        uint8_t* o = out.ptr<uint8_t>(y);
        for (int32_t x = 0; x < w; ++x) {
            unsigned index = in[x];
            // The leftmost pixel sits in the highest bits of its byte. With 4 bits, x = 5 takes
            // the low half of byte 2; with 1 bit, x = 10 takes bit 5 of byte 1.
            if (bits == 4)
                index = (in[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
            else if (bits == 1)
                index = (in[x / 8] >> (7 - x % 8)) & 1;
            o[x] = lut[index];
        }
    }
    return out;
}

// Copies row by row because the order is reversed and a stored row may end in padding bytes that
// the picture does not have.
cv::Mat Bgr8FromDib24(const PackedDib* dib24)
{
    const int32_t w = dib24->header.biWidth;
    const int32_t h = dib24->header.biHeight;
    cv::Mat out(h, w, CV_8UC3);
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(out.ptr<uint8_t>(y), DibStoredRow(dib24, h - 1 - y), size_t(w) * 3);
    return out;
}

// Fills the new low bits with the sample's own top bits, so 0 stays 0 and the largest value
// becomes 65535. With 12 bits, 0xFFF gives 0xFFF0 | 0xF = 0xFFFF and 0x800 gives 0x8008. Below 8
// bits the right shift count would be negative, so callers must pass 8 or more.
uint16_t Widen16(unsigned v, int bits)
{
    const unsigned full = (1u << bits) - 1;
    // Without the clamp, a sample above its range would lose its top bit in the cast and turn
    // dark: 0x1000 at 12 bits would become 0x0010.
    if (v > full)
        v = full;
    if (bits >= 16)
        return uint16_t(v);
    return uint16_t((v << (16 - bits)) | (v >> (2 * bits - 16)));
}

cv::Mat Deep16FromDib(const PackedDib* dib)
{
    const int32_t w = dib->header.biWidth;
    const int32_t h = dib->header.biHeight;
    // The bit count covers three samples, so 36 means 12 bits each, though every sample still
    // takes two bytes in the row.
    const int bits = dib->header.biBitCount / 3;
    const bool grey = imgora_checkgreyscale(dib) != 0;
    cv::Mat out(h, w, grey ? CV_16UC1 : CV_16UC3);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* in = DibStoredRow(dib, h - 1 - y);
        uint16_t* o = out.ptr<uint16_t>(y);
        const int64_t n = grey ? w : int64_t(w) * 3;
        // A grey picture takes the first sample of each six-byte pixel: i = 2 reads at byte 2 * 2
        // * 3 = 12, the start of pixel 2.
        const int step = grey ? 3 : 1;
        for (int64_t i = 0; i < n; ++i) {
            uint16_t s;
            std::memcpy(&s, in + 2 * i * step, 2);
            o[i] = Widen16(s, bits);
        }
    }
    return out;
}

} // namespace

PackedDibPtr DibFromMat(const cv::Mat& m)
{
    const int channels = m.channels();
    const bool deep = m.depth() == CV_16U;
    // A Mat with more than two dimensions has no usable rows and cols, so it is refused before
    // they size the block.
    if (m.empty() || m.dims != 2 || (m.depth() != CV_8U && !deep) ||
        (channels != 1 && channels != 3 && channels != 4))
        return nullptr;
    int bits = 24;
    // Depth is tested before channels, so 16-bit grey and 16-bit with alpha also get 48 bits and
    // are rearranged below.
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
        // The block is bottom-up: picture row y is stored row rows-1-y.
        uint8_t* dst = DibStoredRow(dib.get(), m.rows - 1 - y);
        // Here a picture row already has the block's layout. elemSize1 is the size of one sample,
        // so 5 pixels of 16-bit colour copy 5 * 3 * 2 = 30 bytes.
        if (!deep || channels == 3) {
            std::memcpy(dst, m.ptr<uint8_t>(y), size_t(m.cols) * channels * m.elemSize1());
            continue;
        }
        const uint16_t* src = m.ptr<uint16_t>(y);
        auto* out = reinterpret_cast<uint16_t*>(dst);
        // Grey is repeated into all three samples. With four channels the source advances by 4 and
        // the target by 3, so pixel 1 reads samples 4 to 6 and alpha is skipped.
        for (int x = 0; x < m.cols; ++x)
            for (int c = 0; c < 3; ++c)
                out[3 * x + c] = channels == 1 ? src[x] : src[channels * x + c];
    }
    return dib;
}

cv::Mat MatFromDib(const PackedDib* dib, const MatForEncoder& target)
{
    // The helpers index rows as h - 1 - y and trust the sizes, so only uncompressed blocks with
    // positive width and height get past this point.
    if (!dib || dib->header.biCompression != BI_RGB || dib->header.biWidth <= 0 ||
        dib->header.biHeight <= 0 ||
        DibBlockSize(dib->header.biWidth, dib->header.biHeight, dib->header.biBitCount) < 0)
        return {};
    const int bits = dib->header.biBitCount;
    // OpenCV reports a failed allocation by throwing; callers get an empty picture instead.
    try {
        if (IsPaletteBitCount(bits)) {
            if (TableIsGrey(dib))
                return GreyFromPalette(dib);
            // The 24-bit block is temporary: Bgr8FromDib24 copies its pixels before it is freed on
            // return.
            PackedDibPtr rgb = ConvertDibTo24(dib);
            return rgb ? Bgr8FromDib24(rgb.get()) : cv::Mat();
        }
        if (bits == 24 && target.greyAsOne && imgora_checkgreyscale(dib) != 0) {
            const int32_t w = dib->header.biWidth;
            const int32_t h = dib->header.biHeight;
            cv::Mat out(h, w, CV_8UC1);
            for (int32_t y = 0; y < h; ++y) {
                const uint8_t* in = DibStoredRow(dib, h - 1 - y);
                uint8_t* o = out.ptr<uint8_t>(y);
                for (int32_t x = 0; x < w; ++x)
                    o[x] = in[3 * x];
            }
            return out;
        }
        if (bits == 24)
            return Bgr8FromDib24(dib);
        if (bits == 32) {
            const int32_t w = dib->header.biWidth;
            const int32_t h = dib->header.biHeight;
            // A fourth byte that is zero in all pixels is taken as unused, since as alpha it would
            // make the whole picture transparent. The search stops at the first non-zero byte.
            bool alpha = false;
            if (target.allowAlpha)
                for (int32_t y = 0; y < h && !alpha; ++y) {
                    const uint8_t* in = DibStoredRow(dib, y);
                    for (int32_t x = 0; x < w && !alpha; ++x)
                        alpha = in[4 * x + 3] != 0;
                }
            cv::Mat out(h, w, alpha ? CV_8UC4 : CV_8UC3);
            for (int32_t y = 0; y < h; ++y) {
                const uint8_t* in = DibStoredRow(dib, h - 1 - y);
                uint8_t* o = out.ptr<uint8_t>(y);
                if (alpha) {
                    std::memcpy(o, in, size_t(w) * 4);
                    continue;
                }
                for (int32_t x = 0; x < w; ++x)
                    std::memcpy(o + 3 * x, in + 4 * x, 3);
            }
            return out;
        }
        if (IsDeepColorDib(dib)) {
            if (target.allow16)
                return Deep16FromDib(dib);
            PackedDibPtr rgb = ConvertDib48To24(dib);
            return rgb ? Bgr8FromDib24(rgb.get()) : cv::Mat();
        }
    } catch (const cv::Exception&) {
        return {};
    }
    return {};
}

namespace {

// Gives the decoder's picture the memory of a new block (one picture per allocator); any other
// allocation goes to OpenCV's own allocator. The block is freed with the picture unless it
// was taken.
class DibAllocator : public cv::MatAllocator {
public:
    ~DibAllocator() override { std::free(m_block); }

    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step,
                           cv::AccessFlag flags, cv::UMatUsageFlags usage) const override
    {
        const int bits = type == CV_8UC1    ? 8
                         : type == CV_8UC3  ? 24
                         : type == CV_8UC4  ? 32
                         : type == CV_16UC3 ? 48
                                            : 0;
        // Layouts without a matching block, and a second allocation while a block is held, use
        // OpenCV's allocator. Take then sees foreign pixels and returns null.
        if (data || dims != 2 || bits == 0 || m_block)
            return cv::Mat::getStdAllocator()->allocate(dims, sizes, type, data, step, flags,
                                                        usage);
        PackedDibPtr dib = AllocateDib(sizes[1], sizes[0], bits);
        if (!dib)
            return nullptr;
        auto* u = new cv::UMatData(this);
        u->data = u->origdata = DibBits(dib.get());
        // The picture adopts the block's row stride, so the codec steps over the padding: 5 pixels
        // of 24 bits fill 15 bytes of a 16-byte row.
        step[0] = size_t(DibStride(dib.get()));
        step[1] = CV_ELEM_SIZE(type);
        u->size = step[0] * size_t(sizes[0]);
        // Ownership moves last, so if creating the descriptor throws, the smart pointer still
        // frees the block.
        m_block = dib.release();
        return u;
    }
    bool allocate(cv::UMatData* u, cv::AccessFlag, cv::UMatUsageFlags) const override
    {
        return u && u->data;
    }
    void deallocate(cv::UMatData* u) const override
    {
        if (!u)
            return;
        // After Take the member is null, so only the descriptor is deleted and the pixels live on
        // with their new owner.
        if (m_block && u->origdata == DibBits(m_block) && !m_taken) {
            std::free(m_block);
            m_block = nullptr;
        }
        delete u;
    }

    // The block, when the picture's pixels are the block's.
    PackedDibPtr Take(const cv::Mat& picture)
    {
        if (!m_block || picture.data != DibBits(m_block))
            return nullptr;
        m_taken = true;
        PackedDib* block = m_block;
        // Clearing the member keeps deallocate and the destructor from freeing a block that the
        // caller now owns.
        m_block = nullptr;
        return PackedDibPtr(block);
    }

private:
    mutable PackedDib* m_block = nullptr;
    mutable bool m_taken = false;
};

} // namespace

PackedDibPtr DecodeToDib(const uint8_t* bytes, size_t size, bool* decoded)
{
    if (decoded)
        *decoded = false;
    if (!bytes || size == 0 || size > size_t(INT32_MAX))
        return nullptr;
    // Must be declared before the picture, whose destruction calls back into this allocator.
    DibAllocator allocator;
    PackedDibPtr block;
    try {
        const cv::Mat encoded(1, int(size), CV_8UC1, const_cast<uint8_t*>(bytes));
        cv::Mat picture;
        picture.allocator = &allocator;
        cv::imdecode(encoded, cv::IMREAD_ANYDEPTH | cv::IMREAD_ANYCOLOR, &picture);
        if (picture.empty())
            return nullptr;
        // Set before the block is taken or copied, so a null result after this point is not blamed
        // on the encoded bytes.
        if (decoded)
            *decoded = true;
        block = allocator.Take(picture);
        if (!block)
            return DibFromMat(picture);
    } catch (const cv::Exception&) {
        return nullptr;
    }
    // The codec wrote the top row first; blocks hold the bottom row first.
    if (!FlipDibRowsInPlace(block.get()))
        return nullptr;
    return block;
}
