// The default-properties page's rows: one table of groups, read, reset and stored generically.
#include "measure/props/DefaultStyleRows.h"

#include "measure/props/NamePrefixes.h"
#include "measure/shapes/LabelFlags.h"
#include "platform/i18n/I18n.h"

#include <algorithm>

namespace {

using S = StyleGroupId;
using D = MeasureStyleDefaults;

// Translates a localisation key at the moment of the call. A null key gives an empty caption,
// which the two percent rows of the scale bar rely on until BuildStyleRowGroups sets their
// captions.
QString T(const char* key)
{
    if (!key)
        return {};
    return i18n_string(QString::fromLatin1(key));
}

// Joins two translated texts as "first (second)". Both go into one arg call, which replaces in a
// single pass, so a "%2" inside the first translation would stay as it is.
QString Pair(const char* a, const char* b)
{
    return QStringLiteral("%1 (%2)").arg(T(a), T(b));
}

// The base of the editable rows: field is a callable that takes the record and returns a reference
// to the member, and both accessors are made from it. The row therefore holds no pointer into a
// record, and the same row works on the live defaults and on a local copy.
template <class Field> DefaultStyleRow Row(StyleRowKind kind, QString caption, Field field)
{
    DefaultStyleRow r;
    r.kind = kind;
    r.caption = std::move(caption);
    // The const_cast is needed because field takes a mutable record, as set needs one. This
    // accessor only reads through the reference, so a const record stays unchanged.
    r.get = [field](const D& d) { return int64_t(field(const_cast<D&>(d))); };
    // The value is cast to the member's own type, which may be as narrow as uint8_t, without a
    // range check. ApplyStyleRowValues passes it through StyleRowStoredValue first, and any other
    // caller has to do the same.
    r.set = [field](D& d, int64_t v) {
        auto& f = field(d);
        f = std::remove_reference_t<decltype(f)>(v);
    };
    return r;
}

// A whole-number row. The limits act when the value is stored, not when it is shown: with 0..8 an
// entered 12 is stored as 8, while a 12 already in the record is shown as 12.
DefaultStyleRow IntRow(const char* key, int32_t lo, int32_t hi, auto field)
{
    DefaultStyleRow r = Row(StyleRowKind::Int, T(key), field);
    r.min = lo;
    r.max = hi;
    return r;
}

// An on/off row; min keeps its initial 0. The member is a full integer, so any nonzero stored
// value is shown as 1, and 1 is what goes back.
DefaultStyleRow SwitchRow(const char* key, auto field)
{
    DefaultStyleRow r = Row(StyleRowKind::Switch, T(key), field);
    r.max = 1;
    return r;
}

// A colour row. The automatic colour is only carried along for the page; neither value conversion
// below looks at it, so it does not replace a stored colour.
DefaultStyleRow ColorRow(const char* key, COLORREF automatic, auto field)
{
    DefaultStyleRow r = Row(StyleRowKind::Color, T(key), field);
    r.automatic = automatic;
    return r;
}

// A pen style row. The limit of 4 has to agree with ReadRegPenStyle in the settings store, which
// gives up a larger value for its default at the next start.
DefaultStyleRow StyleRowOf(const char* key, auto field)
{
    DefaultStyleRow r = Row(StyleRowKind::LineStyle, T(key), field);
    r.max = 4;
    return r;
}

// An arrow row. It takes a finished caption instead of a key because the line group appends 1 or 2
// to the translated word. Both set and hi matter: set picks the family of drawings, hi the last
// index in it.
DefaultStyleRow ArrowRow(QString caption, int32_t set, int32_t hi, auto field)
{
    DefaultStyleRow r = Row(StyleRowKind::Arrow, std::move(caption), field);
    r.arrowSet = set;
    r.max = hi;
    return r;
}

// A row that stores the index of the chosen option. There must be at least one option: an empty
// list would make max -1, below min, and std::clamp needs the lower limit not to exceed the upper
// one.
DefaultStyleRow ChoiceRow(const char* key, QStringList options, auto field)
{
    DefaultStyleRow r = Row(StyleRowKind::Choice, T(key), field);
    r.options = std::move(options);
    // The count is read from r.options because the parameter has been moved from by now. Three
    // options give a max of 2.
    r.max = int32_t(r.options.size()) - 1;
    return r;
}

// Collects the rows of one style group through chained calls. The order of the calls is the order
// on the page and also the index order of StyleRowValues, so moving a call moves the row in both.
// A builder serves one group only, since done() moves the result out.
class GroupBuilder {
public:
    // The geometry number only matters to label(), which hands it to the label mask; the groups
    // built with -1 do not call label(). The automatic colour is shared by pen() and second().
    GroupBuilder(QString caption, S group, int geometry, COLORREF automatic)
        : m_group(group), m_geometry(ShapeGeometryType(geometry)), m_auto(automatic)
    {
        m_out.caption = std::move(caption);
    }
    // Adds the label-item set and, on request, the label position. The row carries the geometry
    // because StyleRowStoredValue uses it to drop items that the shape kind does not offer.
    GroupBuilder& label(bool withPosition = false)
    {
        // The accessors capture this local copy, not the builder. The builder is a temporary that
        // is gone long before the page calls them, so a captured this would dangle.
        const S g = m_group;
        DefaultStyleRow r = Row(StyleRowKind::LabelItems, T("ids_labeltype"),
                                [g](D& d) -> uint64_t& { return d.group(g).labelMix; });
        r.geometry = m_geometry;
        m_out.rows.push_back(r);
        if (withPosition) {
            DefaultStyleRow p = Row(StyleRowKind::LabelPos, T("ids_labelpos"),
                                    [g](D& d) -> uint8_t& { return d.group(g).labelpos; });
            // The option index is the stored byte itself: 0 for the first text, 1 for the second.
            // Reordering the texts would change the meaning of values already saved.
            p.options = {T("ids_default"), T("ids_sheet7")};
            p.max = 1;
            m_out.rows.push_back(p);
        }
        return *this;
    }
    // Adds width, colour and style of the group's own pen. Each accessor looks the group up again
    // in the record it is given, so nothing is tied to the record that was current at building
    // time.
    GroupBuilder& pen()
    {
        const S g = m_group;
        // The range 0..8 matches ReadRegPenWidth, which turns a larger saved width into 0.
        m_out.rows.push_back(IntRow("ids_linewidth", 0, 8, [g](D& d) -> int32_t& {
            return d.group(g).logpen.lopnWidth.x;
        }));
        m_out.rows.push_back(ColorRow("ids_linecolor", m_auto, [g](D& d) -> COLORREF& {
            return d.group(g).logpen.lopnColor;
        }));
        m_out.rows.push_back(StyleRowOf(
            "ids_linestyle", [g](D& d) -> uint32_t& { return d.group(g).logpen.lopnStyle; }));
        return *this;
    }
    // Adds the fill switch and the fill colour. The automatic colour is a fixed grey instead of
    // the group's line colour, equal to the default that the settings store gives for a missing
    // brush colour.
    GroupBuilder& fill()
    {
        const S g = m_group;
        m_out.rows.push_back(
            SwitchRow("ids_fill", [g](D& d) -> uint32_t& { return d.group(g).bBrush; }));
        m_out.rows.push_back(ColorRow("ids_fillcolor", 0xC0C0C0, [g](D& d) -> COLORREF& {
            return d.group(g).logbrush.lbColor;
        }));
        return *this;
    }
    // Adds the switch, width, colour and style of the auxiliary pen. That pen is a member of the
    // whole record, not of the style group, so it is named by a pointer to member, which can be
    // applied to whichever record the accessor receives.
    GroupBuilder& second(AuxiliaryPen D::*aux)
    {
        m_out.rows.push_back(
            SwitchRow("ids_mline", [aux](D& d) -> uint32_t& { return (d.*aux).blogpenx; }));
        m_out.rows.push_back(IntRow("ids_mlinewidth", 0, 8, [aux](D& d) -> int32_t& {
            return (d.*aux).logpenx.lopnWidth.x;
        }));
        m_out.rows.push_back(ColorRow("ids_mlinecolor", m_auto, [aux](D& d) -> COLORREF& {
            return (d.*aux).logpenx.lopnColor;
        }));
        m_out.rows.push_back(StyleRowOf(
            "ids_mlinestyle", [aux](D& d) -> uint32_t& { return (d.*aux).logpenx.lopnStyle; }));
        return *this;
    }
    GroupBuilder& add(DefaultStyleRow r)
    {
        m_out.rows.push_back(std::move(r));
        return *this;
    }
    // Adds the name-prefix row. Its get and set stay empty, since prefixes are kept outside the
    // style record; calling them would throw std::bad_function_call, so every loop over the rows
    // has to test the kind first.
    GroupBuilder& prefix(int32_t index)
    {
        DefaultStyleRow r;
        r.kind = StyleRowKind::Prefix;
        r.caption = T("ids_namepre");
        r.prefixIndex = index;
        m_out.rows.push_back(std::move(r));
        return *this;
    }
    StyleRowGroup done() { return std::move(m_out); }

private:
    S m_group;
    ShapeGeometryType m_geometry;
    // Used for the pen and the auxiliary pen; fill() has its own grey.
    COLORREF m_auto;
    StyleRowGroup m_out;
};

// Builds the built-in defaults in a fresh local record, in two steps: the initial record first,
// then InitMeasureDefaults on top. The stored settings are not loaded into it.
MeasureStyleDefaults StoreBuiltinDefaults()
{
    MeasureStyleDefaults d = MakeInitialMeasureDefaults();
    InitMeasureDefaults(d);
    return d;
}

} // namespace

