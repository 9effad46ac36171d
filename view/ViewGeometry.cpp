// Zoom and scroll geometry of an image view.
#include "view/ViewGeometry.h"

#include "platform/i18n/NumberText.h"

#include <algorithm>
#include <cmath>
#include <numeric>

// Converts between image pixels, scrolled view positions and client pixels, with the zoom held as
// an integer ratio. Displayed sizes and the centring scroll go through ZoomedLength, so they round
// alike. Integer products are widened to 64 bits before multiplying, and results are clamped where
// they could leave 32 bits. Newly computed scroll positions stop at 0 but are not limited to the
// end of the scroll range. Nothing here keeps state: callers pass the size, zoom and scroll and
// store the answer.
int32_t ZoomedLength(int32_t n, const ZoomRatio& zoom)
{
    if (zoom.denominator == 0)
        return 0;
    const int64_t p = int64_t(n) * zoom.numerator;
    const int64_t d = zoom.denominator;
    // Rounded with halves away from zero, as MulDiv does.
    const bool negative = (p < 0) != (d < 0);
    // Adding half the divisor to the magnitude and restoring the sign afterwards keeps the
    // rounding symmetric: 5 at 1/2 gives (5 + 1) / 2 = 3, and -5 gives -3.
    const int64_t q = (std::llabs(p) + std::llabs(d) / 2) / std::llabs(d);
    const int64_t r = negative ? -q : q;
    return int32_t(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
}

QSize ZoomedSize(const QSize& image, const ZoomRatio& zoom)
{
    return QSize(ZoomedLength(image.width(), zoom), ZoomedLength(image.height(), zoom));
}

QRect ImageRectInView(const QSize& displayed, const QSize& client)
{
    if (displayed.width() <= 0 || displayed.height() <= 0)
        return QRect(0, 0, 0, 0);
    // The spare space is halved with integer division, so an odd pixel goes to the right: 300 in a
    // client width of 1001 starts at 350.
    const int left =
        displayed.width() < client.width() ? (client.width() - displayed.width()) / 2 : 0;
    const int top =
        displayed.height() < client.height() ? (client.height() - displayed.height()) / 2 : 0;
    return QRect(left, top, displayed.width(), displayed.height());
}

// The comparison holds only for positive denominators, since a negative one would turn the
// inequality round. ClampZoom therefore rejects non-positive parts before calling this.
bool ZoomLess(const ZoomRatio& a, const ZoomRatio& b)
{
    return int64_t(a.numerator) * b.denominator < int64_t(b.numerator) * a.denominator;
}

ZoomRatio ClampZoom(const ZoomRatio& zoom)
{
    if (zoom.numerator <= 0 || zoom.denominator <= 0)
        return {1, 1};
    if (ZoomLess(zoom, MinZoom))
        return MinZoom;
    if (ZoomLess(MaxZoom, zoom))
        return MaxZoom;
    return zoom;
}

// Both axes run the same lambda but choose their branch separately, so one can follow the scroll
// position while the other uses the image's middle.
QPoint ScrollForZoom(const QSize& image, const ZoomRatio& oldZoom, const ZoomRatio& newZoom,
                     const QSize& client, const QPoint& scroll)
{
    const QSize oldShown = ZoomedSize(image, oldZoom);
    auto axis = [&](int clientLength, int shownLength, int imageLength, int position) {
        // Dividing by the old numerator is sound here: a zero numerator gives a shown length of 0,
        // which takes the other branch.
        const int64_t centre =
            clientLength < shownLength
                ? (int64_t(position) + clientLength / 2) * oldZoom.denominator / oldZoom.numerator
                : imageLength / 2;
        // With client 400, scroll 100 and a change from 1/1 to 2/1, the centre is pixel 300 and
        // the new position 300 * 2 - 200 = 400.
        const int64_t target = centre * newZoom.numerator / newZoom.denominator - clientLength / 2;
        return int(std::clamp<int64_t>(target, 0, INT32_MAX));
    };
    return QPoint(axis(client.width(), oldShown.width(), image.width(), scroll.x()),
                  axis(client.height(), oldShown.height(), image.height(), scroll.y()));
}

// Percentages are cut, not rounded, so the fitted image does not come out larger than the space. A
// very large image can also give 0: 800 pixels for a width of 100000 is 0.8 percent.
int32_t FitPercent(int32_t mode, const QSize& image, const QSize& available, int32_t scrollBarWidth,
                   int32_t scrollBarHeight)
{
    if (image.width() <= 0 || image.height() <= 0)
        return 0;
    const double w = image.width();
    const double h = image.height();
    if (mode == FitWidth) {
        int32_t p = int32_t(available.width() / w * 100.0);
        // The scroll bar is taken off only after the first try overflows. A 1000 x 900 image in
        // 800 x 600 first gets 80, is then 720 high, and with a 17 pixel bar ends at 78.
        if (h * p / 100.0 > available.height())
            p = int32_t((available.width() - scrollBarWidth) / w * 100.0);
        return p;
    }
    if (mode == FitHeight) {
        int32_t p = int32_t(available.height() / h * 100.0);
        if (w * p / 100.0 > available.width())
            p = int32_t((available.height() - scrollBarHeight) / h * 100.0);
        return p;
    }
    // Any mode other than FitWidth and FitHeight arrives here; the tighter side decides.
    return int32_t(std::min(available.width() / w, available.height() / h) * 100.0);
}

QPoint ClientToImagePixel(const QPoint& client, const QPoint& scroll, const QPoint& imageOrigin,
                          const ZoomRatio& zoom, const QSize& image, bool* inside)
{
    const int64_t vx = int64_t(client.x()) + scroll.x() - imageOrigin.x();
    const int64_t vy = int64_t(client.y()) + scroll.y() - imageOrigin.y();
    const int64_t x = zoom.numerator ? vx * zoom.denominator / zoom.numerator : 0;
    const int64_t y = zoom.numerator ? vy * zoom.denominator / zoom.numerator : 0;
    // The lower bounds are tested on the view offsets because division truncates towards zero: at
    // 4/1 an offset of -1 becomes pixel 0 and would otherwise count as inside.
    if (inside)
        *inside = vx >= 0 && vy >= 0 && x < image.width() && y < image.height();
    return QPoint(int(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)),
                  int(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX)));
}

