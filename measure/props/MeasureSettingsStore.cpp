// The value list of the measurement settings, read and written in one order.
#include "measure/props/MeasureSettingsStore.h"

#include "measure/props/LabelFont.h"
#include "measure/shapes/LabelFlags.h"
#include "platform/win/ScreenDpi.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// How a value is read back (the rule) and where it lives.
enum class Rule {
    Color,        // any value; default given
    PenStyle,     // 0..4, else the default
    PenWidth,     // 0..8, else 0
    Any,          // any value
    BrushColor,   // any value; style and hatch reset
    LabelMix,     // QWORD and the label-set rule
    LabelPos,     // low byte, 0 or 1, else 0
    Clamp,        // signed, clamped to lo..hi
    LowByteClamp, // negative gives lo; else the low byte clamped to lo..hi
    KeepOr100,    // lo..hi kept, anything else 100
    ReplaceAbove, // signed: lo..hi kept; above hi or below lo gives the default
    TextHeight,   // |h| below 4 gives -4, above 144 gives -144
    TextWeight,   // 400 or 700, else 400
    FaceName,     // REG_SZ of 1..31 characters, else the default face
    WriteOnly,    // written at exit, never read
};

// One registry value: its name, its rule and where it lives in the record. The field is untyped,
// and the rule together with byteField decides the cast, so they must fit the member's real type.
// The pointers lead into the record passed to GroupValues, and a list must not outlive that
// record.
struct ValueSpec {
    QString name;
    Rule rule;
    void* field = nullptr; // uint32_t (or int32_t) for DWORDs, uint64_t for LabelMix,
                           // uint8_t for LabelPos and the byte arrow, LOGBRUSH for BrushColor
    int64_t def = 0;
    // The limits are read only by Clamp, LowByteClamp, KeepOr100 and ReplaceAbove; the other rules
    // have their ranges built in.
    int64_t lo = 0;
    int64_t hi = 0;
    // Used by LabelMix alone, to select which label items the group may keep.
    ShapeGeometryType mask = ShapeGeometryType::None;
    // Makes the general rules access one byte instead of four. Without it, a byte member such as
    // lfItalic would be written together with its neighbours.
    bool byteField = false;
};

// Also used for int32_t members; the language allows access through the unsigned type of the same
// size, and negative values keep their bits.
uint32_t& U32(void* p)
{
    return *static_cast<uint32_t*>(p);
}

