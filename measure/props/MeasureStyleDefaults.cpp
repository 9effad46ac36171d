// The default-style record: group names, initial values and the built-in pens and fills.
#include "measure/props/MeasureStyleDefaults.h"

#include "measure/shapes/LabelFlags.h"
#include "platform/win/ScreenDpi.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

#include <array>
#include <cmath>

// The style record is filled in two passes. MakeInitialMeasureDefaults runs during static
// initialisation and sets label masks and plain field defaults; InitMeasureDefaults later overlays
// pens, fill colours and the text font, which depend on the menu font and screen DPI. The second
// pass overwrites its fields unconditionally, so stored settings must be loaded after it or they
// are lost. A constant table indexed by style group supplies names and mask geometries, and a
// switch maps measurement kinds to groups.
MeasureStyleDefaults MeasureDefaults = MakeInitialMeasureDefaults();

namespace {

struct GroupRow {
    const char* name;
    ShapeGeometryType maskType;
};

using G = ShapeGeometryType;
// Rows are found by position, so they must stay in StyleGroupId order; swapping two would give a
// group another's registry prefix and label geometry. A missing row still compiles and leaves a
// null name at the end.
constexpr std::array<GroupRow, kStyleGroupCount> kGroups = {{
    {"POINT", G::Point},
    {"ANGLE", G::Angle},
    {"ANGLE4P", G::Angle},
    {"ARC", G::Arc},
    {"ANNULUS", G::Circle},
    {"TWOCIRCLE", G::TwoCircles},
    {"PROFILEDEGREE", G::ProfileDegree},
    {"FLATNESSRATIO", G::FlatnessRatio},
    {"CIRCLEHOLLOWNESS", G::CircleHollowness},
    {"POLYHOLLOWNESS", G::CircleHollowness},
    {"PARALLEL", G::Parallel},
    {"PARALLEL4", G::Parallel},
    {"PARALLEL3", G::Parallel},
    {"PARALLELANY", G::ParallelAny},
    {"VERTICAL", G::Perpendicular},
    {"VERTICALANY", G::PerpendicularAny},
    {"RECTANGLE", G::Rectangle},
    {"ELLIPSE", G::Ellipse},
    {"CIRCLE", G::Circle},
    {"LINE", G::Line},
    {"LINE3P", G::Line},
    {"ARROW", G::None},
    {"POLY", G::Polygon},
    {"POLY2", G::RandomPolygon},
    {"CURVE1", G::Curve},
    {"CURVE2", G::CurveThroughPoints},
    {"LINEMULTI", G::MultiLine},
    {"SCALEBAR", G::None},
    {"TEXT", G::None},
}};

// Turns item numbers into a bit mask, item n being bit n: {2, 20, 21} gives 0x300004. The 64-bit
// one keeps shifts beyond bit 31 valid.
constexpr uint64_t Items(std::initializer_list<int> items)
{
    uint64_t v = 0;
    for (int i : items)
        v |= uint64_t(1) << i;
    return v;
}

} // namespace

const char* StyleGroupName(StyleGroupId group)
{
    // A negative value becomes a huge size_t, so the single upper-bound test rejects bad values at
    // both ends.
    const auto i = size_t(group);
    return i < kGroups.size() ? kGroups[i].name : "";
}

ShapeGeometryType StyleGroupMaskType(StyleGroupId group)
{
    const auto i = size_t(group);
    return i < kGroups.size() ? kGroups[i].maskType : ShapeGeometryType::None;
}

