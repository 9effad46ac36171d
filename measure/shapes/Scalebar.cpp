// Scalebar: sizes relative to the image width, the length text, drawing on both roads, hit tests,
// records and property rows.
#include "measure/shapes/Scalebar.h"

#include "measure/layers/LengthUnit.h"
#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasureEvent.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/props/PropertyRowList.h"
#include "measure/shapes/D2DRenderTarget.h"
#include "measure/shapes/GdiDeviceContext.h"
#include "measure/shapes/GeometryMath.h"
#include "measure/shapes/ShapeRecordIo.h"
#include "measure/shapes/ShapeRows.h"
#include "measure/shapes/ValueFormat.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "platform/win/ScreenDpi.h"

#include <algorithm>
#include <cmath>

namespace {

// Fills ratio only when the current unit index lies inside the table, and succeeds only when that
// ratio is above kDoubleEpsilon. After a false return, ratio may be untouched or too small to use,
// so callers must test the result before multiplying by it.
bool CurrentUnitRatio(double& ratio)
{
    if (CurrentLengthUnit < 0 || CurrentLengthUnit >= kLengthUnitSlots)
        return false;
    ratio = LengthUnits[size_t(CurrentLengthUnit)].ratio;
    return ratio > kDoubleEpsilon;
}

// A label font that is not set, or one with an empty face name, falls back to the default face.
QString LabelFace()
{
    if (MeasureDefaults.labelFont && MeasureDefaults.labelFont->logfont.lfFaceName[0])
        return QString::fromUtf16(MeasureDefaults.labelFont->logfont.lfFaceName);
    return MeasureDefaults.defaultFaceName;
}

bool Inside(POINT q, const RECT& r)
{
    // All four edges count as inside, so neighbouring boxes share their border points.
    return q.x >= r.left && q.x <= r.right && q.y >= r.top && q.y <= r.bottom;
}

} // namespace

// Turns "2.50" into "2.5" and "3.00" into "3". The zeros must go first, because the separator can
// only be dropped once no digit follows it. The loop does not look for a separator, so the text
// needs a fractional part.
void TrimTrailingZeros(QString& text)
{
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(WrittenDecimalSeparator()))
        text.chop(1);
}

// Keeps the leading digits of short lengths, which plain rounding to two decimals would lose. The
// value is scaled up by tens until it reaches 1, formatted, and then put back behind the right
// number of zeros. An unusable unit or a length of zero or less gives an empty string.
QString FormatScalebarLength(double metres)
{
    double ratio = 0;
    if (!CurrentUnitRatio(ratio) || metres <= kDoubleEpsilon)
        return QString();
    double v = metres * ratio;
    int k = 0;
    // The epsilon lets a value a hair under 1 count as 1, so rounding noise does not cost an extra
    // step. The cap bounds the loop.
    while (v + kDoubleEpsilon < 1 && k < 400) {
        v *= 10;
        ++k;
    }
    const double b = v + kDoubleEpsilon;
    QString text = CurrentPrecision() > 2 ? FormatSingle(b) : FormatDecimal(b, 2);
    TrimTrailingZeros(text);
    if (k == 0)
        return text;
    const QChar separator = WrittenDecimalSeparator();
    // The count is 0 when there is no separator, so the -1 from indexOf removes nothing. Example:
    // 0.025 becomes 2.5 with k = 2, is written "2.5", loses its separator to give "25", and comes
    // out as "0", the separator, one zero and "25", which is 0.025.
    text.remove(text.indexOf(separator), text.contains(separator) ? 1 : 0);
    return QStringLiteral("0") + separator + QString(k - 1, QLatin1Char('0')) + text;
}

// ----- construction and sizes

Scalebar::Scalebar() : Shape(ToInt(ShapeGeometryType::Scalebar))
{
    // Records older than version 7 carry no rotation, so the value set here is the one such a bar
    // keeps after Deserialize.
    m_rotate = std::clamp(MeasureDefaults.scalebarRotate, 0, 3);
}

std::unique_ptr<Shape> MakeScalebarForRecord()
{
    return std::unique_ptr<Shape>(new Scalebar());
}

