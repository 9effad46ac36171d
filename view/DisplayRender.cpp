// Display conversion of still images: visible regions only, cached for scrolling.
#include "view/DisplayRender.h"

#include "image/DibQImage.h"
#include "view/ViewGeometry.h"

#include <opencv2/imgproc.hpp>

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

// The block's rows as the painter can take them without a copy.
bool DrawableFromBlock(const PackedDib* dib)
{
    // 4-bit and deep-colour blocks are left out and go through ConvertRow or the resampler, even
    // at 1:1.
    const int bits = dib->header.biBitCount;
    return bits == 1 || bits == 8 || bits == 24 || bits == 32;
}

bool IsGreyRamp(const PackedDib* dib)
{
    // In a grey image the stored bytes can be averaged as brightness, which palette indices in
    // general cannot.
    return dib->header.biBitCount == 8 && IsGreyDib(dib);
}

// 32-bit colours of the palette (missing entries black).
void PaletteColours(const PackedDib* dib, QRgb (&lut)[256])
{
    // Filled first, so that a pixel whose index lies beyond a short colour table reads black and
    // not an uninitialised value.
    std::fill(std::begin(lut), std::end(lut), qRgb(0, 0, 0));
    const RgbQuad* table = DibColorTable(dib);
    for (int i = 0; i < DibColorTableEntries(dib) && i < 256; ++i)
        lut[i] = qRgb(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue);
}

// Writes count pixels of one stored row, starting at image column x, as 32-bit RGB.
void ConvertRow(const PackedDib* dib, const uint8_t* row, int x, int count, const QRgb* lut,
                QRgb* out)
{
    // Nothing here checks x or count against the row; ConvertDibRegion does so for the whole
    // region beforehand. lut is read only at 8, 4 and 1 bits.
    const int bits = dib->header.biBitCount;
    if (bits == 24) {
        const uint8_t* p = row + 3 * int64_t(x);
        // Stored bytes run blue, green, red; the top byte is forced to opaque.
        for (int i = 0; i < count; ++i, p += 3)
            out[i] = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    } else if (bits == 32) {
        const uint8_t* p = row + 4 * int64_t(x);
        for (int i = 0; i < count; ++i, p += 4)
            out[i] = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    } else if (bits == 8) {
        const uint8_t* p = row + x;
        for (int i = 0; i < count; ++i)
            out[i] = lut[p[i]];
    } else if (bits == 4) {
        for (int i = 0; i < count; ++i) {
            // The even column is the high half of its byte: column 5 is the low half of byte 2.
            const int c = x + i;
            out[i] = lut[(row[c / 2] >> (c % 2 ? 0 : 4)) & 0xF];
        }
    } else if (bits == 1) {
        for (int i = 0; i < count; ++i) {
            // The leftmost pixel is the top bit: column 10 is byte 1 shifted right by 5.
            const int c = x + i;
            out[i] = lut[(row[c / 8] >> (7 - c % 8)) & 1];
        }
    } else {
        // Deep colour: the significant bits scaled down to 8, values above full scale white.
        const int shift = bits / 3 - 8;
        const uint8_t* p = row + 6 * int64_t(x);
        // A pixel takes three 16-bit values whatever the bit count. With a count of 36 the shift
        // is 36 / 3 - 8 = 4, so 4095 gives 255 and 5000 gives 312, capped to 255.
        auto eight = [shift](const uint8_t* s) {
            uint16_t v;
            std::memcpy(&v, s, 2);
            return std::min<uint32_t>(uint32_t(v >> shift), 255);
        };
        for (int i = 0; i < count; ++i, p += 6)
            out[i] = 0xFF000000u | (eight(p + 4) << 16) | (eight(p + 2) << 8) | eight(p);
    }
}

bool IsDisplayable(const PackedDib* dib)
{
    // Takes null as well, so callers can test any pointer. The bottom-up row arithmetic below
    // relies on the positive height.
    if (!dib || dib->header.biCompression != BI_RGB || dib->header.biWidth <= 0 ||
        dib->header.biHeight <= 0)
        return false;
    const int bits = dib->header.biBitCount;
    return IsPaletteBitCount(bits) || bits == 24 || bits == 32 || IsDeepColorDib(dib);
}

