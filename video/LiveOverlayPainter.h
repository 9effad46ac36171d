// Draws a source's overlay (scale bar, graduated marker, text block, watermark) over the live
// picture in view pixels.
#pragma once

#include "image/PackedDib.h"
#include "platform/tesvik/LiveOverlay.h"

#include <QDateTime>
#include <QRect>

class QPainter;

struct LiveOverlayPlacement {
    QRect image;     // the displayed picture in view pixels
    double zoom = 1; // view pixels per video pixel
    bool microscope = true;
    QDateTime now; // for the date line
};

void PaintLiveOverlay(QPainter& painter, const TesvikOverlay& overlay,
                      const LiveOverlayPlacement& where);

// Burns the overlay into a 24-bit picture (a capture) in place; zoom is picture pixels per
// video pixel. False for other pictures.
bool BurnLiveOverlay(PackedDib* image, const TesvikOverlay& overlay, double zoom, bool microscope,
                     const QDateTime& now);

// The colour of a COLORREF (0x00BBGGRR).
QColor ColorRefColour(uint32_t colour);

// A small picture of a marker kind (1 cross .. 5 cross and circle) as the live view draws it,
// for the lists that offer the kinds; a null image for kind 0 and unknown kinds.
QImage MarkerKindPicture(int32_t kind, int side, uint32_t colour);
