// Conversions between PackedDib and QImage, the display's image type.
#include "image/DibQImage.h"

#include <algorithm>
#include <cstring>

namespace {

// Gate for both functions that read a DIB: 1/4/8-bit palette, 24-bit, 32-bit and deep colour pass,
// while 16-bit, compressed and null inputs fail. The block-size test comes last and turns away
// sizes that do not fit in one block, so callers can use width, height and stride unchecked.
bool IsDrawable(const PackedDib* dib) {
    if (!dib)
        return false;
    const auto& h = dib->header;
    const int b = h.biBitCount;
    const bool known = IsPaletteBitCount(b) || b == 24 || b == 32 || IsDeepColorDib(dib);
    return known && h.biSize >= 40 && h.biCompression == BI_RGB &&
           DibBlockSize(h.biWidth, h.biHeight, b) >= 0;
}

// Sized for every index the bit count can hold (16 entries at 4 bits), not for the entries stored,
// so a pixel pointing past a short table still finds a colour.
QList<QRgb> ColorTableOf(const PackedDib* dib) {
    const RgbQuad* table = DibColorTable(dib);
    // The full table; entries a short table lacks are black.
    QList<QRgb> colors(DibFullPaletteEntries(dib->header.biBitCount), qRgb(0, 0, 0));
    // Bounded by the stored entries, because the pixel rows follow a short table directly.
    for (int i = 0; i < DibColorTableEntries(dib); ++i)
        colors[i] = qRgb(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue);
    return colors;
}

// Zero or negative means the header gives no usable resolution; the QImage then keeps the one it
// was created with.
void CopyResolution(const PackedDib* dib, QImage& image) {
    if (dib->header.biXPelsPerMeter > 0)
        image.setDotsPerMeterX(dib->header.biXPelsPerMeter);
    if (dib->header.biYPelsPerMeter > 0)
        image.setDotsPerMeterY(dib->header.biYPelsPerMeter);
}

// Scales a sample of 8 to 16 significant bits to the full 16 by repeating its high bits below.
// With 12 bits, 0x800 gives 0x8000 | 0x8 = 0x8008 and 0xFFF gives 0xFFFF, so white stays white.
// Fewer than 8 bits would make the second shift negative.
uint16_t Widen16(unsigned sample, int bits) {
    const unsigned full = (1u << bits) - 1;
    // Without the clamp, a 12-bit sample of 0x1000 would lose its top bit in the cast and come out
    // nearly black instead of white.
    const unsigned v = std::min(sample, full);
    return uint16_t((v << (16 - bits)) | (v >> (2 * bits - 16)));
}

} // namespace

