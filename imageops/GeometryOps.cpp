// Flips, right-angle rotations, crops and rectangle copies.
#include "imageops/GeometryOps.h"

#include "imageops/DibAccess.h"

#include <opencv2/core.hpp>

#include <cstring>
#include <vector>

// Rearranges the pixels of packed DIBs whose rows are stored bottom-up. Flips work in place, while
// turns and crops fill a new block from NewDibLike and hand it over through Replace, so a failed
// allocation leaves the caller's image as it was. Turns first try TurnStoredRows, which uses
// OpenCV for 8 and 24 bits, and otherwise go through Remap, where a small function names the
// source pixel for each destination pixel. The public functions check size and bit count first,
// because Remap and CopyPixel test neither.
PackedDibPtr NewDibLike(const PackedDib* src, int64_t width, int64_t height, bool clearRows)
{
    const int bits = src->header.biBitCount;
    PackedDibPtr out =
        clearRows ? NewDibBlock(width, height, bits) : NewDibBlockUncleared(width, height, bits);
    if (!out)
        return nullptr;
    // Kept aside because the next line overwrites the whole header, and the new block's own size
    // fields have to be put back afterwards.
    const BitmapInfoHeader fresh = out->header;
    out->header = src->header;
    out->header.biSize = 40;
    out->header.biWidth = fresh.biWidth;
    out->header.biHeight = fresh.biHeight;
    out->header.biSizeImage = fresh.biSizeImage;
    // The new image gets the full table: a short source table fills its first
    // entries and the rest stay black.
    out->header.biClrUsed = FullTableClrUsed(src->header.biClrUsed, bits);
    // Each table entry takes 4 bytes. The count comes from the source, so no more is read than its
    // table holds.
    std::memcpy(DibColors(out.get()), DibColors(src), size_t(DibColorCount(src)) * 4);
    return out;
}