// Every group value in the order it is saved (and read).
std::vector<ValueSpec> GroupValues(MeasureStyleDefaults& d)
{
    using S = StyleGroupId;
    // Loading and saving both walk this list, so one entry added here is enough for a value to be
    // read and written under the same name. The helpers below append to it, and their calls set
    // the order.
    std::vector<ValueSpec> v;
    // Puts an underscore between group name and suffix. These are the names in the registry, so a
    // changed suffix would lose the user's saved value.
    auto name = [](S g, const char* suffix) {
        return QString::fromLatin1(StyleGroupName(g)) + QLatin1Char('_') + QLatin1String(suffix);
    };
    auto color = [&](S g, COLORREF def) {
        v.push_back({name(g, "logpen.lopnColor"), Rule::Color, &d.group(g).logpen.lopnColor, def});
    };
    auto style = [&](S g) {
        v.push_back({name(g, "logpen.lopnStyle"), Rule::PenStyle, &d.group(g).logpen.lopnStyle, 0});
    };
    // Takes no default, because a missing or invalid width always reads as 0.
    auto width = [&](S g) {
        v.push_back(
            {name(g, "logpen.lopnWidth.x"), Rule::PenWidth, &d.group(g).logpen.lopnWidth.x});
    };
    auto pen3 = [&](S g, COLORREF def) {
        color(g, def);
        style(g);
        width(g);
    };
    // The same three values as pen3 in another order. Each value is read by its name and
    // independently of the others, so the order does not affect what is loaded.
    auto pen3b = [&](S g, COLORREF def) {
        style(g);
        width(g);
        color(g, def);
    };
    // For values that are taken over as they are: a saved DWORD replaces the member without any
    // range check, and def applies only when the value is missing.
    auto any = [&](const QString& n, uint32_t* f, uint32_t def) {
        v.push_back({n, Rule::Any, f, def});
    };
    // The default of 0 is not used: a missing set falls back on the one already in the record.
    auto mix = [&](S g) {
        v.push_back({name(g, "labelMix"), Rule::LabelMix, &d.group(g).labelMix, 0, 0, 0,
                     StyleGroupMaskType(g)});
    };
    auto pos = [&](S g) {
        v.push_back({name(g, "labelpos"), Rule::LabelPos, &d.group(g).labelpos});
    };
    // The field is the whole LOGBRUSH, not just its colour, because reading also resets style and
    // hatch.
    auto brush = [&](S g) {
        any(name(g, "bBrush"), &d.group(g).bBrush, 0);
        v.push_back(
            {name(g, "logbrush.lbColor"), Rule::BrushColor, &d.group(g).logbrush, 0xC0C0C0});
    };
    // The auxiliary pen is stored under its group's name; the x in the suffixes keeps it apart
    // from the main pen. When nothing is saved, it is switched on with style 2 and the given
    // colour.
    auto auxPen = [&](S g, AuxiliaryPen& a, COLORREF def) {
        any(name(g, "blogpenx"), &a.blogpenx, 1);
        v.push_back({name(g, "logpenx.lopnColor"), Rule::Color, &a.logpenx.lopnColor, def});
        v.push_back({name(g, "logpenx.lopnStyle"), Rule::PenStyle, &a.logpenx.lopnStyle, 2});
        v.push_back({name(g, "logpenx.lopnWidth.x"), Rule::PenWidth, &a.logpenx.lopnWidth.x});
    };
    // Leaves the default at 0, which suits ranges that start at 0; another default has to be set
    // on the entry afterwards.
    auto clamp = [&](const QString& n, uint32_t* f, int64_t lo, int64_t hi) {
        v.push_back({n, Rule::Clamp, f, 0, lo, hi});
    };

    v.push_back({name(S::POINT, "logpen.lopnColor"), Rule::Color,
                 &d.group(S::POINT).logpen.lopnColor, 0xFF3E00});
    any(name(S::POINT, "len"), &d.pointLen, 8);
    mix(S::POINT);

    pen3(S::ANGLE, 0x00FFFF);
    mix(S::ANGLE);
    any(name(S::ANGLE, "Marker"), &d.angleMarker, 0);

    pen3(S::ANGLE4P, 0x00FFFF);
    mix(S::ANGLE4P);
    v.push_back({name(S::ANGLE4P, "arrow"), Rule::LowByteClamp, &d.angle4pArrow, 0, 0, 2,
                 ShapeGeometryType::None, true});
    any(name(S::ANGLE4P, "Marker"), &d.angle4pMarker, 0);

    pen3(S::ARC, 0x00FFD2);
    mix(S::ARC);

    pen3(S::ANNULUS, 0x00C0C0);
    brush(S::ANNULUS);
    mix(S::ANNULUS);

    pen3(S::TWOCIRCLE, 0x00C026);
    brush(S::TWOCIRCLE);
    mix(S::TWOCIRCLE);

    // These groups store the same values, a pen and a label set, and differ only in the default
    // colour.
    for (auto [g, c] :
         {std::pair{S::PROFILEDEGREE, 0x605078u}, std::pair{S::FLATNESSRATIO, 0x60C060u},
          std::pair{S::CIRCLEHOLLOWNESS, 0x6078FFu}, std::pair{S::POLYHOLLOWNESS, 0x5050C0u}}) {
        pen3(g, c);
        mix(g);
    }

    auxPen(S::PARALLEL, d.parallelAux, 0xC000FF);
    pen3(S::PARALLEL, 0xC000FF);
    mix(S::PARALLEL);
    auxPen(S::PARALLEL4, d.parallel4Aux, 0x800080);
    pen3(S::PARALLEL4, 0x800080);
    mix(S::PARALLEL4);
    pen3(S::PARALLEL3, 0x8000FF);
    mix(S::PARALLEL3);
    any(name(S::PARALLELANY, "cumulative"), &d.parallelAnyCumulative, 0);
    auxPen(S::PARALLELANY, d.parallelAnyAux, 0x800080);
    pen3(S::PARALLELANY, 0x800080);
    mix(S::PARALLELANY);
    auxPen(S::VERTICAL, d.verticalAux, 0x008000);
    pen3(S::VERTICAL, 0x008000);
    mix(S::VERTICAL);
    auxPen(S::VERTICALANY, d.verticalAnyAux, 0x008000);
    pen3(S::VERTICALANY, 0x008000);
    mix(S::VERTICALANY);

    pen3b(S::RECTANGLE, 0x805000);
    brush(S::RECTANGLE);
    mix(S::RECTANGLE);
    pen3b(S::ELLIPSE, 0x0042FF);
    brush(S::ELLIPSE);
    mix(S::ELLIPSE);
    pen3b(S::CIRCLE, 0x00C0C0);
    brush(S::CIRCLE);
    mix(S::CIRCLE);
    // The centre flag has a value of its own, so the diameter flag survives a restart.
    any(name(S::CIRCLE, "bDiameter"), &d.circleDiameter, 1);
    any(name(S::CIRCLE, "bCenter"), &d.circleCenter, 0);
    pos(S::CIRCLE);

    pen3b(S::LINE, 0x0000FF);
    clamp(name(S::LINE, "arrow1"), &d.lineArrow1, 0, 5);
    clamp(name(S::LINE, "arrow2"), &d.lineArrow2, 0, 5);
    mix(S::LINE);
    pos(S::LINE);
    any(name(S::LINE, "midpoint"), &d.lineMidpoint, 0);
    any(name(S::LINE, "auxiliary"), &d.lineAuxiliary, 0);

    pen3b(S::LINE3P, 0x0000FF);
    clamp(name(S::LINE3P, "arrow"), &d.line3pArrow, 0, 2);
    mix(S::LINE3P);

    // No style is stored for this group, in line with its rows on the default-properties page.
    width(S::ARROW);
    color(S::ARROW, 0x0000FF);
    clamp(name(S::ARROW, "arrow"), &d.arrowArrow, 0, 1);

    pen3b(S::POLY, 0x508000);
    brush(S::POLY);
    mix(S::POLY);
    any(name(S::POLY, "bConnectionPoint"), &d.polyConnectionPoint, 0);
    pen3b(S::POLY2, 0x508000);
    mix(S::POLY2);
    pen3b(S::CURVE1, 0x508000);
    mix(S::CURVE1);
    any(name(S::CURVE1, "bConnectionPoint"), &d.curve1ConnectionPoint, 1);
    pen3b(S::CURVE2, 0x508000);
    mix(S::CURVE2);
    pos(S::CURVE2);
    any(name(S::CURVE2, "bConnectionPoint"), &d.curve2ConnectionPoint, 1);
    pen3b(S::LINEMULTI, 0x508000);
    mix(S::LINEMULTI);
    pos(S::LINEMULTI);

    StyleGroup& sb = d.group(S::SCALEBAR);
    // The field is named only to complete the entry: reading skips it, and writing stores 0
    // whatever the member holds.
    v.push_back({name(S::SCALEBAR, "logpen.lopnStyle"), Rule::WriteOnly, &sb.logpen.lopnStyle});
    // Out-of-range values are replaced, not clamped: 30 is kept, while 500 gives 100 and not 400.
    v.push_back({name(S::SCALEBAR, "logpen.lopnWidth.x.Percent"), Rule::KeepOr100,
                 &sb.logpen.lopnWidth.x, 100, 25, 400});
    color(S::SCALEBAR, 0x0000FF);
    clamp(name(S::SCALEBAR, "fontsizePercent"), &d.scalebarFontsizePercent, 25, 400);
    // Changes the entry appended by the line before, so the two must stay together. A missing
    // value is not clamped, so without this it would read as 0 percent, below the lower limit of
    // 25.
    v.back().def = 100;
    any(name(S::SCALEBAR, "color"), &d.scalebarColor, 0x0000FF);
    any(name(S::SCALEBAR, "bkcolor"), &d.scalebarBkcolor, 0xFFFFFF);
    any(name(S::SCALEBAR, "bkmode"), &d.scalebarBkmode, 1);
    // Registry names ignore case; this one has always been written in lower case.
    any(QStringLiteral("scalebar_nohstyle"), &d.scalebarNohstyle, 0);
    clamp(name(S::SCALEBAR, "fnWeight"), &d.scalebarFnWeight, 0, 2);
    // The member is signed, while the helper takes a pointer to uint32_t. Both have the same size,
    // and the range 0..3 reads alike in either type.
    clamp(name(S::SCALEBAR, "rotate"), reinterpret_cast<uint32_t*>(&d.scalebarRotate), 0, 3);

    any(name(S::TEXT, "bPen"), &d.textPen, 0);
    style(S::TEXT);
    width(S::TEXT);
    color(S::TEXT, 0x800000);
    brush(S::TEXT);
    // Has no default: when the value is missing, the height already in the record stays.
    v.push_back({name(S::TEXT, "logfont.lfHeight"), Rule::TextHeight, &d.textFont.lfHeight});
    v.push_back({name(S::TEXT, "logfont.lfWeight"), Rule::TextWeight, &d.textFont.lfWeight});
    v.push_back({name(S::TEXT, "logfont.lfItalic"), Rule::Any, &d.textFont.lfItalic, 0, 0, 0,
                 ShapeGeometryType::None, true});
    // The field points to the whole font record, and the rule picks the face name out of it.
    v.push_back({name(S::TEXT, "logfont.lfFaceName"), Rule::FaceName, &d.textFont});
    any(name(S::TEXT, "color"), &d.textColor, 0x0000FF);
    // A value outside 0..2 gives the default 1 instead of the nearest limit, so 5 becomes 1, not
    // 2.
    v.push_back({name(S::TEXT, "format"), Rule::ReplaceAbove, &d.textFormat, 1, 0, 2});
    return v;
}

