// COLORREF values (0x00BBGGRR) as the theme tables and colour controls keep them, and their Qt
// forms.
#pragma once

#include <QColor>

#include <cstdint>

using COLORREF = uint32_t;

// "No colour": the caller keeps its own default.
inline constexpr COLORREF CLR_NONE = 0xFFFFFFFF;

inline constexpr COLORREF RGB(int r, int g, int b)
{
    return COLORREF(uint8_t(r)) | (COLORREF(uint8_t(g)) << 8) | (COLORREF(uint8_t(b)) << 16);
}
inline constexpr int GetRValue(COLORREF c)
{
    return int(c & 0xFF);
}
inline constexpr int GetGValue(COLORREF c)
{
    return int((c >> 8) & 0xFF);
}
inline constexpr int GetBValue(COLORREF c)
{
    return int((c >> 16) & 0xFF);
}

inline QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
inline COLORREF ToColorRef(const QColor& c)
{
    return RGB(c.red(), c.green(), c.blue());
}
