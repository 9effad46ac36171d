// Rules of the small shared dialogs.
#include "ui/DialogRules.h"

#include "platform/i18n/NumberText.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

// Decides what the small shared dialogs accept, show and enable, working on plain values without
// touching a widget. Typed text becomes a value or a refusal, and stored numbers are clamped to
// their ranges. For the Compare command the candidate ids are collected first, and their number
// then decides whether the command is enabled.
QStringList ResUnitItems(const std::vector<ResUnit>& units)
{
    QStringList items;
    for (size_t i = 1; i < units.size() && i <= 23; ++i) {
        if (!units[i].inUse)
            break;
        items << QStringLiteral("%1 (%2)").arg(units[i].name, units[i].abbreviation);
    }
    return items;
}

int ResInitialUnitItem(int32_t stored, int itemCount)
{
    if (itemCount <= 0)
        return -1;
    return std::clamp(int(stored), 0, itemCount - 1);
}

ResParse ParseCustomResolution(const QString& text, double unitsPerMetre, QChar decimalSeparator)
{
    // "nan" and "inf" are no resolution, nor is a number that would need guessing.
    const std::optional<double> value = ParseDecimal(text, decimalSeparator);
    if (!value)
        return {ResInput::NotANumber, 0};
    const double resolution = *value * unitsPerMetre;
    // The product can overflow to infinity although the typed number was finite.
    if (!std::isfinite(resolution))
        return {ResInput::OutOfRange, 0};
    // Tested before the range check below, so that zero and negative input is accepted as 0 and
    // not refused as too small.
    if (resolution <= DBL_MIN)
        return {ResInput::Ok, 0};
    if (resolution >= double(FLT_MAX) || resolution <= double(FLT_MIN))
        return {ResInput::OutOfRange, 0};
    return {ResInput::Ok, resolution};
}

QString FormatPixelsPerUnit(double resolution, double unitsPerMetre, int precision,
                            QChar decimalSeparator)
{
    // A unit without a factor gives 0 instead of a division by zero.
    const double perUnit = unitsPerMetre != 0 ? resolution / unitsPerMetre : 0;
    QString text = FormatDecimal(perUnit, std::clamp(precision, 0, 15));
    const QChar written = WrittenDecimalSeparator();
    if (decimalSeparator != written)
        text.replace(written, decimalSeparator);
    return text;
}

bool ResolutionChanged(double before, double after)
{
    // The threshold is absolute, about 2.2e-16, and does not scale with the size of the two
    // values.
    return std::fabs(after - before) >= std::ldexp(1.0, -52);
}

std::optional<int32_t> ParseDpiText(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    const QString digits = text.mid(i);
    if (digits.isEmpty())
        return std::nullopt;
    // Only ASCII digits pass; toULongLong alone would also take a plus sign or trailing blanks.
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok);
    // A DPI beyond the signed 32-bit range would turn negative in the image's record.
    if (!ok || value > qulonglong(INT32_MAX))
        return std::nullopt;
    return int32_t(value);
}

QString WaitInitialText(uint32_t waitMs)
{
    return QString::number(waitMs / 1000);
}

QString WaitTickText(uint32_t waitMs, uint32_t elapsedMs)
{
    return QStringLiteral("%1/%2").arg(elapsedMs / 1000).arg(waitMs / 1000);
}

bool WaitEnds(uint32_t waitMs, uint32_t elapsedMs)
{
    // The comparison is strict: with a wait of 3000 ms, a tick at 3000 still shows "3/3" and one
    // at 3001 ends the dialog.
    return waitMs < elapsedMs;
}

bool CompareOkEnabled(int checkedCount)
{
    return checkedCount == 1 || checkedCount == 3;
}

int CompareListHeight(int entries, int height)
{
    if (entries <= 12)
        return height;
    // Each entry adds a twelfth of the height until the limit is reached: a height of 120 becomes
    // 130 for 13 entries, 150 for 15 and 156 from 16 on.
    return std::min(height * 13 / 10, entries * height / 12);
}

std::vector<int> CompareCandidateIds(const CompareView& current, const CompareView* liveView,
                                     bool compareHasLivePane, int liveWidth, int liveHeight,
                                     const std::vector<CompareView>& imageViews)
{
    std::vector<int> ids;
    if (!current.holdsImage)
        return ids;
    // The size to match: the live image's for a live or playback view.
    const int width = current.live ? liveWidth : current.width;
    const int height = current.live ? liveHeight : current.height;
    if (liveView && !compareHasLivePane && (liveView->live || liveView->holdsImage) &&
        liveView->id != current.id && width == liveWidth && height == liveHeight)
        ids.push_back(liveView->id);
    for (const CompareView& v : imageViews) {
        // The live view was already decided on above, so it is skipped here even when it was
        // turned down; otherwise it could be listed twice or slip back in.
        if (v.id == current.id || !v.holdsImage || (liveView && v.id == liveView->id))
            continue;
        if (v.width == width && v.height == height)
            ids.push_back(v.id);
    }
    return ids;
}

bool CompareCommandEnabled(const CompareView& current, bool compareHasLivePane, size_t candidates)
{
    if (current.live && compareHasLivePane)
        return false;
    return candidates > 0;
}

QString CompareTipText(const QString& format, const QString& fileName)
{
    return FormatWithString(format, fileName);
}

int32_t ClampExportZoom(int32_t zoom)
{
    return std::clamp(zoom, ExportZoomMin, ExportZoomMax);
}

int32_t ClampExportWeight(int32_t weight)
{
    return std::clamp(weight, int32_t(0), int32_t(2));
}

int32_t EffectiveFontSize(int32_t zoom, int32_t baseSize)
{
    // Multiplied in 64 bits so that the product cannot overflow before the division. Zoom 150 with
    // base size 16 gives 24.
    return int32_t(int64_t(zoom) * baseSize / 100);
}

int32_t ExportOptionsBaseSize(int32_t argument)
{
    // An argument of 1024 gives 16, and 1536 gives 24; fractions are cut off.
    return int32_t(int64_t(argument) * 16 / 1024);
}

int32_t ManualCountExportBaseSize(int32_t argument)
{
    return int32_t(int64_t(argument) * 100 / 1024);
}

bool NameOkEnabled(bool requireName, const QString& text)
{
    return !requireName || !text.trimmed().isEmpty();
}

bool HasIllegalFileNameChar(const QString& name)
{
    static const QString illegal = QStringLiteral("<>:\"/\\|?*");
    return std::any_of(name.begin(), name.end(), [](QChar c) { return illegal.contains(c); });
}

QString FormatWithString(const QString& format, const QString& text)
{
    QString out = format;
    const qsizetype at = out.indexOf(QStringLiteral("%s"));
    // The inserted text is not searched again, so a file name that itself contains "%s" stays as
    // it is. A format without "%s" is returned unchanged.
    if (at >= 0)
        out.replace(at, 2, text);
    return out;
}