// Reads one value by its rule and stores a usable result even when the registry value is missing
// or out of range. The record d is needed only for the default face name; every other target comes
// from the entry.
void ReadValue(const RegistryKey& key, const ValueSpec& s, MeasureStyleDefaults& d)
{
    const std::optional<uint32_t> dw = key.queryDword(s.name);
    // The signed view of the DWORD: 0xFFFFFFFF is tested as -1. The 0 for a missing value is only
    // a filler, and the rules below check dw before they rely on sv.
    const int32_t sv = dw ? int32_t(*dw) : 0;
    switch (s.rule) {
    case Rule::Color:
    case Rule::Any:
        if (s.byteField)
            *static_cast<uint8_t*>(s.field) = dw ? uint8_t(*dw & 0xFF) : uint8_t(s.def);
        else
            U32(s.field) = dw ? *dw : uint32_t(s.def);
        break;
    case Rule::PenStyle:
        U32(s.field) = ReadRegPenStyle(key, s.name, uint32_t(s.def));
        break;
    case Rule::PenWidth:
        U32(s.field) = uint32_t(ReadRegPenWidth(key, s.name));
        break;
    case Rule::BrushColor: {
        auto* b = static_cast<LOGBRUSH*>(s.field);
        // Only the colour is stored; style and hatch are set to 0 on each load, whether or not a
        // colour was found.
        b->lbColor = dw ? *dw : uint32_t(s.def);
        b->lbStyle = 0;
        b->lbHatch = 0;
        break;
    }
    case Rule::LabelMix: {
        // The member's present value is handed in as the fallback, so the defaults have to be in
        // the record before the settings are read.
        auto* m = static_cast<uint64_t*>(s.field);
        *m = ReadRegLabelMix(key, s.name, *m, s.mask);
        break;
    }
    case Rule::LabelPos:
        *static_cast<uint8_t*>(s.field) = ReadRegLabelPos(key, s.name);
        break;
    case Rule::Clamp:
        // For the range 0..5, a saved 9 gives 5 and -1 gives 0. The default bypasses the clamp.
        U32(s.field) = uint32_t(dw ? std::clamp<int64_t>(sv, s.lo, s.hi) : s.def);
        break;
    // For the range 0..2, a saved 5 gives 2, and 0x101 gives 1 because only its low byte counts.
    case Rule::LowByteClamp: {
        // A negative value counts as the low end, not as its low byte.
        const int64_t v = !dw ? s.def : sv < 0 ? s.lo : std::clamp<int64_t>(*dw & 0xFF, s.lo, s.hi);
        *static_cast<uint8_t*>(s.field) = uint8_t(v);
        break;
    }
    case Rule::KeepOr100:
        U32(s.field) = uint32_t(dw && sv >= s.lo && sv <= s.hi ? sv : 100);
        break;
    case Rule::ReplaceAbove:
        U32(s.field) = uint32_t(dw && sv >= s.lo && sv <= s.hi ? sv : s.def);
        break;
    case Rule::TextHeight:
        // Within the limits the sign is kept, so 20 stays 20 and -30 stays -30. Outside them the
        // result is negative: 3 gives -4, and 200 gives -144.
        if (dw) {
            const int32_t a = sv < 0 ? -sv : sv;
            U32(s.field) = uint32_t(a < 4 ? -4 : a > 144 ? -144 : sv);
        }
        break;
    case Rule::TextWeight:
        U32(s.field) = uint32_t(dw && (sv == 400 || sv == 700) ? sv : 400);
        break;
    case Rule::FaceName: {
        auto* lf = static_cast<LOGFONTW*>(s.field);
        const std::optional<QString> face = key.queryString(s.name);
        // A saved name of 32 or more characters is refused as a whole, because it would not fit
        // with its terminator; a shortened name could name no font at all. The default face takes
        // its place.
        const QString use =
            face && !face->isEmpty() && face->size() <= 31 ? *face : d.defaultFaceName;
        // Clears the whole array first, so that a shorter name leaves no rest of the previous one
        // behind and the text ends in a zero.
        std::fill(std::begin(lf->lfFaceName), std::end(lf->lfFaceName), u'\0');
        for (qsizetype i = 0; i < use.size() && i < 31; ++i)
            lf->lfFaceName[i] = use.at(i).unicode();
        break;
    }
    case Rule::WriteOnly:
        break;
    }
}