QPoint ScrollToCentre(const QPoint& imagePoint, const QSize& image, const ZoomRatio& zoom,
                      const QSize& client, const QPoint& scroll)
{
    const QSize shown = ZoomedSize(image, zoom);
    QPoint result = scroll;
    if (shown.width() > client.width())
        result.setX(std::max(0, ZoomedLength(imagePoint.x(), zoom) - client.width() / 2));
    if (shown.height() > client.height())
        result.setY(std::max(0, ZoomedLength(imagePoint.y(), zoom) - client.height() / 2));
    return result;
}

// Subtracting delta makes the picture follow the pointer: a positive delta lowers the scroll
// position and moves the image the same way.
QPoint ScrollAfterPan(const QPoint& scroll, const QPoint& delta, bool hasHorizontal,
                      bool hasVertical)
{
    return QPoint(hasHorizontal ? std::max(0, scroll.x() - delta.x()) : 0,
                  hasVertical ? std::max(0, scroll.y() - delta.y()) : 0);
}

// Below 20 the line step would divide down to 0 and scrolling by lines would stop, so the previous
// steps stay. A page of 200 gives 100 and 10.
ScrollSteps StepsForPage(int32_t page, const ScrollSteps& previous)
{
    if (page < 20)
        return previous;
    return {page / 2, page / 20};
}

namespace {

// Image pixels per displayed pixel of a displayed position, and the alignment step.
struct SourceStep {
    int64_t x;
    int64_t s;
};

// Reducing the ratio first makes equal zooms share a step: 6/4 and 3/2 both give 3. The inner
// maximum avoids dividing by a gcd of 0, the outer one keeps the step at 1 or more for callers
// that divide by it.
SourceStep ToSource(int32_t x, const ZoomRatio& zoom)
{
    const int64_t g = std::gcd(zoom.numerator, zoom.denominator);
    const int64_t s = std::max<int64_t>(1, zoom.numerator / std::max<int64_t>(1, g));
    const int64_t xs = zoom.numerator > 0 ? int64_t(x) * zoom.denominator / zoom.numerator : 0;
    return {xs, s};
}

constexpr int64_t SourceMargin = 128;

} // namespace

// The margin comes off before rounding down, so alignment can only widen it. At 3/2, displayed 600
// is source 400, and 272 rounds down to 270.
int32_t AlignSourceStart(int32_t x, const ZoomRatio& zoom)
{
    const SourceStep p = ToSource(x, zoom);
    if (p.x <= p.s || p.x <= SourceMargin)
        return 0;
    const int64_t start = (p.x - SourceMargin) / p.s * p.s;
    return int32_t(std::max<int64_t>(0, start));
}