QRect ImageBounds(const PackedDib* dib)
{
    return QRect(0, 0, dib->header.biWidth, dib->header.biHeight);
}

int64_t PieceBytes(const QSize& size)
{
    // The first factor is widened so that the product is formed in 64 bits.
    return int64_t(size.width()) * size.height() * 4;
}

// A displayed rectangle in image pixels, widened to whole pixels.
QRect DisplayedToImage(const QRect& shown, const ZoomRatio& zoom, const QRect& bounds)
{
    // Starts round down and ends round up. At zoom 3:2, columns 5 to 8 on screen give left 10 / 3
    // = 3 and right (18 + 2) / 3 = 6, so image columns 3 to 5. Rounding down by division needs
    // coordinates that are not negative, which holds because Prepare clips to the image first.
    const int64_t n = zoom.numerator, d = zoom.denominator;
    const int64_t left = int64_t(shown.left()) * d / n;
    const int64_t top = int64_t(shown.top()) * d / n;
    const int64_t right = (int64_t(shown.left() + shown.width()) * d + n - 1) / n;
    const int64_t bottom = (int64_t(shown.top() + shown.height()) * d + n - 1) / n;
    return QRect(QPoint(int(left), int(top)), QPoint(int(right) - 1, int(bottom) - 1)) & bounds;
}

QRectF ImageToDisplayed(const QRect& region, const ZoomRatio& zoom)
{
    // Left fractional on purpose: rounding here would shift an enlarged piece against its
    // neighbours.
    const double s = zoom.value();
    return QRectF(region.x() * s, region.y() * s, region.width() * s, region.height() * s);
}

} // namespace

QImage ConvertDibRegion(const PackedDib* dib, const QRect& region)
{
    // A region reaching beyond the image is refused, not clipped; the unchecked reads in
    // ConvertRow depend on this.
    if (!IsDisplayable(dib) || region.isEmpty() || !ImageBounds(dib).contains(region))
        return {};
    QImage out(region.size(), QImage::Format_RGB32);
    if (out.isNull())
        return {};
    QRgb lut[256];
    if (IsPaletteBitCount(dib->header.biBitCount))
        PaletteColours(dib, lut);
    const int height = dib->header.biHeight;
    for (int y = 0; y < region.height(); ++y) {
        // Image rows count from the top and stored rows from the bottom: in an image 100 high, row
        // 10 is stored row 89.
        const uint8_t* row = DibStoredRow(dib, height - 1 - (region.y() + y));
        ConvertRow(dib, row, region.x(), region.width(), lut,
                   reinterpret_cast<QRgb*>(out.scanLine(y)));
    }
    return out;
}