// Builds the whole page table. Captions are translated here and kept as plain text, so a change of
// language shows only after the table is built again. Colours are COLORREF values with blue in the
// high byte: 0x0000FF is red, and 0xFF3E00 is blue FF, green 3E, red 00.
std::vector<StyleRowGroup> BuildStyleRowGroups()
{
    std::vector<StyleRowGroup> g;
    using B = GroupBuilder;
    // The point group adds its colour row by hand because pen() would also bring width and style,
    // for which the settings store keeps no point values.
    g.push_back(
        B(T("ids_point"), S::POINT, 0, 0xFF3E00)
            .label()
            .add(IntRow("ids_lsize", 2, 16, [](D& d) -> uint32_t& { return d.pointLen; }))
            .add(ColorRow("ids_linecolor", 0xFF3E00,
                          [](D& d) -> COLORREF& { return d.group(S::POINT).logpen.lopnColor; }))
            .prefix(1)
            .done());
    // Both arrows allow 0..5, the same range to which the settings store clamps arrow1 and arrow2
    // when it reads them.
    g.push_back(B(T("ids_line"), S::LINE, 2, 0x0000FF)
                    .label(true)
                    .pen()
                    .add(ArrowRow(T("ids_arrow") + QLatin1Char('1'), 0, 5,
                                  [](D& d) -> uint32_t& { return d.lineArrow1; }))
                    .add(ArrowRow(T("ids_arrow") + QLatin1Char('2'), 0, 5,
                                  [](D& d) -> uint32_t& { return d.lineArrow2; }))
                    .add(SwitchRow("ids_showmp", [](D& d) -> uint32_t& { return d.lineMidpoint; }))
                    .add(SwitchRow("ids_mline", [](D& d) -> uint32_t& { return d.lineAuxiliary; }))
                    .prefix(3)
                    .done());
    g.push_back(
        B(T("ids_line3p"), S::LINE3P, 2, 0x0000FF)
            .label()
            .pen()
            .add(ArrowRow(T("ids_arrow"), 2, 2, [](D& d) -> uint32_t& { return d.line3pArrow; }))
            .prefix(18)
            .done());
    g.push_back(B(Pair("ids_line", "ids_multicon"), S::LINEMULTI, 19, 0x0000FF)
                    .label(true)
                    .pen()
                    .prefix(24)
                    .done());
    g.push_back(B(T("ids_line3"), S::PARALLEL3, 27, 0x8000FF).label().pen().prefix(25).done());
    g.push_back(B(T("ids_line2"), S::PARALLEL, 8, 0xC000FF)
                    .label()
                    .pen()
                    .second(&D::parallelAux)
                    .prefix(7)
                    .done());
    g.push_back(B(T("ids_line4"), S::PARALLEL4, 14, 0x800080)
                    .label()
                    .pen()
                    .second(&D::parallel4Aux)
                    .prefix(19)
                    .done());
    g.push_back(
        B(T("ids_linea"), S::PARALLELANY, 25, 0x800080)
            .label()
            .pen()
            .second(&D::parallelAnyAux)
            .add(SwitchRow("ids_acum", [](D& d) -> uint32_t& { return d.parallelAnyCumulative; }))
            .prefix(20)
            .done());
    g.push_back(B(T("ids_vertical"), S::VERTICAL, 9, 0x008000)
                    .label()
                    .pen()
                    .second(&D::verticalAux)
                    .prefix(8)
                    .done());
    g.push_back(B(T("ids_verany"), S::VERTICALANY, 28, 0x008000)
                    .label()
                    .pen()
                    .second(&D::verticalAnyAux)
                    .prefix(26)
                    .done());
    g.push_back(B(T("ids_angle3p"), S::ANGLE, 1, 0x00FFFF)
                    .label()
                    .pen()
                    .add(SwitchRow("ids_amarker", [](D& d) -> uint32_t& { return d.angleMarker; }))
                    .prefix(2)
                    .done());
    // The arrow member is a single byte here, unlike the other arrows. The accessors adapt to it
    // by themselves, and the limit of 2 keeps the value well within a byte.
    g.push_back(
        B(T("ids_angle4p"), S::ANGLE4P, 1, 0x00FFFF)
            .label()
            .pen()
            .add(ArrowRow(T("ids_arrow"), 2, 2, [](D& d) -> uint8_t& { return d.angle4pArrow; }))
            .add(SwitchRow("ids_amarker", [](D& d) -> uint32_t& { return d.angle4pMarker; }))
            .prefix(21)
            .done());
    g.push_back(B(T("ids_rect"), S::RECTANGLE, 3, 0x805000).label().pen().fill().prefix(4).done());
    g.push_back(
        B(T("ids_circle"), S::CIRCLE, 10, 0x00C0C0)
            .label(true)
            .pen()
            .fill()
            .add(SwitchRow("ids_circled", [](D& d) -> uint32_t& { return d.circleDiameter; }))
            .add(SwitchRow("ids_circlec", [](D& d) -> uint32_t& { return d.circleCenter; }))
            .prefix(9)
            .done());
    g.push_back(B(T("ids_arc"), S::ARC, 11, 0x00FFD2).label().pen().prefix(10).done());
    g.push_back(
        B(T("ids_annulus"), S::ANNULUS, 12, 0x00C0C0).label().pen().fill().prefix(11).done());
    g.push_back(
        B(T("ids_twocircles"), S::TWOCIRCLE, 13, 0x00C026).label().pen().fill().prefix(12).done());
    g.push_back(B(T("ids_ellipse"), S::ELLIPSE, 5, 0x0042FF).label().pen().fill().prefix(5).done());
    g.push_back(
        B(Pair("ids_polygon", "ids_multicon"), S::POLY, 6, 0x508000)
            .label()
            .pen()
            .fill()
            .add(SwitchRow("ids_showcp", [](D& d) -> uint32_t& { return d.polyConnectionPoint; }))
            .prefix(6)
            .done());
    g.push_back(B(Pair("ids_polygon", "ids_randomcon"), S::POLY2, 26, 0x508000)
                    .label()
                    .pen()
                    .prefix(23)
                    .done());
    g.push_back(
        B(Pair("ids_curve", "ids_randomcon"), S::CURVE1, 16, 0x508000)
            .label()
            .pen()
            .add(SwitchRow("ids_showcp", [](D& d) -> uint32_t& { return d.curve1ConnectionPoint; }))
            .prefix(13)
            .done());
    g.push_back(
        B(Pair("ids_curve", "ids_multicon"), S::CURVE2, 17, 0x508000)
            .label(true)
            .pen()
            .add(SwitchRow("ids_showcp", [](D& d) -> uint32_t& { return d.curve2ConnectionPoint; }))
            .prefix(22)
            .done());
    {
        const QString deg = T("ids_anglesym1");
        QStringList rotations;
        // The record stores the index, not the angle: the entry "90" is stored as 1 and "270" as
        // 3. The settings store clamps to the same 0..3.
        for (const char* a : {"0", "90", "180", "270"})
            rotations << QString::fromLatin1(a) + deg;
        // SwitchRow supplies kind, caption and limit; the accessors it makes are replaced just
        // below.
        DefaultStyleRow hsty =
            SwitchRow("ids_hsty", [](D& d) -> uint32_t& { return d.scalebarNohstyle; });
        // Shown as "horizontal style", stored as its inverse.
        hsty.get = [](const D& d) { return int64_t(d.scalebarNohstyle == 0 ? 1 : 0); };
        // Both accessors must be inverted together. Shown 1 is stored as 0 and read back as 1;
        // with only one of them inverted, the switch would flip each time the page is stored and
        // opened again.
        hsty.set = [](D& d, int64_t v) { d.scalebarNohstyle = v ? 0 : 1; };
        // The scale bar does not use pen(): its width member holds a percentage from 25 to 400,
        // not a pen width of 0..8. The two percent rows get a null key and receive their captions
        // after the group is built.
        g.push_back(
            B(T("ids_scalebar"), S::SCALEBAR, -1, 0x0000FF)
                .add(IntRow(
                    nullptr, 25, 400,
                    [](D& d) -> int32_t& { return d.group(S::SCALEBAR).logpen.lopnWidth.x; }))
                .add(ColorRow(
                    "ids_linecolor", 0x0000FF,
                    [](D& d) -> COLORREF& { return d.group(S::SCALEBAR).logpen.lopnColor; }))
                .add(IntRow(nullptr, 25, 400,
                            [](D& d) -> uint32_t& { return d.scalebarFontsizePercent; }))
                .add(ChoiceRow(
                    "ids_fontweight",
                    {T("ids_fontweightnormal"), T("ids_fontweightbold"), T("ids_fontweightheavy")},
                    [](D& d) -> uint32_t& { return d.scalebarFnWeight; }))
                .add(ColorRow("ids_textcolor", 0x0000FF,
                              [](D& d) -> COLORREF& { return d.scalebarColor; }))
                .add(SwitchRow("ids_ltrans", [](D& d) -> uint32_t& { return d.scalebarBkmode; }))
                .add(ColorRow("ids_lbkclr", 0xFFFFFF,
                              [](D& d) -> COLORREF& { return d.scalebarBkcolor; }))
                .add(ChoiceRow("ids_rotate", rotations,
                               [](D& d) -> int32_t& { return d.scalebarRotate; }))
                .add(hsty)
                .done());
        // The rows are addressed by position: 0 is the width and 2 the font size. A row inserted
        // before either of them in the chain above shifts the numbers, and the percent captions
        // would land on the wrong rows.
        auto& sb = g.back().rows;
        sb[0].caption = T("ids_linewidth") + QStringLiteral("(%)");
        sb[2].caption = T("ids_fontsize") + QStringLiteral("(%)");
    }
    {
        // Like a prefix row, the font row has no accessors. ReadStyleRowValues and
        // ApplyStyleRowValues copy the text font as a whole record.
        DefaultStyleRow font;
        font.kind = StyleRowKind::Font;
        font.caption = T("ids_font");
        g.push_back(
            B(T("ids_text"), S::TEXT, -1, 0x800000)
                .add(SwitchRow("ids_lframe", [](D& d) -> uint32_t& { return d.textPen; }))
                .pen()
                .fill()
                .add(font)
                .add(ColorRow("ids_textcolor", 0x0000FF,
                              [](D& d) -> COLORREF& { return d.textColor; }))
                .add(ChoiceRow("ids_textalign",
                               {T("ids_textleft"), T("ids_toolbarcenter"), T("ids_textright")},
                               [](D& d) -> uint32_t& { return d.textFormat; }))
                .done());
    }
    // Width and colour are added singly, without a style row, which matches the settings store: it
    // saves no line style for this group.
    g.push_back(
        B(T("ids_arrow"), S::ARROW, -1, 0x0000FF)
            .add(IntRow("ids_linewidth", 0, 8,
                        [](D& d) -> int32_t& { return d.group(S::ARROW).logpen.lopnWidth.x; }))
            .add(ColorRow("ids_linecolor", 0x0000FF,
                          [](D& d) -> COLORREF& { return d.group(S::ARROW).logpen.lopnColor; }))
            .add(ArrowRow(T("ids_arrow"), 1, 1, [](D& d) -> uint32_t& { return d.arrowArrow; }))
            .done());
    g.push_back(
        B(T("ids_pdegree"), S::PROFILEDEGREE, 20, 0x605078).label().pen().prefix(14).done());
    g.push_back(B(T("ids_fratio"), S::FLATNESSRATIO, 23, 0x60C060).label().pen().prefix(17).done());
    g.push_back(
        B(T("ids_chollowness"), S::CIRCLEHOLLOWNESS, 21, 0x6078FF).label().pen().prefix(15).done());
    g.push_back(
        B(T("ids_phollowness"), S::POLYHOLLOWNESS, 22, 0x5050C0).label().pen().prefix(16).done());
    return g;
}

