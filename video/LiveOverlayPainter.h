// Draws a source's overlay (scale bar, graduated marker, text block, watermark) over the live
// picture in view pixels.
#pragma once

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

// The colour of a COLORREF (0x00BBGGRR).
QColor ColorRefColour(uint32_t colour);