namespace {

bool FlipServes(int bits)
{
    return IsPaletteBits(bits) || bits == 24 || bits == 32 || IsDeepColorBitCount(bits);
}

bool RotateServes(int bits)
{
    return IsPaletteBits(bits) || bits == 24;
}

// Bytes of one pixel for byte-aligned layouts (deep colour: three 16-bit words).
int PixelBytes(int bits)
{
    switch (bits) {
    case 8:
        return 1;
    case 24:
        return 3;
    case 32:
        return 4;
    // Only deep colour is meant to land here, so a caller has to rule out 1 and 4 bits before
    // asking.
    default:
        return 6;
    }
}

// Copies pixel sx of src to pixel dx of dst, for every layout served here.
inline void CopyPixel(const uint8_t* src, int64_t sx, uint8_t* dst, int64_t dx, int bits)
{
    // Several of these pixels share one byte, so they are moved as palette indexes instead of
    // whole bytes.
    if (bits == 1 || bits == 4) {
        SetRowIndex(dst, dx, bits, GetRowIndex(src, sx, bits));
        return;
    }
    const int n = PixelBytes(bits);
    std::memcpy(dst + dx * n, src + sx * n, size_t(n));
}

bool PlainGeometry(const PackedDib* dib)
{
    // Refuses negative heights as well as zero, since the row arithmetic here counts on bottom-up
    // storage.
    return dib && dib->header.biWidth > 0 && dib->header.biHeight > 0;
}

// Picture (x, y) of a source of height H lives in stored row H - 1 - y.
template <class SourceOf>
PackedDibPtr Remap(const PackedDib* src, int64_t width, int64_t height, SourceOf sourceOf)
{
    // Takes the cleared block, because the loop writes pixels only and not the padding at the end
    // of each row.
    PackedDibPtr out = NewDibLike(src, width, height);
    if (!out)
        return nullptr;
    const int bits = src->header.biBitCount;
    const int64_t srcH = src->header.biHeight;
    for (int64_t y = 0; y < height; ++y) {
        // Picture row 0 is the last stored row: with a height of 4, y = 0 is written to row 3 and
        // y = 3 to row 0.
        uint8_t* d = DibRow(out.get(), height - 1 - y);
        for (int64_t x = 0; x < width; ++x) {
            const auto [sx, sy] = sourceOf(x, y);
            CopyPixel(DibRow(src, srcH - 1 - sy), sx, d, x, bits);
        }
    }
    return out;
}

// Byte-aligned layouts turn with OpenCV's tuned transposes over the stored rows; other layouts
// go pixel by pixel. Stored rows run bottom-up, so a clockwise turn of the picture is a
// counter-clockwise turn of the stored rows (and the reverse).
PackedDibPtr TurnStoredRows(const PackedDib* src, int storedRotation)
{
    const int bits = src->header.biBitCount;
    // Null means either a layout not served here or a failed allocation; in both cases the caller
    // goes on to Remap.
    if (bits != 8 && bits != 24)
        return nullptr;
    const int64_t w = src->header.biWidth, h = src->header.biHeight;
    // Keeps the sizes within the int that cv::Mat takes, with room for 3 bytes per pixel.
    if (w > INT32_MAX / 4 || h > INT32_MAX / 4)
        return nullptr;
    const bool quarter = storedRotation != cv::ROTATE_180;
    PackedDibPtr out = NewDibLike(src, quarter ? h : w, quarter ? w : h);
    if (!out)
        return nullptr;
    const int type = bits == 8 ? CV_8UC1 : CV_8UC3;
    // Both matrices are views over the DIB memory, with the padded stride as their step. The
    // const_cast is needed only for the constructor, as the source is just read.
    const cv::Mat from(int(h), int(w), type, const_cast<uint8_t*>(DibRow(src, 0)),
                       size_t(DibRowStride(src)));
    // Size and type must be exactly what cv::rotate produces. Otherwise OpenCV would allocate a
    // buffer of its own and the new image would stay unfilled.
    cv::Mat to(int(out->header.biHeight), int(out->header.biWidth), type, DibRow(out.get(), 0),
               size_t(DibRowStride(out.get())));
    cv::rotate(from, to, storedRotation);
    return out;
}

int Replace(PackedDibPtr& dib, PackedDibPtr out)
{
    if (!out)
        return 0;
    // The move assignment releases the old image, so pointers into it are invalid after this.
    dib = std::move(out);
    return 1;
}

} // namespace