// Several kinds may share a group, so changing the LINE defaults affects free, VLine and HLine
// shapes alike. A kind not listed gives nullopt, which callers must test before using the result.
std::optional<StyleGroupId> KindStyleGroup(MeasureKind kind)
{
    using K = MeasureKind;
    using S = StyleGroupId;
    switch (kind) {
    case K::Point:
        return S::POINT;
    case K::Angle3:
        return S::ANGLE;
    case K::Angle4:
        return S::ANGLE4P;
    case K::Line:
    case K::VLine:
    case K::HLine:
        return S::LINE;
    case K::Rect2:
    case K::Rect3:
        return S::RECTANGLE;
    case K::Ellipse2P:
    case K::Ellipse5P:
    case K::Ellipse3P:
        return S::ELLIPSE;
    case K::Poly:
        return S::POLY;
    case K::Text:
        return S::TEXT;
    case K::Parallel2:
        return S::PARALLEL;
    case K::Vertical4:
    case K::Vertical3:
        return S::VERTICAL;
    case K::Arc:
        return S::ARC;
    case K::Circle1:
    case K::Circle2:
    case K::Circle3:
        return S::CIRCLE;
    case K::Annulus:
    case K::Annulus3:
        return S::ANNULUS;
    case K::TwoCircle3:
    case K::TwoCircle1:
        return S::TWOCIRCLE;
    case K::Parallel4:
        return S::PARALLEL4;
    case K::Curve1:
        return S::CURVE1;
    case K::Curve2:
        return S::CURVE2;
    case K::Arrow:
        return S::ARROW;
    case K::Line3P:
    case K::VLine3P:
    case K::HLine3P:
        return S::LINE3P;
    case K::LineMulti:
        return S::LINEMULTI;
    case K::Poly2:
        return S::POLY2;
    case K::ProfileDegree:
        return S::PROFILEDEGREE;
    case K::CircleHollowness:
        return S::CIRCLEHOLLOWNESS;
    case K::PolyHollowness:
        return S::POLYHOLLOWNESS;
    case K::FlatnessRatio:
        return S::FLATNESSRATIO;
    case K::ParallelAny:
        return S::PARALLELANY;
    case K::Parallel3:
        return S::PARALLEL3;
    case K::VerticalAny:
        return S::VERTICALANY;
    case K::Scalebar:
        return S::SCALEBAR;
    default:
        return std::nullopt;
    }
}

MeasureStyleDefaults MakeInitialMeasureDefaults()
{
    MeasureStyleDefaults d;
    using S = StyleGroupId;
    // The default label items of each group.
    d.group(S::POINT).labelMix = Items({1});
    d.group(S::ANGLE).labelMix = Items({8});
    d.group(S::ANGLE4P).labelMix = Items({8});
    d.group(S::ARC).labelMix = Items({2});
    d.group(S::ANNULUS).labelMix = Items({7});
    d.group(S::TWOCIRCLE).labelMix = Items({4});
    d.group(S::PROFILEDEGREE).labelMix = Items({16});
    d.group(S::FLATNESSRATIO).labelMix = Items({18});
    d.group(S::CIRCLEHOLLOWNESS).labelMix = Items({17});
    d.group(S::POLYHOLLOWNESS).labelMix = Items({17});
    d.group(S::PARALLEL).labelMix = Items({4});
    d.group(S::PARALLEL4).labelMix = Items({4});
    d.group(S::PARALLEL3).labelMix = Items({4});
    d.group(S::PARALLELANY).labelMix = Items({20, 21});
    d.group(S::VERTICAL).labelMix = Items({2});
    d.group(S::VERTICALANY).labelMix = Items({2, 20, 21});
    d.group(S::RECTANGLE).labelMix = Items({9});
    d.group(S::ELLIPSE).labelMix = Items({5});
    d.group(S::CIRCLE).labelMix = Items({7});
    d.group(S::LINE).labelMix = Items({2});
    d.group(S::LINE3P).labelMix = Items({2});
    d.group(S::POLY).labelMix = Items({9});
    d.group(S::POLY2).labelMix = Items({9});
    d.group(S::CURVE1).labelMix = Items({2});
    d.group(S::CURVE2).labelMix = Items({14});
    d.group(S::LINEMULTI).labelMix = Items({13});
    // InitMeasureDefaults does not touch these two auxiliary pens, so the black set here stays
    // until settings are loaded.
    d.parallelAnyAux.logpenx.lopnColor = 0;
    d.verticalAnyAux.logpenx.lopnColor = 0;
    d.parallelAnyAux.blogpenx = 1;
    d.verticalAnyAux.blogpenx = 1;
    d.textFont.lfCharSet = 1;
    // labelItemNames holds 23 entries and is indexed unchecked, so kLabelItemCount must not exceed
    // that.
    for (int i = 0; i < kLabelItemCount; ++i)
        d.labelItemNames[size_t(i)] = QString::fromLatin1(LabelItemCaptionKey(i));
    return d;
}