// Writes the member as it stands, without range checks; those are applied when the value is read.
// The cases differ only in the member's type, which has to be the one ReadValue uses for the same
// rule.
void WriteValue(const RegistryKey& key, const ValueSpec& s)
{
    switch (s.rule) {
    case Rule::LabelMix:
        key.setQword(s.name, *static_cast<const uint64_t*>(s.field));
        break;
    case Rule::LabelPos:
        key.setDword(s.name, *static_cast<const uint8_t*>(s.field));
        break;
    case Rule::LowByteClamp:
        key.setDword(s.name, *static_cast<const uint8_t*>(s.field));
        break;
    case Rule::BrushColor:
        key.setDword(s.name, static_cast<const LOGBRUSH*>(s.field)->lbColor);
        break;
    case Rule::FaceName: {
        const auto* lf = static_cast<const LOGFONTW*>(s.field);
        key.setString(s.name, QString::fromUtf16(lf->lfFaceName));
        break;
    }
    case Rule::WriteOnly:
        key.setDword(s.name, 0);
        break;
    default:
        // Serves all rules with a plain DWORD member. A negative text height is stored by its
        // bits: -12 becomes 0xFFFFFFF4, and ReadValue turns it back through int32_t.
        if (s.byteField)
            key.setDword(s.name, *static_cast<const uint8_t*>(s.field));
        else
            key.setDword(s.name, *static_cast<const uint32_t*>(s.field));
        break;
    }
}

} // namespace