// Turns a stored value into one the page can display. Only choices and switches are adjusted: a
// stored choice of 7 in a list of three options shows the last one, index 2. The record itself is
// not corrected until the page is stored.
int64_t StyleRowShownValue(const DefaultStyleRow& row, int64_t stored)
{
    switch (row.kind) {
    case StyleRowKind::Choice:
        // The type is given explicitly because the limits are int32_t and the value int64_t, so
        // std::clamp could not deduce a common type.
        return std::clamp<int64_t>(stored, row.min, row.max);
    case StyleRowKind::Switch:
        return stored != 0 ? 1 : 0;
    default:
        return stored;
    }
}

// The counterpart of StyleRowShownValue, and the only range check between the grid and the record,
// since the set accessors simply cast.
int64_t StyleRowStoredValue(const DefaultStyleRow& row, int64_t shown)
{
    switch (row.kind) {
    case StyleRowKind::LabelItems:
        // Masked as an unsigned number, so that a set with the top bit on passes through the
        // signed int64_t unchanged.
        return int64_t(uint64_t(shown) & LabelFieldMask(row.geometry));
    case StyleRowKind::LabelPos:
        // Anything other than 1 falls back to 0, so 2 gives 0 and is not clamped to 1.
        return shown == 1 ? 1 : 0;
    case StyleRowKind::Int:
    case StyleRowKind::Arrow:
    case StyleRowKind::Choice:
    case StyleRowKind::LineStyle:
        // With an arrow row of max 2, an entered 5 becomes 2 and -1 becomes 0.
        return std::clamp<int64_t>(shown, row.min, row.max);
    case StyleRowKind::Switch:
        return shown != 0 ? 1 : 0;
    case StyleRowKind::Color:
        // Keeps the three colour bytes and clears the high byte: 0xFF0000FF becomes 0x0000FF.
        return int64_t(uint32_t(shown) & 0xFFFFFF);
    default:
        return shown;
    }
}