int FlipDibHorizontal(PackedDib* dib)
{
    if (!PlainGeometry(dib) || !FlipServes(dib->header.biBitCount))
        return 0;
    const int bits = dib->header.biBitCount;
    const int64_t width = dib->header.biWidth;
    const int64_t stride = DibRowStride(dib);
    std::vector<uint8_t> scratch;
    try {
        scratch.resize(size_t(stride));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (int64_t r = 0; r < dib->header.biHeight; ++r) {
        uint8_t* row = DibRow(dib, r);
        // Each pixel is read from the copy, because writing the mirrored row in place would
        // overwrite pixels still to be read. With width 5, pixel 0 goes to 4 and pixel 1 to 3.
        std::memcpy(scratch.data(), row, size_t(stride));
        for (int64_t x = 0; x < width; ++x)
            CopyPixel(scratch.data(), x, row, width - 1 - x, bits);
    }
    return 1;
}

// Needs no bit count check: whole stored rows change places and no pixel is looked at.
int FlipDibVertical(PackedDib* dib)
{
    if (!PlainGeometry(dib))
        return 0;
    const int64_t stride = DibRowStride(dib);
    const int64_t height = dib->header.biHeight;
    std::vector<uint8_t> scratch;
    try {
        scratch.resize(size_t(stride));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Half the height is enough, as each step swaps a pair. With 5 rows, 0 and 4 then 1 and 3
    // change places, and row 2 stays.
    for (int64_t r = 0; r < height / 2; ++r) {
        uint8_t* a = DibRow(dib, r);
        uint8_t* b = DibRow(dib, height - 1 - r);
        std::memcpy(scratch.data(), a, size_t(stride));
        std::memcpy(a, b, size_t(stride));
        std::memcpy(b, scratch.data(), size_t(stride));
    }
    return 1;
}

int RotateDib90(PackedDibPtr& dib)
{
    if (!PlainGeometry(dib.get()) || !RotateServes(dib->header.biBitCount))
        return 0;
    if (PackedDibPtr turned = TurnStoredRows(dib.get(), cv::ROTATE_90_COUNTERCLOCKWISE))
        return Replace(dib, std::move(turned));
    const int64_t w = dib->header.biWidth, h = dib->header.biHeight;
    // Destination (X, Y) receives source (Y, H - 1 - X).
    return Replace(dib, Remap(dib.get(), h, w, [h](int64_t x, int64_t y) {
                       // For a 3 x 2 source, destination (0, 0) takes source (0, 1): the bottom
                       // left corner moves to the top left, a clockwise turn.
                       return std::pair<int64_t, int64_t>{y, h - 1 - x};
                   }));
}

int RotateDib180(PackedDibPtr& dib)
{
    if (!PlainGeometry(dib.get()) || !RotateServes(dib->header.biBitCount))
        return 0;
    // A half turn is the same in stored and in picture order, so the direction needs no reversal
    // here.
    if (PackedDibPtr turned = TurnStoredRows(dib.get(), cv::ROTATE_180))
        return Replace(dib, std::move(turned));
    const int64_t w = dib->header.biWidth, h = dib->header.biHeight;
    return Replace(dib, Remap(dib.get(), w, h, [w, h](int64_t x, int64_t y) {
                       return std::pair<int64_t, int64_t>{w - 1 - x, h - 1 - y};
                   }));
}

int RotateDib270(PackedDibPtr& dib)
{
    if (!PlainGeometry(dib.get()) || !RotateServes(dib->header.biBitCount))
        return 0;
    if (PackedDibPtr turned = TurnStoredRows(dib.get(), cv::ROTATE_90_CLOCKWISE))
        return Replace(dib, std::move(turned));
    const int64_t w = dib->header.biWidth, h = dib->header.biHeight;
    // Destination (X, Y) receives source (W - 1 - Y, X).
    return Replace(dib, Remap(dib.get(), h, w, [w](int64_t x, int64_t y) {
                       // For a 3 x 2 source, destination (0, 0) takes source (2, 0): the top right
                       // corner moves to the top left.
                       return std::pair<int64_t, int64_t>{w - 1 - y, x};
                   }));
}

PackedDibPtr CopyDibRect(const PackedDib* dib, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!PlainGeometry(dib) || !RotateServes(dib->header.biBitCount))
        return nullptr;
    // The sums are made in 64 bits, so a large x plus width cannot wrap round and pass the test.
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || int64_t(x) + width > dib->header.biWidth ||
        int64_t(y) + height > dib->header.biHeight)
        return nullptr;
    PackedDibPtr out = Remap(dib, width, height, [x, y](int64_t dx, int64_t dy) {
        return std::pair<int64_t, int64_t>{x + dx, y + dy};
    });
    // Zero is a valid image size for uncompressed DIBs; a reader then works it out from the
    // dimensions.
    if (out)
        out->header.biSizeImage = 0;
    return out;
}

int CropDib(PackedDibPtr& dib, const DibInclusiveRect& rect)
{
    if (!PlainGeometry(dib.get()) || !RotateServes(dib->header.biBitCount))
        return 0;
    // Both edges belong to the rectangle, hence the 1: left 2 and right 5 keep 4 columns. The
    // widening comes first, so the sum cannot overflow.
    const int64_t width = int64_t(rect.right) - rect.left + 1;
    const int64_t height = int64_t(rect.bottom) - rect.top + 1;
    if (width <= 0 || height <= 0 || rect.left < 0 || rect.top < 0 ||
        rect.right >= dib->header.biWidth || rect.bottom >= dib->header.biHeight)
        return 0;
    const int64_t left = rect.left, top = rect.top;
    return Replace(dib, Remap(dib.get(), width, height, [left, top](int64_t dx, int64_t dy) {
                       return std::pair<int64_t, int64_t>{left + dx, top + dy};
                   }));
}
