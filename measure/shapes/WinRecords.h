// The small Windows records the measurement code keeps and stores: rectangles, points, pens,
// brushes, fonts.
#pragma once

#include <cstddef>
#include <cstdint>

// 0x00BBGGRR, as stored in shape records and settings (COLORREF and its channel accessors).
#include "platform/win/ColorRef.h"

constexpr COLORREF MakeColorRef(uint8_t r, uint8_t g, uint8_t b)
{
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}

struct POINT {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const POINT&) const = default;
};
static_assert(sizeof(POINT) == 8);

// Not necessarily normalised: a line keeps its first point in left/top.
struct RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const RECT&) const = default;
};
static_assert(sizeof(RECT) == 16);

// A point in image pixels or calibrated units.
struct PointD {
    double x = 0;
    double y = 0;
    bool operator==(const PointD&) const = default;
};

// GDI pen styles 0..4.
enum PenStyle : uint32_t {
    PS_SOLID = 0,
    PS_DASH = 1,
    PS_DOT = 2,
    PS_DASHDOT = 3,
    PS_DASHDOTDOT = 4,
};

struct LOGPEN {
    uint32_t lopnStyle = 0;
    POINT lopnWidth; // only x is used
    COLORREF lopnColor = 0;
    bool operator==(const LOGPEN&) const = default;
};
static_assert(sizeof(LOGPEN) == 16);

// The hatch is pointer-sized in memory; records store its low 32 bits.
struct LOGBRUSH {
    uint32_t lbStyle = 0;
    COLORREF lbColor = 0;
    uint64_t lbHatch = 0;
    bool operator==(const LOGBRUSH&) const = default;
};

// The Windows LOGFONTW layout (92 bytes), with the face name in UTF-16.
struct LOGFONTW {
    int32_t lfHeight = 0;
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    char16_t lfFaceName[32] = {};
    bool operator==(const LOGFONTW&) const = default;
};
static_assert(sizeof(LOGFONTW) == 92);
static_assert(offsetof(LOGFONTW, lfItalic) == 20);
static_assert(offsetof(LOGFONTW, lfFaceName) == 28);

// Left <= right and top <= bottom.
RECT NormalizeRect(const RECT& r);
bool IsRectEmpty(const RECT& r);
// The smallest rectangle holding both (normalised inputs).
RECT UnionRect(const RECT& a, const RECT& b);