// Produces one value per row in exactly the nesting of groups; ApplyStyleRowValues later finds
// each value by the same two indexes, so no row may be skipped here.
StyleRowValues ReadStyleRowValues(const std::vector<StyleRowGroup>& groups,
                                  const MeasureStyleDefaults& d)
{
    StyleRowValues out;
    for (const StyleRowGroup& g : groups) {
        std::vector<StyleRowValue> values;
        for (const DefaultStyleRow& r : g.rows) {
            StyleRowValue v;
            // Font and prefix rows are handled before r.get is reached, because their get is
            // empty.
            if (r.kind == StyleRowKind::Font)
                v.font = d.textFont;
            else if (r.kind == StyleRowKind::Prefix)
                v.text = GetNamePrefix(r.prefixIndex);
            else
                v.number = StyleRowShownValue(r, r.get(d));
            values.push_back(v);
        }
        out.push_back(std::move(values));
    }
    return out;
}

// Takes the numbers and the font from a fresh default record. The caller gets values only: neither
// the live record nor the prefixes in use are changed until the page is applied.
StyleRowValues BuiltinStyleRowValues(const std::vector<StyleRowGroup>& groups)
{
    // This call fills the prefix rows with the prefixes currently in use, so the loop after it
    // must overwrite them with the built-in ones.
    StyleRowValues out = ReadStyleRowValues(groups, StoreBuiltinDefaults());
    for (size_t gi = 0; gi < groups.size(); ++gi)
        for (size_t ri = 0; ri < groups[gi].rows.size(); ++ri)
            if (groups[gi].rows[ri].kind == StyleRowKind::Prefix)
                out[gi][ri].text = BuiltInNamePrefix(groups[gi].rows[ri].prefixIndex);
    return out;
}

