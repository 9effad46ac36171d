// Rectangles of the owner-drawn controls.
#include "ui/ControlGeometry.h"

#include "platform/win/ScreenDpi.h"

#include <algorithm>

// Works out where the parts of owner-drawn check boxes, radio buttons, group boxes, combo faces
// and list rows go. The functions keep no state and only do arithmetic on the rectangles passed
// in. For buttons and check-combo items the glyph rectangle has to be computed first, because the
// text rectangle starts from its right end.
QSize DefaultGlyphSize()
{
    return QSize(ScaleDpiX(13), ScaleDpiY(13));
}

QRect ThemedGlyphRect(const QRect& client, const QSize& glyph)
{
    QRect r = client;
    if (glyph.width() < client.width())
        r.setWidth(glyph.width());
    return r;
}

QRect ThemedButtonTextRect(const QRect& client, const QRect& glyph)
{
    QRect r = client;
    r.setLeft(glyph.left() + glyph.width() + ScaleDpiX(1));
    return r;
}

int FitButtonWidth(int textWidth, int glyphWidth)
{
    return textWidth + glyphWidth + ScaleDpiX(4);
}

QRect GroupBoxFrameRect(const QRect& client, int captionHeight)
{
    QRect r = client;
    r.setTop(client.top() + captionHeight / 2);
    return r;
}

QRect GroupBoxCaptionRect(const QRect& client, const QSize& caption)
{
    return QRect(client.left() + ScaleDpiX(6), client.top(), caption.width(), caption.height());
}

ComboFace ThemedComboFace(const QRect& client)
{
    ComboFace face;
    face.frame = client;
    face.content = client.adjusted(2, 2, -2, -2);
    face.drawContent = face.content.width() >= 16;
    if (face.drawContent) {
        const int side = face.content.height();
        // QRect::right() is left + width - 1, hence the + 1. A client of 100 x 20 at the origin
        // has content 2..97 across and 16 high, so the arrow covers 82..97 and the text 2..81.
        face.arrow = QRect(face.content.right() + 1 - side, face.content.top(), side, side);
        face.text = face.content;
        face.text.setRight(face.arrow.left() - 1);
    }
    return face;
}

QRect CheckComboGlyphRect(const QRect& item, const QSize& glyph)
{
    const int room = std::max(0, item.width() - glyph.width());
    // An item 15 wide with a glyph 13 wide leaves room 2, so the indent is at most 2.
    const int shift = std::min(ScaleDpiX(4), room);
    int top = item.top();
    if (item.height() > glyph.height())
        top += (item.height() - glyph.height()) / 2;
    return QRect(item.left() + shift, top, glyph.width(), glyph.height());
}

QRect CheckComboTextRect(const QRect& item, const QRect& glyph)
{
    QRect r = item;
    r.setLeft(glyph.left() + glyph.width() + ScaleDpiX(4));
    return r;
}

int ListItemIndexAt(int y, int topIndex, int itemHeight)
{
    if (itemHeight <= 0)
        return -1;
    // With topIndex 10 and rows 20 high, y = 45 gives 10 + 2 = 12.
    return topIndex + y / itemHeight;
}