// Both names go into one arg call, so a percent sign followed by a digit in the company name is
// not taken for a placeholder.
QString MeasureModuleKeyPath(const QString& company, const QString& product)
{
    return QStringLiteral("SOFTWARE\\%1\\%2\\layerdll").arg(company, product);
}

// The one key shared by the module. It is empty until InitMeasureModule assigns it through this
// reference and again after ExitMeasureModule, so callers must test it before use.
std::optional<RegistryKey>& MeasureModuleKey()
{
    static std::optional<RegistryKey> key;
    return key;
}

// Falls back on def only when the value is missing; a stored value is returned unchecked.
uint32_t ReadRegDword(const RegistryKey& key, const QString& name, uint32_t def)
{
    return key.queryDword(name).value_or(def);
}

// The result is always 0 or 1, as the default is reduced in the same way as a stored value: both 5
// and a default of 5 give 1.
uint8_t ReadRegBool(const RegistryKey& key, const QString& name, uint8_t def)
{
    const std::optional<uint32_t> v = key.queryDword(name);
    return v ? (*v != 0 ? 1 : 0) : (def != 0 ? 1 : 0);
}

// Keeps the low byte and drops the rest, so 0x1FF gives 0xFF.
uint8_t ReadRegByte(const RegistryKey& key, const QString& name, uint8_t def)
{
    const std::optional<uint32_t> v = key.queryDword(name);
    return v ? uint8_t(*v & 0xFF) : def;
}

