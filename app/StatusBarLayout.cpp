// Pane tables of the status bar per child kind and their width arithmetic.
#include "app/StatusBarLayout.h"

#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "video/LiveStatusTexts.h"

#include <algorithm>

namespace {

// The pane gets its weight's share of maxWidth, measured against the weights of all W and M panes
// in the list: with 1920 pixels and a sum of 1200, a weight of 200 gives 320.
StatusPaneDef W(uint32_t id, int32_t weight, int32_t icon = 0, bool stretch = false)
{
    return {id, stretch, PaneWidth::Weight, weight, icon};
}
// The width comes from a sample text, yet the weight still counts in the sum. Changing it
// therefore resizes the W panes of the same list and not this one.
StatusPaneDef M(uint32_t id, int32_t weight, int32_t icon = 0)
{
    return {id, false, PaneWidth::Measured, weight, icon};
}
// Takes n parts in 1024 of maxWidth, whatever the other panes are: at 1920 pixels 200 gives 375,
// and 180 gives 337 with the fraction dropped.
StatusPaneDef S(uint32_t id, int32_t n, int32_t icon = 0, bool stretch = false)
{
    return {id, stretch, PaneWidth::Screen1024, n, icon};
}

} // namespace

// An id is not tied to one rule: 152 and 154 are measured in the image bar but take a share of
// 1024 in the stitch bar. Except for the thumbnail bar, each list has exactly one stretch pane,
// its first.
std::vector<StatusPaneDef> StatusBarLayout(int32_t kind, bool astronomy)
{
    switch (kind) {
    case KindImage:
        if (astronomy)
            return {W(149, 200, 0, true), M(154, 120), W(283, 80), M(152, 120, 348),
                    M(156, 120),          M(179, 120), M(159, 120)};
        // The weights add up to 1200 here and to 880 in the astronomy list, so pane 149, with 200
        // in both, gets 320 of 1920 pixels here and 436 there.
        return {W(149, 200, 0, true), M(154, 120), W(283, 80),    M(152, 120, 348),
                M(156, 180),          M(179, 140), M(31259, 120), W(158, 240, 222)};
    case KindVideo:
        // The last pane shows the marker's and the watermark's offsets (a double-click puts the
        // watermark back).
        if (astronomy)
            return {W(140, 300, 0, true), W(31263, 240), M(173, 260), M(147, 100),
                    M(31260, 100, 198),   M(31261, 200)};
        return {W(140, 200, 0, true), W(31263, 200),     M(173, 200),   M(147, 80),
                M(31262, 150, 222),   M(31260, 70, 198), M(31259, 170), M(31261, 200)};
    case KindBrowse:
        return {S(141, 120, 0, true), S(144, 200), S(142, 180, 408)};
    case KindThumbnail:
        return {{169, false, PaneWidth::Fixed, 256, 408}};
    case KindStitch:
        return {S(154, 240, 0, true), S(151, 40), S(152, 120, 348)};
    case KindEdf:
        return {S(154, 240, 0, true), S(152, 120, 348)};
    case KindCompare:
        return {S(152, 200, 348, true), S(154, 200)};
    case KindDatabase:
        return {S(566, 200, 0, true), S(563, 200)};
    default:
        return {{122, true, PaneWidth::Fixed, 200, -1}};
    }
}

// The sample stands in for the live text, so the width does not depend on the values being shown.
// A measured pane added to the tables needs a case here, or an empty text is measured for it;
// 31260 has none because ComputePaneWidths sizes it by itself.
QString MeasuredPaneSample(uint32_t paneId)
{
    const QString mul = i18n_string(QStringLiteral("ids_mul"));
    switch (paneId) {
    case 152:
        // No digit follows the last percent sign, so arg() leaves it in the text.
        return QStringLiteral("%1: 9999.9%").arg(i18n_string(QStringLiteral("ids_zoom")));
    case 154:
        return QStringLiteral("99999 %1 99999").arg(mul);
    case 156:
        return QStringLiteral("%1: 99999 %2 99999")
            .arg(i18n_string(QStringLiteral("ids_selection")), mul);
    case 159:
        return QStringLiteral("99999/99999");
    case 179:
        return QStringLiteral("RGB: 65535, 65535, 65535");
    case 147:
        return QStringLiteral("9999 %1 9999").arg(mul);
    case 173:
        // The three texts go in with one call, which replaces the markers in a single pass: a
        // marker-like sequence inside a translation is left alone.
        return QStringLiteral("%1: 9999/9999; %2: 999.9; %3: 99999999")
            .arg(i18n_string(QStringLiteral("ids_seqopt")),
                 i18n_string(QStringLiteral("ids_framerate")),
                 i18n_string(QStringLiteral("ids_frame")));
    case 31259: {
        // The length-unit table joins with the measurement layer; until then the pixel unit.
        const QString pixel = i18n_string(QStringLiteral("ids_pixel"));
        const QString scale = QStringLiteral("%1 1/1000000000").arg(pixel);
        return scale.size() > pixel.size() ? scale : pixel;
    }
    case 31262:
        return QStringLiteral("%1: 0").arg(i18n_string(QStringLiteral("ids_pixel")));
    case 31261:
        // Built by the formatter, so the width follows its wording instead of a copy kept here.
        return FormatOverlayOffsetsStatus(i18n_string(QStringLiteral("ids_videomarker")), -50, -50,
                                          -9999, -9999, 359900);
    default:
        return {};
    }
}

