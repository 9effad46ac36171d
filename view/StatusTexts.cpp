// The texts of the status-bar panes an image view fills.
#include "view/StatusTexts.h"

#include "platform/i18n/NumberText.h"

#include <algorithm>
#include <cmath>

namespace {

// Builds the status-bar texts of an image view from numbers and caption words passed in, keeping
// no state. The pixel-scale text looks for magnification entries at the current scale, settles
// which one may name it, then adds the scale in the active unit. This bound decides a match: from
// 1 upward distinct doubles lie at least this far apart, so there a match means equality.
constexpr double ScaleEpsilon = 2.220446049250313e-16;

QString Fixed(double value, int32_t decimals)
{
    return FormatDecimal(value, std::clamp(decimals, 0, 12));
}

} // namespace

QString ZoomStatusText(const QString& zoomWord, int32_t numerator, int32_t denominator)
{
    // Widened before multiplying so that a large numerator cannot overflow; the division
    // truncates, so 1/3 gives 33.
    const int64_t percent = denominator != 0 ? int64_t(numerator) * 100 / denominator : 0;
    return QStringLiteral("%1: %2%").arg(zoomWord).arg(percent);
}

QString SizeStatusText(int32_t width, int32_t height, const QString& mulWord)
{
    return QStringLiteral("%1 %2 %3").arg(width).arg(mulWord).arg(height);
}

QString SelectionStatusText(const QRectF& selection, const QString& selectionWord,
                            const QString& mulWord)
{
    // The edges are rounded first and then subtracted: 0.4 to 10.6 gives 11 - 0 = 11, although the
    // width itself is 10.2.
    const int64_t w = std::llround(selection.right()) - std::llround(selection.left());
    const int64_t h = std::llround(selection.bottom()) - std::llround(selection.top());
    return QStringLiteral("%1: %2 %3 %4").arg(selectionWord).arg(w).arg(mulWord).arg(h);
}

QString BitCountStatusText(const QString& bppWord, int32_t bitCount)
{
    return QStringLiteral("%1: %2").arg(bppWord).arg(bitCount);
}

QString PixelScaleStatusText(double pixelsPerMetre, const PixelScaleTextSetup& setup)
{
    // Written as a negation so that NaN also ends here.
    if (!(pixelsPerMetre > 0))
        return setup.notAvailable;
    QString entry;
    int matches = 0;
    bool activeMatches = false;
    for (size_t i = 0; i < setup.magnifications.size(); ++i) {
        const PixelScaleMagnification& m = setup.magnifications[i];
        if (m.name.isEmpty())
            break;
        // Once the active entry has matched, later entries are skipped, so its name stays.
        if (std::abs(m.resolution - pixelsPerMetre) >= ScaleEpsilon || activeMatches)
            continue;
        ++matches;
        if (int32_t(i) == setup.activeMagnification) {
            activeMatches = true;
            entry = m.name;
        } else if (matches == 1) {
            entry = m.name;
        }
    }
    if (matches > 1 && !activeMatches)
        entry.clear();
    QString value;
    // With 1000 units per metre, 2000 pixels per metre reads 2.00 at two decimals.
    if (setup.unitRatio > 0)
        value = Fixed(pixelsPerMetre / setup.unitRatio, setup.decimals) + QStringLiteral(" p/") +
                setup.unitAbbreviation;
    else
        value = Fixed(pixelsPerMetre, setup.decimals) + QStringLiteral(" p/m");
    return entry.isEmpty() ? value : entry + QStringLiteral(": ") + value;
}