// The comparison is unsigned, so a stored negative number is very large and gives the default as
// well.
uint32_t ReadRegPenStyle(const RegistryKey& key, const QString& name, uint32_t def)
{
    const std::optional<uint32_t> v = key.queryDword(name);
    return v && *v <= 4 ? *v : def;
}

// A width above 8 gives 0, not 8.
int32_t ReadRegPenWidth(const RegistryKey& key, const QString& name)
{
    const std::optional<uint32_t> v = key.queryDword(name);
    return v && *v <= 8 ? int32_t(*v) : 0;
}

// The low byte is taken first and tested afterwards: 0x101 gives 1, while 2 gives 0.
uint8_t ReadRegLabelPos(const RegistryKey& key, const QString& name)
{
    const std::optional<uint32_t> v = key.queryDword(name);
    const uint8_t b = v ? uint8_t(*v & 0xFF) : 0;
    return b <= 1 ? b : 0;
}

uint64_t ApplyLabelSetRule(uint64_t set, ShapeGeometryType maskType)
{
    using G = ShapeGeometryType;
    if ((maskType == G::CurveThroughPoints || maskType == G::MultiLine) && set == 2)
        return uint64_t(1) << 14;
    // A set of exactly 4, bit 2 alone, becomes bit 21 and is returned without passing the mask.
    if ((maskType == G::ParallelAny || maskType == G::PerpendicularAny) && set == 4)
        return uint64_t(1) << 21;
    if (set == 0)
        return 0;
    return set & LabelFieldMask(maskType);
}

// The rule is applied to the fallback too, so the current set may change even when nothing is
// stored.
uint64_t ReadRegLabelMix(const RegistryKey& key, const QString& name, uint64_t current,
                         ShapeGeometryType maskType)
{
    return ApplyLabelSetRule(key.queryQword(name).value_or(current), maskType);
}

