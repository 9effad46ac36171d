// The rows of the default-properties page: for every style group the label items, pens, fills,
// switches and name prefix that new shapes of that kind take, how each row reads and stores its
// field, and the page's built-in values. Widget-free, so the page stays a thin layer.
#pragma once

#include "measure/props/MeasureStyleDefaults.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

enum class StyleRowKind {
    LabelItems, // several label items (a 64-bit set)
    LabelPos,   // "ids_default" / "ids_sheet7"
    Int,        // clamped to [min, max]
    Switch,     // 0 or 1
    Color,      // COLORREF with an automatic colour
    LineStyle,  // 0..4
    Arrow,      // 0..max, drawn from arrow set arrowSet
    Choice,     // option index clamped to [min, max]
    Font,       // the TEXT font record
    Prefix,     // the automatic-name prefix of prefixIndex
};

struct DefaultStyleRow {
    StyleRowKind kind = StyleRowKind::Int;
    QString caption;
    int32_t min = 0, max = 0;
    COLORREF automatic = 0;
    int32_t arrowSet = 0;
    QStringList options;          // Choice rows
    ShapeGeometryType geometry{}; // LabelItems rows
    int32_t prefixIndex = 0;      // Prefix rows
    std::function<int64_t(const MeasureStyleDefaults&)> get;
    std::function<void(MeasureStyleDefaults&, int64_t)> set;
};

struct StyleRowGroup {
    QString caption;
    std::vector<DefaultStyleRow> rows;
};

// The 29 groups in page order, captions already translated.
std::vector<StyleRowGroup> BuildStyleRowGroups();

// The value a row shows for a stored value (choices clamped to their options; the inverted
// scale-bar switch is inverted by its accessor).
int64_t StyleRowShownValue(const DefaultStyleRow& row, int64_t stored);
// The value a row stores for what the grid holds: integers, arrows, choices, line styles clamped;
// label items masked to what the geometry offers; switches 0 or 1.
int64_t StyleRowStoredValue(const DefaultStyleRow& row, int64_t shown);

// One value per row of the page, in group and row order (font and prefix rows use their own
// fields).
struct StyleRowValue {
    int64_t number = 0;
    LOGFONTW font;
    QString text;
};
using StyleRowValues = std::vector<std::vector<StyleRowValue>>;

// What the page shows when it opens: the stored values and prefixes.
StyleRowValues ReadStyleRowValues(const std::vector<StyleRowGroup>& groups,
                                  const MeasureStyleDefaults& d = MeasureDefaults);
// What Defaults fills in: the settings store's own built-in values and prefixes, so the page
// and a fresh start agree.
StyleRowValues BuiltinStyleRowValues(const std::vector<StyleRowGroup>& groups);

// Result of storing the page.
struct StyleApplyResult {
    bool ok = true;          // false: a prefix was empty or too long; nothing was stored
    QString errorKey;        // "ids_errnullname" or "ids_nametolong"
    int32_t errorGroup = -1; // the group whose prefix was refused
    bool prefixChanged = false;
};
// Checks every prefix first (trimmed, 1..8 characters): one bad prefix stores nothing at all.
// Otherwise stores every row into d and every prefix through setPrefix (index, text; true when
// it changed).
StyleApplyResult ApplyStyleRowValues(const std::vector<StyleRowGroup>& groups,
                                     const StyleRowValues& values, MeasureStyleDefaults& d,
                                     const std::function<bool(int32_t, const QString&)>& setPrefix);