QImage ResampleDibRegion(const PackedDib* dib, const QRect& region, const QSize& size)
{
    if (!IsDisplayable(dib) || region.isEmpty() || size.isEmpty() ||
        !ImageBounds(dib).contains(region))
        return {};
    const int bits = dib->header.biBitCount;
    const int height = dib->header.biHeight;
    try {
        // The source: a zero-copy view of the block's stored rows covering the region (its
        // first row is the region's bottom row); the block's owner keeps it alive for this
        // call. Palette images other than the grey ramp are converted to colours first.
        cv::Mat source;
        // Declared beside source, which points into its pixels and needs them until the resize is
        // done.
        QImage converted;
        // -1: converted to colours first (CV_8UC1 is 0, so 0 cannot mean "none").
        int type = -1;
        int pixelBytes = 0;
        if (bits == 24) {
            type = CV_8UC3;
            pixelBytes = 3;
        } else if (bits == 32) {
            type = CV_8UC4;
            pixelBytes = 4;
        } else if (IsGreyRamp(dib)) {
            type = CV_8UC1;
            pixelBytes = 1;
        } else if (IsDeepColorDib(dib)) {
            type = CV_16UC3;
            pixelBytes = 6;
        }
        if (type >= 0) {
            // For a height of 100 and a region of 20 rows from row 10, this is 70, the stored
            // place of image row 29.
            const int lowestStored = height - (region.y() + region.height());
            // cv::Mat takes no const pointer; the resize only reads through this one.
            auto* first = const_cast<uint8_t*>(DibStoredRow(dib, lowestStored)) +
                          int64_t(region.x()) * pixelBytes;
            source = cv::Mat(region.height(), region.width(), type, first, size_t(DibStride(dib)));
        } else {
            // Averaging palette indices would yield unrelated colours, so the averaging must run
            // on the converted ones.
            converted = ConvertDibRegion(dib, region);
            if (converted.isNull())
                return {};
            // Top-down already: the result needs no flip.
            source = cv::Mat(converted.height(), converted.width(), CV_8UC4, converted.bits(),
                             size_t(converted.bytesPerLine()));
        }
        cv::Mat small;
        // INTER_AREA averages the source pixels under each target pixel when reducing. Deep colour
        // is averaged at its full depth and cut to 8 bits only afterwards.
        cv::resize(source, small, cv::Size(size.width(), size.height()), 0, 0, cv::INTER_AREA);

        QImage out(size, QImage::Format_RGB32);
        if (out.isNull())
            return {};
        // Sources taken from the block are still bottom-up after the resize; converted ones are
        // not.
        const bool flip = type >= 0;
        const int shift = IsDeepColorDib(dib) ? bits / 3 - 8 : 0;
        for (int y = 0; y < size.height(); ++y) {
            const uint8_t* in = small.ptr<uint8_t>(flip ? size.height() - 1 - y : y);
            auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
            const int w = size.width();
            if (type == CV_8UC3) {
                for (int x = 0; x < w; ++x, in += 3)
                    o[x] = 0xFF000000u | (uint32_t(in[2]) << 16) | (uint32_t(in[1]) << 8) | in[0];
            } else if (type == CV_8UC1) {
                // The multiplication repeats the byte in all three channels: 0x7F becomes
                // 0x7F7F7F.
                for (int x = 0; x < w; ++x)
                    o[x] = 0xFF000000u | (uint32_t(in[x]) * 0x010101u);
            } else if (type == CV_16UC3) {
                const auto* s = reinterpret_cast<const uint16_t*>(in);
                auto eight = [shift](uint16_t v) {
                    return std::min<uint32_t>(uint32_t(v >> shift), 255);
                };
                for (int x = 0; x < w; ++x, s += 3)
                    o[x] = 0xFF000000u | (eight(s[2]) << 16) | (eight(s[1]) << 8) | eight(s[0]);
            } else {
                for (int x = 0; x < w; ++x, in += 4)
                    o[x] = 0xFF000000u | (uint32_t(in[2]) << 16) | (uint32_t(in[1]) << 8) | in[0];
            }
        }
        return out;
    } catch (const cv::Exception&) {
        // A failure inside OpenCV reaches the caller as a null image, like the refusals above.
        return {};
    }
}

void DrawDisplayPiece(QPainter& painter, const DisplayPiece& piece, const QPointF& offset)
{
    if (piece.isNull())
        return;
    // Saved and restored so that neither the render hint nor the mirroring stays on the caller's
    // painter.
    painter.save();
    // Pieces are either 1:1 (reductions are resampled beforehand) or enlargements, which
    // show each image pixel as a block.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRectF target = piece.target.translated(offset);
    if (piece.storedRows) {
        // Rows are stored bottom-up: mirror vertically around the target.
        painter.translate(0, target.top() + target.bottom());
        // With the translation before it, this takes y to top + bottom - y: for a target from 10
        // to 30 the two edges change places and the target covers the same area.
        painter.scale(1, -1);
    }
    painter.drawImage(target, piece.image, piece.source);
    painter.restore();
}

// The cache knows a block by its address, not its content. It has to be invalidated when pixels
// change in place or the block is freed, as a new block may get the same address. The zoom 0:0
// matches no request, since Prepare refuses it.
void CDisplayCache::Invalidate()
{
    m_piece = DisplayPiece{};
    m_covered = QRect();
    m_dib = nullptr;
    m_zoom = ZoomRatio{0, 0};
}