// Fills the record in place. The record must already hold sensible values, because the flags and
// label sets use them as their defaults. Values missing from the registry otherwise get the
// defaults written here and in GroupValues.
void LoadMeasureSettings(const RegistryKey& key, MeasureStyleDefaults& d)
{
    // The member serves as its own default, so a missing value leaves it on or off as it was,
    // reduced to 0 or 1.
    auto flag = [&](const char* n, uint8_t& f) { f = ReadRegBool(key, QLatin1String(n), f); };
    flag("HideMoving", d.HideMoving);
    flag("ShowSubobj", d.ShowSubobj);
    flag("StaCount", d.StaCount);
    flag("StaMean", d.StaMean);
    flag("StaPopulation", d.StaPopulation);
    flag("StaMax", d.StaMax);
    flag("StaMin", d.StaMin);
    flag("StaSample", d.StaSample);
    for (const ValueSpec& s : GroupValues(d))
        ReadValue(key, s, d);

    const std::optional<uint32_t> decimal = key.queryDword(QStringLiteral("Decimal"));
    // A missing value gives 2; a stored 9 gives 6, and a negative one gives 0.
    d.Decimal = decimal ? std::clamp(int32_t(*decimal), 0, 6) : 2;
    flag("DrawSize_Unit", d.DrawSize_Unit);
    flag("DrawSize_Space", d.DrawSize_Space);
    flag("ShowAllAngle", d.ShowAllAngle);
    InitScreenDpi();
    const LOGFONTW menu = MenuFontLogFont();
    // Turns the menu font's height from pixels into points. A height may be negative, hence abs:
    // -12 at 96 dpi gives 9 points.
    const int32_t menuPoints = std::abs(MulDiv(menu.lfHeight, 72, ScreenDpi.verticalDpi));
    const std::optional<uint32_t> size = key.queryDword(QStringLiteral("Label_FontSize"));
    // Without a saved size, the label font is a quarter larger than the menu font: 9 points give
    // 11.25, rounded to 11. The clamp covers the saved and the derived size alike.
    d.Label_FontSize = std::clamp(size ? int32_t(*size) : MulDiv(menuPoints, 125, 100), 4, 144);
    // Has to follow the size just set, because both label fonts are built from it.
    RecreateLabelFont(d);
    d.Label_Color = ReadRegDword(key, QStringLiteral("Label_Color"), 0x0000FF);
    flag("Auto_Name", d.Auto_Name);
    const std::optional<uint32_t> cursor = key.queryDword(QStringLiteral("Cursor"));
    d.Cursor = cursor ? std::clamp(int32_t(*cursor), 0, 3) : 0;
}

// Writes the group values and the general settings in one go; a null key makes it do nothing.
// HideMoving, ShowSubobj and the Sta flags, which LoadMeasureSettings reads, are not among the
// values written here.
void SaveMeasureSettings(const RegistryKey* key, const MeasureStyleDefaults& d)
{
    if (!key)
        return;
    // The value list names fields of a record it may write through; saving only reads them.
    MeasureStyleDefaults& fields = const_cast<MeasureStyleDefaults&>(d);
    // WriteValue takes each field as const, so the record behind the const_cast is not changed.
    for (const ValueSpec& s : GroupValues(fields))
        WriteValue(*key, s);
    key->setDword(QStringLiteral("Decimal"), uint32_t(d.Decimal));
    key->setDword(QStringLiteral("ShowAllAngle"), d.ShowAllAngle ? 1 : 0);
    key->setDword(QStringLiteral("DrawSize_Unit"), d.DrawSize_Unit ? 1 : 0);
    key->setDword(QStringLiteral("DrawSize_Space"), d.DrawSize_Space ? 1 : 0);
    key->setDword(QStringLiteral("Label_FontSize"), uint32_t(d.Label_FontSize));
    key->setDword(QStringLiteral("Label_Color"), d.Label_Color);
    key->setDword(QStringLiteral("Auto_Name"), d.Auto_Name ? 1 : 0);
    key->setDword(QStringLiteral("Cursor"), uint32_t(d.Cursor));
}

// Stores a single switch at once, without the rest of the settings. The name must be the one the
// loader asks for; ReadRegBool reads the 1 or 0 back.
void WriteMeasureSwitch(const RegistryKey* key, const QString& name, bool on)
{
    if (key)
        key->setDword(name, on ? 1 : 0);
}