LOGFONTW MenuFontLogFont()
{
    LOGFONTW lf;
    lf.lfWeight = 400;
    lf.lfCharSet = 1;
    InitScreenDpi();
    // Fonts need a GUI application; without one (tools, tests) a plain default stands in.
    QString face = QStringLiteral("Sans Serif");
    // Nine points converted to pixels: at 96 DPI this is 9 * 96 / 72 = 12.
    int pixels = MulDiv(9, ScreenDpi.verticalDpi, 72);
    // The cast gives null both when no application exists and when it is a plain QCoreApplication,
    // so both cases keep the fallback face and size.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        face = QFontInfo(font).family();
        // Qt reports a pixel size of -1 for a font specified in points; such a size is converted
        // through the DPI instead.
        pixels = font.pixelSize() > 0
                     ? font.pixelSize()
                     : int(std::lround(font.pointSizeF() * ScreenDpi.verticalDpi / 72.0));
    }
    // Stopping at 31 characters leaves the last slot of the 32-character name for the terminator,
    // which fromUtf16 in InitMeasureDefaults relies on.
    for (qsizetype i = 0; i < face.size() && i < 31; ++i)
        lf.lfFaceName[i] = face.at(i).unicode();
    // A negative height asks for character height rather than cell height. The minimum of 1 avoids
    // zero, which would mean a default size.
    lf.lfHeight = -std::max(pixels, 1);
    return lf;
}

void InitMeasureDefaults(MeasureStyleDefaults& d)
{
    using S = StyleGroupId;
    const LOGFONTW menu = MenuFontLogFont();
    d.defaultFaceName = QString::fromUtf16(menu.lfFaceName);
    // Replaces the whole pen with a solid one of width 0. Colours are COLORREF, red in the low
    // byte: 0xFF3E00 is blue 255, green 62, red 0.
    auto pen = [&](S g, COLORREF c) { d.group(g).logpen = LOGPEN{0, {0, 0}, c}; };
    pen(S::POINT, 0xFF3E00);
    pen(S::ANGLE, 0x00FFFF);
    pen(S::ANGLE4P, 0x00FFFF);
    pen(S::ARC, 0x00FFD2);
    pen(S::ANNULUS, 0x00C0C0);
    pen(S::TWOCIRCLE, 0x00C026);
    // Gives the main pen and the auxiliary lines one colour, with style 2 making the auxiliary
    // lines dotted.
    auto aux = [&](S g, AuxiliaryPen& a, COLORREF c) {
        pen(g, c);
        a.blogpenx = 1;
        a.logpenx = LOGPEN{2, {0, 0}, c};
    };
    aux(S::PARALLEL, d.parallelAux, 0xC000FF);
    aux(S::PARALLEL4, d.parallel4Aux, 0x800080);
    aux(S::VERTICAL, d.verticalAux, 0x008000);
    pen(S::RECTANGLE, 0x805000);
    pen(S::ELLIPSE, 0x0042FF);
    pen(S::CIRCLE, 0x00C0C0);
    pen(S::LINE, 0x0000FF);
    pen(S::ARROW, 0x0000FF);
    pen(S::POLY, 0x508000);
    pen(S::POLY2, 0x508000);
    pen(S::CURVE1, 0x508000);
    pen(S::CURVE2, 0x508000);
    pen(S::TEXT, 0x800000);
    d.textPen = 0;
    d.group(S::TEXT).bBrush = 0;
    // Written out because the pen helper would set width 0, while this width is a percentage that
    // starts at 100.
    d.group(S::SCALEBAR).logpen = LOGPEN{0, {100, 0}, 0x0000FF};
    pen(S::PROFILEDEGREE, 0x605078);
    pen(S::FLATNESSRATIO, 0x60C060);
    pen(S::CIRCLEHOLLOWNESS, 0x6078FF);
    pen(S::POLYHOLLOWNESS, 0x5050C0);
    for (S g : {S::RECTANGLE, S::ELLIPSE, S::CIRCLE, S::POLY, S::TEXT})
        d.group(g).logbrush = LOGBRUSH{0, 0xC0C0C0, 0};

    LOGFONTW& tf = d.textFont;
    tf = LOGFONTW{};
    // Doubles the menu font height and keeps its sign: -12 becomes -24.
    tf.lfHeight = MulDiv(menu.lfHeight, 200, 100);
    tf.lfWeight = 400;
    tf.lfCharSet = 1;
    std::copy(std::begin(menu.lfFaceName), std::end(menu.lfFaceName), tf.lfFaceName);
}