QImage DibToQImage(const PackedDib* dib) {
    if (!IsDrawable(dib))
        return {};
    const int32_t width = dib->header.biWidth;
    const int32_t height = dib->header.biHeight;
    const int bits = dib->header.biBitCount;

    // Deep colour keeps this default; the other bit counts replace it below.
    QImage::Format format = QImage::Format_RGBX64;
    if (bits == 1)
        format = QImage::Format_Mono;
    else if (bits == 4 || bits == 8)
        format = QImage::Format_Indexed8;
    else if (bits == 24)
        format = QImage::Format_BGR888;
    else if (bits == 32)
        format = QImage::Format_RGB32;
    QImage image(width, height, format);
    if (image.isNull())
        return {};
    if (IsPaletteBitCount(bits))
        image.setColorTable(ColorTableOf(dib));
    CopyResolution(dib, image);

    const size_t stride = size_t(DibStride(dib));
    for (int32_t y = 0; y < height; ++y) {
        // DIB rows are stored bottom-up, QImage rows run top-down.
        const uint8_t* in = DibStoredRow(dib, height - 1 - y);
        uint8_t* out = image.scanLine(y);
        if (bits == 1 || bits == 8 || bits == 24) {
            // QImage pads these rows to 4 bytes too, so the strides agree.
            std::memcpy(out, in, stride);
        } else if (bits == 4) {
            // Two pixels share a byte, the left one in the high half; Indexed8 takes one byte
            // each.
            for (int32_t x = 0; x < width; ++x)
                out[x] = (x & 1) ? (in[x >> 1] & 0x0F) : (in[x >> 1] >> 4);
        } else if (bits == 32) {
            // Format_RGB32 expects 0xFF in the fourth byte, which a DIB does not promise.
            std::memcpy(out, in, stride);
            for (int32_t x = 0; x < width; ++x)
                out[4 * x + 3] = 0xFF;
        } else {
            // A 36-bit image has 12 significant bits per sample, yet each sample still fills two
            // bytes, hence the fixed step of 6.
            const int sampleBits = bits / 3;
            auto* o = reinterpret_cast<uint16_t*>(out);
            for (int32_t x = 0; x < width; ++x, in += 6, o += 4) {
                const unsigned b = unsigned(in[0]) | (unsigned(in[1]) << 8);
                const unsigned g = unsigned(in[2]) | (unsigned(in[3]) << 8);
                const unsigned r = unsigned(in[4]) | (unsigned(in[5]) << 8);
                // The DIB stores blue first, RGBX64 red first.
                o[0] = Widen16(r, sampleBits);
                o[1] = Widen16(g, sampleBits);
                o[2] = Widen16(b, sampleBits);
                o[3] = 0xFFFF;
            }
        }
    }
    return image;
}

PackedDibPtr QImageToDib(const QImage& image, int bitCount) {
    if (image.isNull())
        return nullptr;
    QImage::Format format;
    if (bitCount == 24)
        format = QImage::Format_BGR888;
    else if (bitCount == 32)
        format = QImage::Format_RGB32;
    else if (bitCount == 8)
        format = QImage::Format_Grayscale8;
    else
        return nullptr;
    const QImage src = image.convertToFormat(format);
    if (src.isNull())
        return nullptr;
    PackedDibPtr dib = AllocateDib(src.width(), src.height(), bitCount);
    if (!dib)
        return nullptr;
    dib->header.biXPelsPerMeter = src.dotsPerMeterX();
    dib->header.biYPelsPerMeter = src.dotsPerMeterY();
    const int32_t height = src.height();
    // Pixel bytes only, without row padding: an 8-bit row 5 pixels wide copies 5 bytes of an
    // 8-byte stride.
    const size_t rowBytes = size_t(src.width()) * size_t(bitCount / 8);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = DibStoredRow(dib.get(), height - 1 - y);
        std::memcpy(out, src.constScanLine(y), rowBytes);
        // Puts the fourth byte back to 0, as the 32-bit conversions in DibConvert write it.
        if (bitCount == 32) {
            for (int32_t x = 0; x < src.width(); ++x)
                out[4 * x + 3] = 0;
        }
    }
    return dib;
}

// Wraps the block's rows in stored order, so a bottom-up image appears upside down. The block must
// outlive the view. 4-bit and deep-colour images give a null image, since their rows match no
// QImage layout used here.
QImage DibStoredRowsView(const PackedDib* dib) {
    if (!IsDrawable(dib))
        return {};
    const int bits = dib->header.biBitCount;
    QImage::Format format;
    if (bits == 1)
        format = QImage::Format_Mono;
    else if (bits == 8)
        format = QImage::Format_Indexed8;
    else if (bits == 24)
        format = QImage::Format_BGR888;
    else if (bits == 32)
        format = QImage::Format_RGB32;
    else
        return {};
    // The const-pointer constructor keeps the buffer read-only: any write
    // through the QImage first copies it.
    QImage view(DibBits(dib), dib->header.biWidth, dib->header.biHeight, qsizetype(DibStride(dib)),
                format);
    if (IsPaletteBitCount(bits))
        view.setColorTable(ColorTableOf(dib));
    CopyResolution(dib, view);
    return view;
}
