// The per-kind tables: display keys and automatic-name prefix indexes.
#include "measure/shapes/MeasureKind.h"

#include "platform/i18n/I18n.h"

#include <array>
#include <optional>

namespace {

// A row does not hold its kind: its position in the table is the kind's value.
struct KindRow {
    const char* displayKey; // null: no display name
    const char* secondKey;  // non-null: composed "%s (%s)"
    int32_t prefixIndex;
};

// Indexed directly by the kind's number, so rows must stay in the enum's order; the numbers in the
// comments are not checked by the compiler. Missing rows at the end would silently become null
// keys with prefix 0, while extra ones fail to compile. Kinds may share a prefix index: the three
// circle kinds 13, 14 and 15 have their own display keys but all use 9.
constexpr std::array<KindRow, kMeasureKindCount> kKinds = {{
    {nullptr, nullptr, 0},                // 0 NONE
    {nullptr, nullptr, 0},                // 1 selection
    {"ids_point", nullptr, 1},            // 2
    {"ids_angle3p", nullptr, 2},          // 3
    {"ids_angle4p", nullptr, 21},         // 4
    {"ids_line", nullptr, 3},             // 5
    {"ids_rect2p", nullptr, 4},           // 6
    {"ids_ellipse2p", nullptr, 5},        // 7
    {"ids_polygon", "ids_multicon", 6},   // 8
    {nullptr, nullptr, 0},                // 9 text
    {"ids_line2", nullptr, 7},            // 10
    {"ids_vertical4p", nullptr, 8},       // 11
    {"ids_arc", nullptr, 10},             // 12
    {"ids_circle1", nullptr, 9},          // 13
    {"ids_circle2", nullptr, 9},          // 14
    {"ids_circle3", nullptr, 9},          // 15
    {"ids_annulus2", nullptr, 11},        // 16
    {"ids_annulus3", nullptr, 11},        // 17
    {"ids_vertical3p", nullptr, 8},       // 18
    {"ids_vline", nullptr, 3},            // 19
    {"ids_hline", nullptr, 3},            // 20
    {"ids_twocircle3p", nullptr, 12},     // 21
    {"ids_twocircle2p", nullptr, 12},     // 22
    {"ids_line4", nullptr, 19},           // 23
    {"ids_curve", "ids_randomcon", 13},   // 24
    {"ids_curve", "ids_multicon", 22},    // 25
    {nullptr, nullptr, 0},                // 26 arrow
    {"ids_line3p", nullptr, 18},          // 27
    {"ids_vline3p", nullptr, 18},         // 28
    {"ids_hline3p", nullptr, 18},         // 29
    {"ids_linemulti", nullptr, 24},       // 30
    {"ids_ellipse5p", nullptr, 5},        // 31
    {"ids_ellipse3p", nullptr, 5},        // 32
    {"ids_rect3p", nullptr, 4},           // 33
    {"ids_polygon", "ids_randomcon", 23}, // 34
    {"ids_pdegree", nullptr, 14},         // 35
    {"ids_chollowness", nullptr, 15},     // 36
    {"ids_phollowness", nullptr, 16},     // 37
    {"ids_fratio", nullptr, 17},          // 38
    {"ids_parallelany", nullptr, 20},     // 39 PARALLELANY
    {"ids_line3", nullptr, 25},           // 40
    {"ids_verticalany", nullptr, 26},     // 41 VERTICALANY
    {nullptr, nullptr, 0},                // 42 MEAOBJ
    {nullptr, nullptr, 0},                // 43 scale bar
}};

// Must pass before the kind is used as an index: a value of -1 cast to size_t would become a huge
// position.
bool InTable(MeasureKind kind)
{
    return ToInt(kind) >= 0 && ToInt(kind) < kMeasureKindCount;
}

} // namespace

QString GetKindDisplayName(MeasureKind kind)
{
    if (!InTable(kind))
        return {};
    const KindRow& row = kKinds[size_t(ToInt(kind))];
    if (!row.displayKey)
        return {};
    // Plain names are looked up on each call, unlike the composed ones below.
    if (!row.secondKey)
        return i18n_string(QString::fromLatin1(row.displayKey));
    // The composed names are built once and kept for the run.
    static std::array<std::optional<QString>, kMeasureKindCount> composed;
    // A reference into the static array, so the text filled in below is still there on the next
    // call.
    std::optional<QString>& text = composed[size_t(ToInt(kind))];
    // Kind 24 joins the texts of ids_curve and ids_randomcon. Passing both to one arg call fills
    // the places together, so a "%2" inside the first text is not taken for a place.
    if (!text)
        text = QStringLiteral("%1 (%2)").arg(i18n_string(QString::fromLatin1(row.displayKey)),
                                             i18n_string(QString::fromLatin1(row.secondKey)));
    return *text;
}

// Kind 4 gives 21, while 44 is outside the table and gives 0, the same as a kind without a prefix.
int32_t KindNamePrefixIndex(MeasureKind kind)
{
    return InTable(kind) ? kKinds[size_t(ToInt(kind))].prefixIndex : 0;
}
