// Conversions between PackedDib and QImage, the display's image type.
#pragma once

#include "image/PackedDib.h"

#include <QImage>

// A top-down copy of a bottom-up BI_RGB image for drawing: 1 bit as Mono and
// 4/8 bits as Indexed8, each with the image's full colour table; 24 bits as
// BGR888; 32 bits as RGB32 (the unused fourth byte becomes 0xFF, as QImage
// requires); deep colour as RGBX64 with every sample widened to 16 bits (its
// significant bits repeated into the low ones, values above the bit count's
// full scale clamped). The resolution travels in dots per metre. A null
// QImage comes back for anything else or when memory runs out.
QImage DibToQImage(const PackedDib* dib);

// A new 24-bit, 32-bit (fourth byte 0) or 8-bit grey image from a QImage of
// any format; other bit counts, a null image or no memory give null.
PackedDibPtr QImageToDib(const QImage& image, int bitCount);

// A zero-copy read-only view of the stored rows of a 1, 8, 24 or 32-bit
// BI_RGB image: row 0 of the QImage is the bottom image row, so the picture
// is upside down and is drawn through a painter that mirrors it vertically.
// Ownership: the pixels stay owned by the PackedDib holder. The QImage and
// every implicitly shared copy of it (a QPixmap made from it is a real copy)
// must be gone before the block is freed or replaced; painting into a copy
// detaches it onto its own buffer and never writes the block. The colour
// table of a palette image is copied into the view, so later changes to the
// block's table do not show. Anything else gives a null QImage.
QImage DibStoredRowsView(const PackedDib* dib);
