// Pens, stroke styles and fonts of the two drawing roads.
#include "measure/shapes/PaintTypes.h"

#include "platform/win/ScreenDpi.h"

#include <QFontMetrics>

#include <array>
#include <cstdlib>

// A COLORREF has red in its lowest byte, so 0x000000FF is red. The result is opaque.
QColor ColorFromRef(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The pen style is the row number, from PS_SOLID (0) to PS_DASHDOTDOT (4); 5 and above fall back
// to the solid row.
const D2DStrokeStyle& PenStyleStroke(uint32_t penStyle)
{
    static const std::array<D2DStrokeStyle, 5> table = {{
        {Qt::SolidLine, Qt::FlatCap},
        {Qt::DashLine, Qt::FlatCap},
        {Qt::DotLine, Qt::RoundCap},
        {Qt::DashDotLine, Qt::FlatCap},
        {Qt::DashDotDotLine, Qt::FlatCap},
    }};
    return table[penStyle < table.size() ? penStyle : 0];
}

std::optional<D2DTextFormat> CreateDWriteTextFormat(const QString& face, float size, int weight)
{
    if (face.isEmpty() || size == 0.f)
        return std::nullopt;
    InitScreenDpi();
    D2DTextFormat format;
    format.face = face;
    // A negative size is already in pixels, a positive one is in points: 9 points at 96 dpi become
    // 12 pixels.
    format.pixelSize = size < 0 ? -size : size * float(ScreenDpi.verticalDpi) / 72.f;
    format.weight = weight;
    return format;
}

GdiFont CreateFontIndirect(const LOGFONTW& lf)
{
    return GdiFont{lf};
}

QFont QFontFromLogFont(const LOGFONTW& lf)
{
    QFont font;
    size_t n = 0;
    // The length is bounded by the array as well, for a face name that fills it without a
    // terminating zero.
    while (n < std::size(lf.lfFaceName) && lf.lfFaceName[n])
        ++n;
    if (n)
        font.setFamily(QString::fromUtf16(lf.lfFaceName, qsizetype(n)));
    // A weight of 0 or less means normal, 400; others are held to the range QFont accepts.
    font.setWeight(QFont::Weight(lf.lfWeight > 0 ? std::clamp(lf.lfWeight, 1, 1000) : 400));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    const int h = std::abs(lf.lfHeight);
    if (lf.lfHeight < 0) {
        font.setPixelSize(h);
    } else if (lf.lfHeight > 0) {
        // A positive height is the cell height (ascent + descent): scale the em size to it.
        QFont probe = font;
        probe.setPixelSize(100);
        const int cell = QFontMetrics(probe).height();
        // If the 100-pixel probe has a cell of 125, a height of 20 gives 20 * 100 / 125 = 16
        // pixels. At least 1, since QFont refuses a pixel size of 0.
        font.setPixelSize(std::max(1, cell > 0 ? h * 100 / cell : h));
    } else {
        font.setPixelSize(ScaleDpiY(16));
    }
    return font;
}

QFont QFontFromTextFormat(const D2DTextFormat& format, double deviceDpiY)
{
    // QFont's own pixel size is a whole number. Here 12.5 pixels at 96 dpi become 9.375 points,
    // which the device turns back into 12.5.
    QFont font(format.face);
    // Points for the painter's device, so the float pixel size survives.
    font.setPointSizeF(double(format.pixelSize) * 72.0 / (deviceDpiY > 0 ? deviceDpiY : 96.0));
    font.setWeight(QFont::Weight(std::clamp(format.weight, 1, 1000)));
    font.setItalic(format.italic);
    return font;
}

GdiPen CreatePenFromLogPen(const LOGPEN& lp)
{
    GdiPen pen;
    pen.style = lp.lopnStyle;
    pen.width = lp.lopnWidth.x;
    pen.color = lp.lopnColor;
    // Widths of 0 and 1 stay non-geometric.
    pen.geometric = lp.lopnWidth.x > 1;
    return pen;
}

GdiPen CreateZoomedPenFromLogPen(const LOGPEN& lp, int32_t numerator, int32_t denominator)
{
    LOGPEN zoomed = lp;
    // MulDiv rounds to nearest: width 3 at 1/2 gives 2, and width 1 at 1/4 gives 0.
    zoomed.lopnWidth.x = MulDiv(lp.lopnWidth.x, numerator, denominator);
    return CreatePenFromLogPen(zoomed);
}

GdiPen CreateDottedZoomedPen(const LOGPEN& lp, int32_t numerator, int32_t denominator)
{
    // Works on a copy, so the caller's pen keeps its style.
    LOGPEN dotted = lp;
    dotted.lopnStyle = PS_DOT;
    return CreateZoomedPenFromLogPen(dotted, numerator, denominator);
}
