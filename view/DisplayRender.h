// The display of a still image: which part of it one paint converts, and the cache that lets
// scrolling reuse it.
#pragma once

#include "image/PackedDib.h"
#include "view/FitZoom.h"

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include <cstdint>

class QPainter;

// What one paint draws of the image. Displayed coordinates are relative to the top-left of
// the displayed image (the image rectangle).
struct DisplayPiece {
    QImage image;  // the pixels to draw
    QRectF source; // part of image to draw
    QRectF target; // where it goes, in displayed coordinates
    // The image is a zero-copy view of the block's stored rows (bottom row first): the
    // source is given in its own row order and the drawing flips it.
    bool storedRows = false;
    bool isNull() const { return image.isNull(); }
};

// Draws a piece with its displayed coordinates moved by offset (the client position of the
// displayed image's top-left), without smoothing: enlarged pixels stay sharp blocks.
void DrawDisplayPiece(QPainter& painter, const DisplayPiece& piece, const QPointF& offset);

// Converts image pixels for display, only what a paint needs, and keeps the last conversion:
// a paint whose visible part lies inside it converts nothing.
//
// - 8-, 24- and 32-bit and 1-bit images at 1/1 are drawn straight from the block.
// - Enlarged (zoom above 1/1) and other 1/1 images: the visible part plus a margin of 128
//   image pixels, aligned to the zoom's step, converted to 32 bits at image scale and
//   stretched by the painter.
// - Reduced (zoom below 1/1): the visible part plus a margin, resampled by area averaging to
//   the displayed size.
// Deep-colour samples are scaled to 8 bits by the image's real depth. A conversion larger
// than the memory budget drops the margin.
class CDisplayCache {
public:
    void Invalidate();
    // visible: the displayed rectangle the paint shows (clipped to the displayed image).
    DisplayPiece Prepare(const PackedDib* dib, const ZoomRatio& zoom, const QRect& visible,
                         int64_t budgetBytes);
    // Image pixels read to make the last piece (0 when it was reused or drawn from the block).
    int64_t lastConvertedPixels() const { return m_lastConverted; }
    // Bytes held by the cached conversion.
    int64_t cachedBytes() const { return m_piece.image.sizeInBytes(); }

private:
    DisplayPiece m_piece;
    QRect m_covered; // displayed rectangle the cached piece covers
    const PackedDib* m_dib = nullptr;
    ZoomRatio m_zoom{0, 0};
    int64_t m_lastConverted = 0;
};

// The rectangle (top-down image coordinates) of an image as 32-bit RGB, deep colour by real
// depth. Empty or outside rectangles give a null image.
QImage ConvertDibRegion(const PackedDib* dib, const QRect& region);

// The rectangle of an image resampled by area averaging to size, as 32-bit RGB.
QImage ResampleDibRegion(const PackedDib* dib, const QRect& region, const QSize& size);
