// MeasureStyleDefaults: the program-wide default style of every measurement kind and the
// measurement switches.
#pragma once

#include "measure/shapes/MeasureKind.h"
#include "measure/shapes/PaintTypes.h"
#include "measure/shapes/WinRecords.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The style groups, named by their registry prefix, in the order their values are saved.
enum class StyleGroupId : int32_t {
    POINT,
    ANGLE,
    ANGLE4P,
    ARC,
    ANNULUS,
    TWOCIRCLE,
    PROFILEDEGREE,
    FLATNESSRATIO,
    CIRCLEHOLLOWNESS,
    POLYHOLLOWNESS,
    PARALLEL,
    PARALLEL4,
    PARALLEL3,
    PARALLELANY,
    VERTICAL,
    VERTICALANY,
    RECTANGLE,
    ELLIPSE,
    CIRCLE,
    LINE,
    LINE3P,
    ARROW,
    POLY,
    POLY2,
    CURVE1,
    CURVE2,
    LINEMULTI,
    SCALEBAR,
    TEXT,
};
inline constexpr int kStyleGroupCount = 29;

// The registry prefix of a group ("POINT", "ANGLE4P" ...).
const char* StyleGroupName(StyleGroupId group);
// The geometry whose label items mask the group's label flags; None for ARROW, SCALEBAR, TEXT.
ShapeGeometryType StyleGroupMaskType(StyleGroupId group);
// The style group whose defaults a new shape of the kind takes; nothing for kinds without one.
std::optional<StyleGroupId> KindStyleGroup(MeasureKind kind);

// The default style of one group; a group uses only the fields its registry values name.
struct StyleGroup {
    LOGPEN logpen;
    uint32_t bBrush = 0;
    LOGBRUSH logbrush; // only lbColor is stored
    uint64_t labelMix = 0;
    uint8_t labelpos = 0;
};

// The auxiliary lines of two-line measurements.
struct AuxiliaryPen {
    uint32_t blogpenx = 1;
    LOGPEN logpenx{2, {0, 0}, 0};
};

struct MeasureStyleDefaults {
    std::array<StyleGroup, kStyleGroupCount> groups{};

    StyleGroup& group(StyleGroupId g) { return groups[size_t(g)]; }
    const StyleGroup& group(StyleGroupId g) const { return groups[size_t(g)]; }

    // Extras of the groups.
    uint32_t pointLen = 8;
    uint32_t angleMarker = 0;
    uint32_t angle4pMarker = 0;
    uint8_t angle4pArrow = 0; // 0..2
    AuxiliaryPen parallelAux, parallel4Aux, parallelAnyAux, verticalAux, verticalAnyAux;
    uint32_t parallelAnyCumulative = 0;
    uint32_t circleDiameter = 1;
    uint32_t circleCenter = 0;
    uint32_t lineArrow1 = 0; // 0..5
    uint32_t lineArrow2 = 0; // 0..5
    uint32_t lineMidpoint = 0;
    uint32_t lineAuxiliary = 0;
    uint32_t line3pArrow = 0; // 0..2, both ends
    uint32_t arrowArrow = 0;  // 0..1
    uint32_t polyConnectionPoint = 0;
    uint32_t curve1ConnectionPoint = 1;
    uint32_t curve2ConnectionPoint = 1;

    // SCALEBAR: the pen's width is a line width in percent (25..400), its style always 0.
    uint32_t scalebarFontsizePercent = 100;
    COLORREF scalebarColor = 0x800000;
    COLORREF scalebarBkcolor = 0xFFFFFF;
    uint32_t scalebarBkmode = 1;
    uint32_t scalebarNohstyle = 0;
    uint32_t scalebarFnWeight = 0; // 0..2
    int32_t scalebarRotate = 0;    // 0..3

    // TEXT
    uint32_t textPen = 0; // frame around the text box
    LOGFONTW textFont;
    COLORREF textColor = 0x800000;
    uint32_t textFormat = 1; // 0 left, 1 centred, 2 right

    // Global switches.
    uint8_t HideMoving = 0;
    uint8_t ShowSubobj = 1;
    uint8_t StaCount = 0, StaMean = 0, StaPopulation = 0, StaMax = 0, StaMin = 0, StaSample = 0;
    int32_t Decimal = 2;
    uint8_t DrawSize_Unit = 1;
    uint8_t DrawSize_Space = 0;
    uint8_t ShowAllAngle = 0;
    int32_t Label_FontSize = 16;
    COLORREF Label_Color = 0x0000FF;
    uint8_t Auto_Name = 1;
    int32_t Cursor = 0;

    // Module-wide values set at start-up (never stored).
    double hitTolerance = 3.2;  // screen pixels
    int32_t handleHalfSize = 3; // screen pixels
    int32_t angleMarkerOffset = 13;
    std::array<QString, 23> labelItemNames;
    QString defaultFaceName;
    std::optional<GdiFont> labelFont;
    std::optional<D2DTextFormat> labelTextFormat;
};

// The one record of the program; shapes copy from it when they are made.
extern MeasureStyleDefaults MeasureDefaults;

// The initial values of every field, as before start-up.
MeasureStyleDefaults MakeInitialMeasureDefaults();

// The system menu font as a LOGFONTW (Qt's general font; lfHeight negative, in pixels at the
// screen's vertical DPI).
LOGFONTW MenuFontLogFont();

// Built-in pens and fills, the TEXT font and the default face name (from the menu font).
void InitMeasureDefaults(MeasureStyleDefaults& d = MeasureDefaults);