// Returns one width per pane, in the order of panes. Measured widths are not taken off maxWidth
// before the weights are shared out, so the total may be below or above it. The stretch flag is
// not looked at here.
std::vector<int32_t> ComputePaneWidths(const std::vector<StatusPaneDef>& panes, int32_t maxWidth,
                                       const MeasurePaneText& measure, const ScaleDpi& scale,
                                       const PaneWidthContext& context)
{
    int64_t weightSum = 0;
    for (const StatusPaneDef& p : panes)
        if (p.rule == PaneWidth::Weight || p.rule == PaneWidth::Measured)
            weightSum += p.value;

    std::vector<int32_t> widths;
    widths.reserve(panes.size());
    for (const StatusPaneDef& p : panes) {
        int64_t w = 0;
        switch (p.rule) {
        case PaneWidth::Fixed:
            w = p.value;
            break;
        case PaneWidth::Screen1024:
            w = int64_t(maxWidth) * p.value / 1024;
            break;
        case PaneWidth::Weight:
            // The sum is zero when every weight is zero; the panes then get no width instead of a
            // division by zero.
            w = weightSum > 0 ? int64_t(maxWidth) * p.value / weightSum : 0;
            break;
        case PaneWidth::Measured:
            if (p.id == 31260) {
                // Temperature pane: icon room, and the widest temperature once the camera
                // reports one.
                w = scale(16) + 8;
                // With a scale of 1 the pane is 24 wide without a temperature; a text 50 wide
                // makes it 24 + 50 + 24 = 98.
                if (context.cameraTemperature) {
                    const QString unit =
                        i18n_string(context.celsius ? QStringLiteral("ids_ucelsius")
                                                    : QStringLiteral("ids_ufahrenheit"));
                    w += measure(QStringLiteral("-999.9") + unit) + scale(24);
                }
            } else if (p.id == 31262) {
                // Magnification pane: the widest entry, at least the pixel entry.
                int32_t widest = measure(MeasuredPaneSample(p.id));
                // Starts from the sample's width, so an empty list still gives a usable pane. With
                // a sample of 40, entries of 70 and 55 and a scale of 1, the result is 16 + 70 +
                // 24 = 110.
                for (const auto& [name, resolution] : context.magnifications)
                    widest = std::max(widest, measure(QStringLiteral("%1: %2").arg(
                                                  name, FormatDecimal(resolution, 2))));
                w = scale(16) + widest + scale(24);
            } else {
                w = measure(MeasuredPaneSample(p.id)) + scale(24);
            }
            break;
        }
        widths.push_back(static_cast<int32_t>(w));
    }
    return widths;
}

// Looks at the pane id alone, so 152 gives the same command in every bar that has it. The result
// is empty for a pane without an action, and the order matters where there are two commands.
std::vector<uint32_t> PaneDoubleClickCommands(uint32_t paneId)
{
    switch (paneId) {
    case 140:
        return {140}; // the folder behind the live source
    case 149:
        return {31190}; // File Properties
    case 152:
        return {30780}; // Actual Size
    case 154:
        return {30903}; // Image Size
    case 158:
        return {30866}; // Resolution
    case 173:
        return {31055}; // Diagnose
    case 31259:
        return {31175}; // length-unit customisation
    case 31262:
        return {30881}; // Magnification
    case 31261:
        return {31050, 31052}; // the watermark's rotation, then its position, to zero
    default:
        return {};
    }
}

// States 2 and 4 share an icon. Any state outside 1 to 4 gives 0, the value the pane tables use by
// default.
int32_t StitchStateIcon(uint32_t state)
{
    switch (state) {
    case 1:
        return 176;
    case 2:
    case 4:
        return 178;
    case 3:
        return 177;
    default:
        return 0;
    }
}
