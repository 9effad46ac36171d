// The texts of the status-bar panes an image view fills: path, zoom, size, selection, pixel
// scale and bit count.
#pragma once

#include <QRectF>
#include <QString>

#include <cstdint>
#include <vector>

// A magnification entry as the pixel-scale text looks it up: its name and resolution in
// pixels per metre. An entry with an empty name ends the table.
struct PixelScaleMagnification {
    QString name;
    double resolution = 0;
};

// What the pixel-scale pane needs beside the scale.
struct PixelScaleTextSetup {
    // Units per metre of the active length unit; 0 or below for pixels.
    double unitRatio = 0;
    QString unitAbbreviation;
    int32_t decimals = 2;
    std::vector<PixelScaleMagnification> magnifications;
    // The entry chosen in the magnification box (an index of magnifications), -1 for none.
    int32_t activeMagnification = -1;
    QString notAvailable; // the text of "ids_na"
};

// "<ids_zoom>: 150%" (numerator x 100 / denominator).
QString ZoomStatusText(const QString& zoomWord, int32_t numerator, int32_t denominator);
// "640 x 480" with the multiplication word between.
QString SizeStatusText(int32_t width, int32_t height, const QString& mulWord);
// "<ids_selection>: w x h" of the selection with its edges rounded to the nearest pixel.
QString SelectionStatusText(const QRectF& selection, const QString& selectionWord,
                            const QString& mulWord);
// "<ids_bpp>: 24".
QString BitCountStatusText(const QString& bppWord, int32_t bitCount);
// The pixel scale: "10x: 2.00 p/mm" with a matching magnification entry, "2.00 p/mm"
// without; in pixels "p/m" and the scale itself. Not positive: the "ids_na" text. When entries
// share the scale, the chosen one names it; when none of them is the chosen one, no name is
// given rather than a guess.
QString PixelScaleStatusText(double pixelsPerMetre, const PixelScaleTextSetup& setup);