// Tries the cheapest way first: a view of the block at 1:1, then the cached piece, then a fresh
// conversion. Enlargements are converted at image scale and stretched while painting; reductions
// are resampled to screen size here. The fresh piece is kept for the next scroll step.
DisplayPiece CDisplayCache::Prepare(const PackedDib* dib, const ZoomRatio& zoom,
                                    const QRect& visible, int64_t budgetBytes)
{
    // Stays 0 when the piece comes from the block or the cache.
    m_lastConverted = 0;
    if (!IsDisplayable(dib) || zoom.numerator <= 0 || zoom.denominator <= 0 || visible.isEmpty())
        return {};
    const QRect bounds = ImageBounds(dib);
    const QSize shownSize = ZoomedSize(bounds.size(), zoom);
    const QRect shown = visible & QRect(QPoint(0, 0), shownSize);
    if (shown.isEmpty())
        return {};
    const bool oneToOne = zoom.numerator == zoom.denominator;

    if (oneToOne && DrawableFromBlock(dib)) {
        // Straight from the block: the painter reads only the visible rows.
        Invalidate();
        DisplayPiece piece;
        // This image refers to the block's own rows, so the block must outlive the returned piece.
        piece.image = DibStoredRowsView(dib);
        if (piece.image.isNull())
            return {};
        const int h = bounds.height();
        // The source counts rows from the bottom: for h = 100, rows 10 to 29 on screen start at
        // 100 - 10 - 20 = 70.
        piece.source =
            QRectF(shown.x(), h - shown.y() - shown.height(), shown.width(), shown.height());
        piece.target = QRectF(shown);
        piece.storedRows = true;
        return piece;
    }

    // The whole cached piece is returned, margin included, so it can be larger than the visible
    // part.
    if (m_dib == dib && m_zoom == zoom && !m_piece.isNull() && m_covered.contains(shown))
        return m_piece;

    // Emptied before converting, so a failure below leaves no stale piece behind.
    Invalidate();
    DisplayPiece piece;
    const bool reduced = ZoomLess(zoom, ZoomRatio{1, 1});
    if (!reduced) {
        // Image scale: the visible part and a margin on step boundaries.
        QRect region(
            QPoint(AlignSourceStart(shown.left(), zoom), AlignSourceStart(shown.top(), zoom)),
            QPoint(AlignSourceEnd(shown.left() + shown.width(), bounds.width(), zoom) - 1,
                   AlignSourceEnd(shown.top() + shown.height(), bounds.height(), zoom) - 1));
        region &= bounds;
        // Over budget, only the margin is given up; the visible part is converted even if it alone
        // exceeds the budget.
        if (PieceBytes(region.size()) > budgetBytes)
            region = DisplayedToImage(shown, zoom, bounds);
        piece.image = ConvertDibRegion(dib, region);
        if (piece.image.isNull())
            return {};
        piece.source = QRectF(QPointF(0, 0), QSizeF(region.size()));
        piece.target = ImageToDisplayed(region, zoom);
        m_lastConverted = int64_t(region.width()) * region.height();
        // Only what whole target pixels surely cover counts for reuse.
        m_covered =
            QRect(QPoint(int(std::ceil(piece.target.left())), int(std::ceil(piece.target.top()))),
                  QPoint(int(std::floor(piece.target.right())) - 1,
                         int(std::floor(piece.target.bottom())) - 1));
    } else {
        // Displayed scale: the visible part and a margin of 128 image pixels.
        const int margin = std::max(16, ZoomedLength(128, zoom));
        // The margin is at least 16 screen pixels: at 1:4 it is 32, at 1:16 the computed 8 is
        // raised to 16.
        QRect area =
            shown.adjusted(-margin, -margin, margin, margin) & QRect(QPoint(0, 0), shownSize);
        // As above, the budget costs the margin and not the visible part.
        if (PieceBytes(area.size()) > budgetBytes)
            area = shown;
        const QRect region = DisplayedToImage(area, zoom, bounds);
        // Resampled to exactly the size of area, so painting needs no further scaling.
        piece.image = ResampleDibRegion(dib, region, area.size());
        if (piece.image.isNull())
            return {};
        piece.source = QRectF(QPointF(0, 0), QSizeF(area.size()));
        piece.target = QRectF(area);
        m_lastConverted = int64_t(region.width()) * region.height();
        // area already has whole screen pixels, so nothing is trimmed as it is for enlargements.
        m_covered = area;
    }
    // Stored together with the block and zoom it was made for, and only after success.
    m_piece = piece;
    m_dib = dib;
    m_zoom = zoom;
    return piece;
}