// The bounds start as a single point, which is the middle of the bar. The length is not part of
// the bounds; it lives in the pixel or metre field.
Scalebar::Scalebar(POINT p) : Shape(ToInt(ShapeGeometryType::Scalebar), RECT{p.x, p.y, p.x, p.y})
{
    const MeasureStyleDefaults& d = MeasureDefaults;
    const LOGPEN& gp = d.group(StyleGroupId::SCALEBAR).logpen;
    // The pen width held here is a percentage from 25 to 400, not pixels. Thickness converts it,
    // so code that needs a real width must not read the pen directly.
    SetPen(LOGPEN{gp.lopnStyle, {std::clamp(gp.lopnWidth.x, 25, 400), 0}, gp.lopnColor});
    m_fontsizePercent = std::clamp(int32_t(d.scalebarFontsizePercent), 25, 400);
    m_color = d.scalebarColor;
    m_bkcolor = d.scalebarBkcolor;
    m_rotate = std::clamp(d.scalebarRotate, 0, 3);
    m_flags = (d.scalebarBkmode ? ScalebarTransparent : 0u) |
              (d.scalebarFnWeight == 1   ? ScalebarBold
               : d.scalebarFnWeight == 2 ? ScalebarHeavy
                                         : ScalebarNormal) |
              (d.scalebarNohstyle ? ScalebarNoTicks : 0u);
}

int32_t Scalebar::ImageWidth() const
{
    const RECT img = ImageRect();
    return img.right - img.left;
}

// Converts the pen percentage to image pixels. 100 percent means 8 pixels on an image 1024 wide,
// so an image of 2048 gives 100 * 8 * 2048 / 102400 = 16. MulDiv keeps the product in 64 bits and
// rounds to nearest.
int32_t Scalebar::Thickness() const
{
    return MulDiv(pen().lopnWidth.x * 8, ImageWidth(), 102400);
}

// Same scheme as Thickness with a base of 16 pixels per 1024 of image width: 100 percent on an
// image of 2048 gives 32.
int32_t Scalebar::TextHeight() const
{
    return MulDiv(m_fontsizePercent * 16, ImageWidth(), 102400);
}

// A length in pixels takes precedence over one in metres. Metres are multiplied by the resolution
// and rounded, so 3 m at 33.5 pixels per metre is 100.5 and becomes 101. A result of 0 means there
// is nothing to draw or hit.
int32_t Scalebar::GetLengthPixels() const
{
    if (m_lengthPixels > 0)
        return m_lengthPixels;
    const MeasureController* c = Controller();
    if (m_lengthMetres > 0 && c && c->resolution() > kDoubleEpsilon)
        return int32_t(m_lengthMetres * c->resolution() + 0.5);
    return 0;
}

// The text is cleared first, so a false return leaves it empty; FillPropertyRows ignores the
// result and relies on that. A pixel length takes the symbol of unit slot 0 whatever unit is
// current, while a metre length needs both a resolution and a usable unit.
bool Scalebar::FormatText(QString& out) const
{
    out.clear();
    const QString space = MeasureDefaults.DrawSize_Space ? QStringLiteral(" ") : QString();
    if (m_lengthPixels > 0) {
        out = QString::number(uint32_t(m_lengthPixels)) + space + UnitSymbol(LengthUnits[0]);
        return true;
    }
    const MeasureController* c = Controller();
    double ratio = 0;
    if (m_lengthMetres <= 0 || !c || c->resolution() <= kDoubleEpsilon || !CurrentUnitRatio(ratio))
        return false;
    out = FormatScalebarLength(m_lengthMetres) + space +
          UnitSymbol(LengthUnits[size_t(CurrentLengthUnit)]);
    return true;
}

// Bold wins if both weight bits are set.
int32_t Scalebar::FontWeight() const
{
    return (m_flags & ScalebarBold) ? 700 : (m_flags & ScalebarHeavy) ? 900 : 400;
}

// The width never falls below 1, so the bar stays visible when zoomed far out.
float Scalebar::GetZoomedPenWidth() const
{
    const int32_t t = Thickness();
    if (t <= 0)
        return 1.0f;
    return std::max(1.0f, float(ZoomNumerator()) * float(t) / float(ZoomDenominator()));
}