// Works in two passes over the same rows: check, then store. The values must have the shape of
// groups, as ReadStyleRowValues returns them, because they are indexed without a bounds check.
StyleApplyResult ApplyStyleRowValues(const std::vector<StyleRowGroup>& groups,
                                     const StyleRowValues& values, MeasureStyleDefaults& d,
                                     const std::function<bool(int32_t, const QString&)>& setPrefix)
{
    StyleApplyResult result;
    // Every prefix is checked before anything is stored: all groups or none.
    for (size_t gi = 0; gi < groups.size(); ++gi)
        for (size_t ri = 0; ri < groups[gi].rows.size(); ++ri) {
            if (groups[gi].rows[ri].kind != StyleRowKind::Prefix)
                continue;
            // The check and the later store both trim, so the length tested is the length stored:
            // " AB " counts as 2 characters, and blanks alone count as empty.
            const QString text = values[gi][ri].text.trimmed();
            // Eight characters still pass and nine are refused. The first bad prefix in page order
            // ends the check, so only that group is reported.
            if (text.isEmpty() || text.size() > 8) {
                result.ok = false;
                result.errorKey = text.isEmpty() ? QStringLiteral("ids_errnullname")
                                                 : QStringLiteral("ids_nametolong");
                result.errorGroup = int32_t(gi);
                return result;
            }
        }
    for (size_t gi = 0; gi < groups.size(); ++gi)
        for (size_t ri = 0; ri < groups[gi].rows.size(); ++ri) {
            const DefaultStyleRow& r = groups[gi].rows[ri];
            const StyleRowValue& v = values[gi][ri];
            // Prefixes go through the callback, not the record. The |= always evaluates its right
            // side, so a later prefix is still stored after an earlier one reported a change; an
            // empty setPrefix leaves prefixes and flag alone.
            if (r.kind == StyleRowKind::Font)
                d.textFont = v.font;
            else if (r.kind == StyleRowKind::Prefix)
                result.prefixChanged |= setPrefix && setPrefix(r.prefixIndex, v.text.trimmed());
            else
                r.set(d, StyleRowStoredValue(r, v.number));
        }
    return result;
}