int32_t AlignSourceEnd(int32_t x, int32_t limit, const ZoomRatio& zoom)
{
    const SourceStep p = ToSource(x, zoom);
    // Rounds up after adding the margin: at 3/2, displayed 900 is source 600, and 728 becomes 729.
    // The limit is applied last, so an end cut by it need not be a multiple of the step.
    const int64_t end = (p.x + SourceMargin + p.s - 1) / p.s * p.s;
    return int32_t(std::min<int64_t>(end, limit));
}

QString ZoomPercentText(int32_t numerator, int32_t denominator)
{
    if (denominator == 0)
        return QStringLiteral("100%");
    const int64_t scaled = int64_t(numerator) * 100;
    if (scaled % denominator == 0)
        return QStringLiteral("%1%").arg(scaled / denominator);
    return FormatDecimal(double(scaled) / denominator, 1) + QLatin1Char('%');
}

// Fit modes are negative and typed zooms positive, so one integer carries both. The fit texts are
// compared first and must match exactly, trailing blanks included.
std::optional<int32_t> ParseZoomText(const QString& text, const QString& fitWidthText,
                                     const QString& fitHeightText, const QString& fitWindowText)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const QString t = text.mid(i);
    if (t.isEmpty())
        return std::nullopt;
    if (t == fitWidthText)
        return FitWidth;
    if (t == fitHeightText)
        return FitHeight;
    if (t == fitWindowText)
        return FitWindow;
    // The number: digits with at most one decimal separator (the program's, or a point).
    qsizetype end = 0;
    bool digits = false, point = false;
    const QChar separator = DecimalSeparator();
    while (end < t.size()) {
        // isDigit also accepts digits of other scripts; the code limit keeps only ASCII ones.
        if (t[end].isDigit() && t[end].unicode() < 128) {
            digits = true;
        } else if ((t[end] == u'.' || t[end] == separator) && !point) {
            point = true;
        } else {
            break;
        }
        ++end;
    }
    if (!digits)
        return std::nullopt;
    qsizetype rest = end;
    auto blanks = [&] {
        while (rest < t.size() && (t[rest] == u' ' || t[rest] == u'\t'))
            ++rest;
    };
    blanks();
    if (rest < t.size() && t[rest] == u'%')
        ++rest;
    blanks();
    // Leftover text rejects the whole entry: in "1.2.3" the second point ends the number and ".3"
    // remains.
    if (rest != t.size())
        return std::nullopt;
    const std::optional<double> read = ParseDecimal(t.left(end), separator);
    // Written as a negated comparison so that a NaN fails too. The upper bound keeps the tenths
    // within 32 bits.
    if (!read || !(*read > 0) || *read > 1.0e6)
        return std::nullopt;
    const int32_t tenths = int32_t(std::lround(*read * 10.0));
    // A small positive number can still round to nothing: 0.04 gives 0 tenths.
    if (tenths <= 0)
        return std::nullopt;
    return tenths;
}

bool IsNearSegment(const QPointF& a, const QPointF& b, const QPointF& p)
{
    constexpr double equal = 1.0 / 8388608.0; // 2^-23
    if (std::fabs(a.x() - b.x()) < equal)
        return std::fabs(p.x() - a.x()) <= 4.0;
    if (std::fabs(a.y() - b.y()) < equal)
        return std::fabs(p.y() - a.y()) <= 4.0;
    // Squared distance from the line: cross product squared over the squared length.
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double cross = dx * (p.y() - a.y()) - dy * (p.x() - a.x());
    // The earlier returns guarantee a non-zero length here. For a line from (0, 0) to (30, 40) and
    // the point (5, 0), cross is -200 and 40000 / 2500 = 16, just near enough.
    return cross * cross / (dx * dx + dy * dy) <= 16.0;
}

// Opposite handles lie four codes apart and resize along the same direction, so each pair shares a
// cursor.
Qt::CursorShape GetInteractionCursor(int32_t code)
{
    switch (code) {
    case 0:
        return Qt::SizeAllCursor;
    case 1:
    case 5:
        return Qt::SizeFDiagCursor;
    case 2:
    case 6:
        return Qt::SizeVerCursor;
    case 3:
    case 7:
        return Qt::SizeBDiagCursor;
    case 4:
    case 8:
        return Qt::SizeHorCursor;
    default:
        return Qt::ArrowCursor;
    }
}