// Works on a copy of the pen and swaps its percentage for the zoomed thickness; style and colour
// carry over.
GdiPen Scalebar::CreateZoomedPen() const
{
    LOGPEN lp = pen();
    lp.lopnWidth.x = MulDiv(Thickness(), ZoomNumerator(), ZoomDenominator());
    return CreatePenFromLogPen(lp);
}

// ----- drawing

void Scalebar::PaintD2D(D2DRenderTarget& target, D2DSolidBrush& brush)
{
    // Paints the bar as if it were not turned; DrawD2D has already set any rotation. The
    // background goes down first, then the text, then the line and ticks, so that the fill covers
    // none of them.
    const double z = Zoom();
    const int32_t L = GetLengthPixels(), t = Thickness(), m = MeasureDefaults.handleHalfSize;
    // Halving drops the odd pixel, so the far end is computed as P.x - h + L. With L = 101 the bar
    // runs from P.x - 50 to P.x + 51 and keeps its full length.
    const int32_t h = L / 2;
    const POINT P = Position();
    QString text;
    QRectF textBox;
    // Painting also records the text size that TextRect uses for hit tests. Clearing it first
    // stops a bar that lost its text from keeping an old clickable area.
    m_textWidth = m_textHeight = 0;
    std::optional<D2DTextFormat> format;
    if (FormatText(text))
        format = CreateDWriteTextFormat(LabelFace(), -float(TextHeight() * z), FontWeight());
    if (format) {
        const QSize size = MeasureDWriteText(text, *format, target.deviceDpiY());
        m_textWidth = size.width();
        m_textHeight = size.height();
        // The text is centred on the position and its lower edge sits level with the tops of the
        // ticks. The measured size already includes the zoom, so only the position is multiplied
        // by z.
        textBox = QRectF(P.x * z - size.width() / 2.0, (P.y - t) * z - size.height(), size.width(),
                         size.height());
    }
    if (!(m_flags & ScalebarTransparent)) {
        QRectF box(QPointF((P.x - h - m - t / 2) * z, (P.y - m - t) * z),
                   QPointF((P.x - h + L + m + t / 2) * z, (P.y + m + t) * z));
        // A short bar can have text wider than itself, so the background grows to cover both, with
        // a handle's half size of padding at each side of the text.
        if (format)
            box = box.united(textBox.adjusted(-m * z, 0, m * z, 0));
        D2DFillRect(target, brush, box, m_bkcolor);
    }
    if (format) {
        brush.SetColor(m_color);
        target.DrawText(text, textBox, *format, brush, ParagraphAlignment::Far);
    }
    const D2DStrokeStyle* st = &PenStyleStroke(pen().lopnStyle);
    const float w = std::max(1.0f, float(t * z));
    brush.SetColor(pen().lopnColor);
    const double x0 = (P.x - h) * z, x1 = (P.x - h + L) * z, y = P.y * z;
    target.DrawLine(QPointF(x0, y), QPointF(x1, y), brush, w, st);
    if (!(m_flags & ScalebarNoTicks)) {
        for (double x : {x0, x1})
            target.DrawLine(QPointF(x, (P.y - t) * z), QPointF(x, (P.y + t) * z), brush, w, st);
    }
}

void Scalebar::DrawD2D(D2DRenderTarget& target, D2DSolidBrush& brush, bool)
{
    if (GetLengthPixels() < 1)
        return;
    const QTransform old = target.GetTransform();
    // The rotation counts quarter turns; any value outside 1 to 3 draws unturned, as GetBarRect
    // and TextRect also assume. Qt applies the last translate first, so the position moves to the
    // origin, turns there and moves back.
    if (m_rotate >= 1 && m_rotate <= 3) {
        const double z = Zoom();
        const POINT P = Position();
        QTransform rot;
        rot.translate(P.x * z, P.y * z);
        rot.rotate(90.0 * m_rotate);
        rot.translate(-P.x * z, -P.y * z);
        // The product applies the turn first and the transform already on the target second.
        target.SetTransform(rot * old);
    }
    PaintD2D(target, brush);
    target.SetTransform(old);
}

