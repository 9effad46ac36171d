// Geometry of the owner-drawn controls: check glyphs, group-box frames, combo faces, list rows.
#pragma once

#include <QRect>
#include <QSize>

// Check-box and radio glyph size when the manager does not draw with the desktop theme:
// 13 x 13 scaled to the screen DPI.
QSize DefaultGlyphSize();

// A themed check box or radio button: the glyph at the left of the client area, as wide as the
// glyph when that is narrower than the client; its text from the glyph's right + 1 scaled pixel.
QRect ThemedGlyphRect(const QRect& client, const QSize& glyph);
QRect ThemedButtonTextRect(const QRect& client, const QRect& glyph);
// The width that fits a check box or radio button to its text.
int FitButtonWidth(int textWidth, int glyphWidth);

// A themed group box's frame: the client with its top moved down by half the caption height.
QRect GroupBoxFrameRect(const QRect& client, int captionHeight);
// Its caption: from the client's left + 6 scaled pixels, at the client top, text-sized.
QRect GroupBoxCaptionRect(const QRect& client, const QSize& caption);

// A themed combo box face: the frame (the client), the content area (2 pixels in), whether
// anything is drawn inside (content at least 16 wide) and the drop-down arrow square at its
// right end.
struct ComboFace {
    QRect frame;
    QRect content;
    bool drawContent = false;
    QRect arrow;
    QRect text;
};
ComboFace ThemedComboFace(const QRect& client);

// An item of the check combo's drop-down list: the glyph 4 scaled pixels in (less when the item
// is narrow, none when narrower than the glyph), vertically centred; the text right of it.
QRect CheckComboGlyphRect(const QRect& item, const QSize& glyph);
QRect CheckComboTextRect(const QRect& item, const QRect& glyph);
// The list item under y (client coordinates) of a list scrolled to topIndex.
int ListItemIndexAt(int y, int topIndex, int itemHeight);
