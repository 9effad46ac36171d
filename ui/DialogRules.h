// The rules of the small shared dialogs (resolution, DPI, wait, compare, export options, name),
// kept apart from their widgets so they are tested without a window.
#pragma once

#include "platform/i18n/NumberText.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// --- Resolution dialog ---------------------------------------------------------------------

// One row of the length-unit table as the resolution dialog needs it (index 0 is pixels).
struct ResUnit {
    QString name;
    QString abbreviation;
    double unitsPerMetre = 0;
    bool inUse = false;
};

// The unit combo's items: "name (abbreviation)" of each unit from index 1 upward, stopping at
// the first unit not in use and after index 23. Item k stands for unit k + 1.
QStringList ResUnitItems(const std::vector<ResUnit>& units);
// The stored item (Settings\ResDlgCombo) clamped to the items; -1 when there are none.
int ResInitialUnitItem(int32_t stored, int itemCount);

enum class ResInput { Ok, NotANumber, OutOfRange };
struct ResParse {
    ResInput result = ResInput::NotANumber;
    double resolution = 0; // pixels per metre, valid with Ok
};
// The custom value (pixels per unit) typed by the user, converted to pixels per metre: the
// trimmed text must be one complete finite number as ParseDecimal reads it (the separator, or a
// point that cannot be misread). A result at or below the smallest normal double (zero and
// negative values) is stored as 0; one beyond the single-precision range is refused.
ResParse ParseCustomResolution(const QString& text, double unitsPerMetre,
                               QChar decimalSeparator = DecimalSeparator());
// The edit's text for a resolution: pixels per unit with the measurement precision.
QString FormatPixelsPerUnit(double resolution, double unitsPerMetre, int precision,
                            QChar decimalSeparator = DecimalSeparator());
// A new resolution is applied only when it differs from the former one by at least 2^-52.
bool ResolutionChanged(double before, double after);

// --- DPI dialog ------------------------------------------------------------------------------

// The DPI edit read as an unsigned number (leading blanks allowed, nothing after the digits);
// empty when it is not one or does not fit the DPI's 32-bit signed range.
std::optional<int32_t> ParseDpiText(const QString& text);

// --- Wait dialog -----------------------------------------------------------------------------

// Static 1141 at the start: the wait in whole seconds.
QString WaitInitialText(uint32_t waitMs);
// Static 1141 at a tick: "elapsed/total" in whole seconds.
QString WaitTickText(uint32_t waitMs, uint32_t elapsedMs);
// The dialog ends at the first tick after the wait has passed.
bool WaitEnds(uint32_t waitMs, uint32_t elapsedMs);

// --- Compare dialog --------------------------------------------------------------------------

// OK is enabled for 1 or 3 checked entries (a comparison of 2 or 4 images).
bool CompareOkEnabled(int checkedCount);
// The list's height for the number of entries: more than 12 make it taller, at most 13/10.
int CompareListHeight(int entries, int height);
// One image window as the Compare command sees it.
struct CompareView {
    int id = 0;
    bool holdsImage = false; // a still image, or a live or playback frame
    bool live = false;       // a live or playback view
    int width = 0;
    int height = 0;
};
// The Compare command's candidates for the current view (ids in list order): the live
// window's view first, when there is one and the compare window has no live pane and the
// current size equals the live image size; then every other image view of the same size.
std::vector<int> CompareCandidateIds(const CompareView& current, const CompareView* liveView,
                                     bool compareHasLivePane, int liveWidth, int liveHeight,
                                     const std::vector<CompareView>& imageViews);
// The command is disabled for a live view while the compare window has a live pane; otherwise
// it is enabled exactly when there is a candidate.
bool CompareCommandEnabled(const CompareView& current, bool compareHasLivePane, size_t candidates);

// "ids_cmptip" used as a format with the current image's file name.
QString CompareTipText(const QString& format, const QString& fileName);

// --- Export option dialogs -------------------------------------------------------------------

inline constexpr int32_t ExportZoomMin = 25;
inline constexpr int32_t ExportZoomMax = 400;
int32_t ClampExportZoom(int32_t zoom);
int32_t ClampExportWeight(int32_t weight); // 0 normal, 1 bold, 2 heavy
int32_t EffectiveFontSize(int32_t zoom, int32_t baseSize);
int32_t ExportOptionsBaseSize(int32_t argument);     // argument x 16 / 1024
int32_t ManualCountExportBaseSize(int32_t argument); // argument x 100 / 1024

// --- Name dialog -----------------------------------------------------------------------------

// OK of a name dialog that requires a name is enabled exactly when the trimmed name is not empty.
bool NameOkEnabled(bool requireName, const QString& text);

// --- File names ------------------------------------------------------------------------------

// The nine characters a file name typed by the user may not hold: < > : " / \ | ? *
bool HasIllegalFileNameChar(const QString& name);

// "%s" of a localised format replaced by the text (the first one only).
QString FormatWithString(const QString& format, const QString& text);