void Scalebar::PaintGdi(GdiDeviceContext& dc)
{
    const int32_t num = ZoomNumerator(), den = ZoomDenominator();
    // Scales image units to device units with rounding. Each sum is scaled as a whole, so rounding
    // errors of its parts do not add up.
    auto S = [&](int32_t v) { return MulDiv(v, num, den); };
    const int32_t L = GetLengthPixels(), t = Thickness(), m = MeasureDefaults.handleHalfSize;
    const int32_t h = L / 2;
    const POINT P = Position();
    QString text;
    RECT textBox{};
    m_textWidth = m_textHeight = 0;
    const bool hasText = FormatText(text);
    LOGFONTW lf{};
    // The height is scaled as points: 16 at 96 dpi and zoom 1 gives 16 * 96 / 72, rounded to 21.
    // The minus sign makes GDI match the character height rather than the cell height.
    lf.lfHeight = -MulDiv(TextHeight(), ScreenDpi.verticalDpi * num, den * 72);
    lf.lfWeight = FontWeight();
    lf.lfQuality = (m_flags & ScalebarTransparent) ? 3 : 0;
    const QString face = LabelFace();
    // The face name field holds 32 characters. Stopping at 31 leaves the zero from the initialiser
    // as the terminator, and longer names are cut.
    for (qsizetype i = 0; i < face.size() && i < 31; ++i)
        lf.lfFaceName[i] = face.at(i).unicode();
    const GdiFont oldFont = dc.SelectFont(CreateFontIndirect(lf));
    if (hasText) {
        RECT calc{};
        // DT_CALCRECT only measures, and it uses the selected font, so the font has to be selected
        // before this call.
        dc.DrawText(text, calc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        m_textWidth = calc.right - calc.left;
        m_textHeight = calc.bottom - calc.top;
        const int32_t bottom = S(P.y - t);
        textBox = RECT{S(P.x) - m_textWidth / 2, bottom - m_textHeight,
                       S(P.x) - m_textWidth / 2 + m_textWidth, bottom};
    }
    const int32_t half = S(t) / 2;
    // With text or without a background, the ticks move outward by half the line thickness. An
    // opaque box with text is widened by the same amount below, so it still covers them; change
    // both together.
    const bool shifted = hasText || (m_flags & ScalebarTransparent);
    if (!(m_flags & ScalebarTransparent)) {
        RECT box{S(P.x - h - m - t / 2), S(P.y - m - t), S(P.x - h + L + m + t / 2),
                 S(P.y + m + t)};
        if (hasText) {
            box.left -= half;
            box.right += half;
            box = UnionRect(
                box, RECT{textBox.left - S(m), textBox.top, textBox.right + S(m), textBox.bottom});
        }
        dc.FillSolidRect(box, m_bkcolor);
    }
    if (hasText) {
        const COLORREF oldColor = dc.SetTextColor(m_color);
        RECT r = textBox;
        dc.DrawText(text, r, DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
        dc.SetTextColor(oldColor);
    }
    dc.SelectFont(oldFont);
    const GdiPen oldPen = dc.SelectPen(CreateZoomedPen());
    const int32_t x0 = S(P.x - h), x1 = S(P.x - h + L), y = S(P.y);
    dc.MoveTo(x0, y);
    dc.LineTo(x1, y);
    if (!(m_flags & ScalebarNoTicks)) {
        const int32_t left = shifted ? x0 - half : x0, right = shifted ? x1 + half : x1;
        for (int32_t x : {left, right}) {
            dc.MoveTo(x, S(P.y - t));
            dc.LineTo(x, S(P.y + t));
        }
    }
    dc.SelectPen(oldPen);
}

void Scalebar::DrawGdi(GdiDeviceContext& dc, bool)
{
    if (GetLengthPixels() < 1)
        return;
    // A turned bar turns about its screen position; the device's world transform does the
    // turning, so colours never need a transparent key.
    const QTransform old = dc.GetWorldTransform();
    if (m_rotate >= 1 && m_rotate <= 3) {
        const POINT s = ImageToViewPoint(Position());
        QTransform rot;
        rot.translate(s.x, s.y);
        rot.rotate(90.0 * m_rotate);
        rot.translate(-s.x, -s.y);
        // Turns first, then applies the world transform that was already set, which is put back
        // after painting.
        dc.SetWorldTransform(rot * old);
    }
    PaintGdi(dc);
    dc.SetWorldTransform(old);
}

// ----- hit tests

RECT Scalebar::GetBarRect() const
{
    // Gives the bar's box in image pixels, widened by half the thickness on every side. Quarter
    // turns 1 and 3 swap the axes. With L = 101 and a thickness of 8, an unturned bar spans P.x -
    // 54 to P.x + 55.
    const int32_t L = GetLengthPixels(), t = Thickness(), b = t / 2, h = L / 2;
    const POINT P = Position();
    if (m_rotate == 1 || m_rotate == 3)
        return RECT{P.x - b, P.y - h - b, P.x + b, P.y + b + L - h};
    return RECT{P.x - h - b, P.y - b, P.x + b + L - h, P.y + b};
}

// Needs an earlier paint: the size comes from the last one, in zoomed units, and is divided by the
// current zoom here. Until text has been painted it returns false. The box follows the turn, so
// the text lies above the bar for 0, right for 1, below for 2 and left for 3.
bool Scalebar::TextRect(RECT& r) const
{
    if (m_textWidth <= 0 || m_textHeight <= 0)
        return false;
    const int32_t num = ZoomNumerator(), den = ZoomDenominator();
    const int32_t w = MulDiv(m_textWidth, den, num), hgt = MulDiv(m_textHeight, den, num);
    const int32_t t = Thickness();
    const POINT P = Position();
    switch (m_rotate) {
    case 1:
        r = RECT{P.x + t, P.y - w / 2, P.x + t + hgt, P.y - w / 2 + w};
        break;
    case 2:
        r = RECT{P.x - w / 2, P.y + t, P.x - w / 2 + w, P.y + t + hgt};
        break;
    case 3:
        r = RECT{P.x - t - hgt, P.y - w / 2, P.x - t, P.y - w / 2 + w};
        break;
    default:
        r = RECT{P.x - w / 2, P.y - t - hgt, P.x - w / 2 + w, P.y - t};
        break;
    }
    return true;
}

bool Scalebar::HitTest(POINT q) const
{
    if (GetLengthPixels() < 1)
        return false;
    const RECT bar = GetBarRect();
    RECT text{};
    const bool hasText = TextRect(text);
    if (m_flags & ScalebarTransparent) {
        // The pen width of a bar is a percentage, not pixels; the bar box already holds the
        // thickness, so only the tolerance widens it.
        return HitTestBounds(bar, PointD{double(q.x), double(q.y)}, HitToleranceImage(), 0) ||
               (hasText && Inside(q, text));
    }
    // An opaque bar can be hit anywhere on its background. GetBarRect already holds half the
    // thickness, so with a thickness of 8 and a handle half size of 4 the reach across the bar is
    // 4 + 8 = 12, the same as the painted box.
    const int32_t g = MeasureDefaults.handleHalfSize + Thickness() / 2;
    const RECT wide{bar.left - g, bar.top - g, bar.right + g, bar.bottom + g};
    if (Inside(q, wide))
        return true;
    if (!hasText)
        return false;
    const int32_t m = MeasureDefaults.handleHalfSize;
    // The padding runs along the text, which is vertical for quarter turns 1 and 3.
    const bool across = m_rotate == 1 || m_rotate == 3;
    const RECT widened = across ? RECT{text.left, text.top - m, text.right, text.bottom + m}
                                : RECT{text.left - m, text.top, text.right + m, text.bottom};
    return Inside(q, widened);
}

// True only when the bar and any painted text both lie wholly inside. The rectangle is normalised
// first, so it may be given with its corners in any order.
bool Scalebar::IsInsideRect(const RECT& r) const
{
    const RECT n = NormalizeRect(r);
    // A transparent bar has no background, so the handle margin is left out for it.
    const int32_t g =
        Thickness() / 2 + ((m_flags & ScalebarTransparent) ? 0 : MeasureDefaults.handleHalfSize);
    const RECT bar = GetBarRect();
    const RECT wide{bar.left - g, bar.top - g, bar.right + g, bar.bottom + g};
    auto within = [&](const RECT& b) {
        return b.left >= n.left && b.right <= n.right && b.top >= n.top && b.bottom <= n.bottom;
    };
    RECT text{};
    return within(wide) && (!TextRect(text) || within(text));
}

// ----- length, records, copies

bool Scalebar::GetLength(double& v) const
{
    // Gives the length as an unrounded number in the current unit. A bar set in pixels answers
    // only while no calibrated unit applies. A bar set in metres needs a calibrated unit, except
    // in unit 0, where its converted pixel length is used.
    const MeasureController* c = Controller();
    const bool resolved = c && c->resolution() > kDoubleEpsilon;
    double ratio = 0;
    const bool calibrated = resolved && CurrentUnitRatio(ratio);
    if (m_lengthPixels > 0) {
        if (calibrated)
            return false;
        v = m_lengthPixels;
        return true;
    }
    if (CurrentLengthUnit == 0) {
        // A bar that cannot be drawn has no length either.
        v = GetLengthPixels();
        return v >= 1;
    }
    if (!calibrated)
        return false;
    v = m_lengthMetres * ratio;
    return true;
}

// The field order is the record format and must match Deserialize, with the base part first and
// the rotation last. The measured text size is not stored, since painting produces it again.
bool Scalebar::Serialize(RecordWriter& w, int32_t dx, int32_t dy) const
{
    if (!Shape::Serialize(w, dx, dy))
        return false;
    w.PutI32(m_fontsizePercent);
    w.PutU32(m_color);
    w.PutU32(m_bkcolor);
    w.PutDouble(m_lengthMetres);
    w.PutI32(m_lengthPixels);
    w.PutU32(m_flags);
    w.PutI32(m_rotate);
    return !w.failed();
}

bool Scalebar::Deserialize(RecordReader& r, uint32_t recordSize, int32_t version)
{
    if (!Shape::Deserialize(r, recordSize, version))
        return false;
    if (!r.GetI32(m_fontsizePercent) || !r.GetU32(m_color) || !r.GetU32(m_bkcolor) ||
        !r.GetDouble(m_lengthMetres) || !r.GetI32(m_lengthPixels) || !r.GetU32(m_flags))
        return false;
    // The rotation exists only from version 7 on; reading it from an older record would take bytes
    // that do not belong to it.
    if (version >= 7 && !r.GetI32(m_rotate))
        return false;
    if (version < 8) {
        // Older records held absolute sizes; they become percentages of the image width.
        const int32_t W = ImageWidth();
        // Reverses the formulas of TextHeight and Thickness. On an image 2048 wide, a stored text
        // height of 32 gives 32 * 102400 / (2048 * 16) = 100. Results outside 25 to 400 become 100
        // rather than the nearest limit, which also catches the -1 that MulDiv returns on
        // overflow.
        auto percent = [&](int32_t stored, int32_t unit) {
            const int32_t p = W > 0 ? MulDiv(stored, 102400, W * unit) : 100;
            return p >= 25 && p <= 400 ? p : 100;
        };
        m_fontsizePercent = percent(m_fontsizePercent, 16);
        LOGPEN p = pen();
        p.lopnWidth.x = percent(p.lopnWidth.x, 8);
        SetPen(p);
    }
    return true;
}

// CopyFrom is handed the base part and the bar's own fields are copied by hand, so a new field
// must be added here as well as in the record methods. Copying the text size lets the clone's text
// be hit before its first paint.
std::unique_ptr<Shape> Scalebar::Clone() const
{
    std::unique_ptr<Scalebar> copy(new Scalebar());
    copy->CopyFrom(*this);
    copy->m_fontsizePercent = m_fontsizePercent;
    copy->m_color = m_color;
    copy->m_bkcolor = m_bkcolor;
    copy->m_lengthMetres = m_lengthMetres;
    copy->m_lengthPixels = m_lengthPixels;
    copy->m_rotate = m_rotate;
    copy->m_flags = m_flags;
    copy->m_textWidth = m_textWidth;
    copy->m_textHeight = m_textHeight;
    return copy;
}

// ----- property rows

void Scalebar::FillPropertyRows(PropertyRowList& rows, bool)
{
    const MeasureStyleDefaults& d = MeasureDefaults;
    if (rows.Wants(RequestStyle)) {
        rows.AddTripleRow(PropLineWidthPercent, pen().lopnWidth.x, 25, 400);
        rows.AddPairRow(PropPenColor, int32_t(pen().lopnColor),
                        int32_t(d.group(StyleGroupId::SCALEBAR).logpen.lopnColor));
        rows.AddTripleRow(PropFontSizePercent, m_fontsizePercent, 25, 400);
        // The row values 0, 1 and 2 stand for normal, bold and heavy, and ApplyProperty maps them
        // back the same way.
        const int32_t weight = (m_flags & ScalebarBold) ? 1 : (m_flags & ScalebarHeavy) ? 2 : 0;
        rows.AddTripleRow(PropFontWeight, weight, 0, 2);
        rows.AddPairRow(PropTextColor, int32_t(m_color), int32_t(d.scalebarColor));
        rows.AddValueRow(PropTransparent, (m_flags & ScalebarTransparent) ? 1 : 0);
        rows.AddPairRow(PropBackColor, int32_t(m_bkcolor), int32_t(d.scalebarBkcolor));
        rows.AddTripleRow(PropRotate, m_rotate, 0, 3);
        // The row says whether ticks are shown while the flag says they are hidden, so the value
        // is inverted here and again in ApplyProperty.
        rows.AddValueRow(PropHStyle, (m_flags & ScalebarNoTicks) ? 0 : 1);
        QString text;
        FormatText(text);
        rows.AddTextRow(PropScalebarLength, text);
    }
    if (rows.Wants(RequestPoints))
        rows.AddPointRow(i18n_string(QStringLiteral("ids_sheet7")), Position());
}

bool Scalebar::ApplyPointProperty(int32_t, const PointRow& row)
{
    const POINT p = Position();
    // An unchanged position returns false before any update or notice is sent.
    if (p.x == row.x && p.y == row.y)
        return false;
    // The position is kept in both corners of the bounds, so moves and clamps see one point.
    SetBounds(RECT{row.x, row.y, row.x, row.y});
    ChangedAtOnce();
    return true;
}

bool Scalebar::ApplyProperty(const StyleRow& row)
{
    bool changed = false;
    // Compares before writing, so setting a value the bar already has causes no redraw or notice.
    auto store = [&changed](auto& field, auto value) {
        changed = field != value;
        field = value;
    };
    auto flag = [&](uint32_t bit, bool on) {
        const uint32_t next = on ? (m_flags | bit) : (m_flags & ~bit);
        store(m_flags, next);
    };
    switch (row.propertyId) {
    case PropTextColor:
        store(m_color, COLORREF(row.value));
        break;
    case PropFontSizePercent:
        store(m_fontsizePercent, row.value);
        break;
    case PropBackColor:
        store(m_bkcolor, COLORREF(row.value));
        break;
    case PropRotate:
        store(m_rotate, std::clamp(row.value, 0, 3));
        break;
    case PropLineWidthPercent: {
        // The pen is changed through a copy and set again, which keeps its style and colour.
        LOGPEN p = pen();
        changed = p.lopnWidth.x != row.value;
        p.lopnWidth.x = row.value;
        SetPen(p);
        break;
    }
    case PropTransparent:
        flag(ScalebarTransparent, row.value != 0);
        break;
    case PropFontWeight: {
        // The three weight bits exclude each other, so all are cleared before one is set.
        const uint32_t next = (m_flags & ~(ScalebarNormal | ScalebarBold | ScalebarHeavy)) |
                              (row.value == 1   ? ScalebarBold
                               : row.value == 2 ? ScalebarHeavy
                                                : ScalebarNormal);
        store(m_flags, next);
        break;
    }
    case PropHStyle:
        flag(ScalebarNoTicks, row.value == 0);
        break;
    default:
        // Rows not handled above, pen colour among them, go to the shared pen handler, whose
        // result is returned without reaching the redraw below.
        return ApplyPenProperty(row);
    }
    // A handled row returns true even if nothing changed; only a real change redraws the bar and
    // tells the panes.
    if (changed) {
        Invalidate();
        NotifyPanes(MeasureEvent::ShapeStyleEdited);
    }
    return true;
}
