// The colour popup: a bar of palette colours with an automatic entry and an other-colour entry
// that opens the colour dialog; a plain window can drive it through IColorBarOwner.
#pragma once

#include "platform/win/ColorRef.h"

#include <QFrame>
#include <QString>

#include <vector>

class CColorButton;

// Implemented by a window that opens a colour popup itself (a list's colour cell).
class IColorBarOwner {
public:
    virtual void OnColorSelected(COLORREF colour) = 0;
    virtual void OnColorBarClosed() = 0;
    virtual void OnColorDialog(bool open) = 0;

protected:
    ~IColorBarOwner() = default;
};

struct ColorBarSetup {
    std::vector<COLORREF> colours; // the palette
    COLORREF current = CLR_NONE;   // CLR_NONE: the automatic colour is current
    QString automaticLabel;        // empty: no automatic entry
    QString otherLabel;            // empty: no other-colour entry
    QString documentLabel;         // empty: no document colours
    std::vector<COLORREF> documentColours;
    int columns = 10;
    COLORREF automaticColour = 0;
};

class CMFCColorBarEx : public QWidget {
public:
    CMFCColorBarEx(const ColorBarSetup& setup, CColorButton* button, QWidget* parent);
    ~CMFCColorBarEx() override;

    void SetOwner(IColorBarOwner* owner) { m_owner = owner; }
    IColorBarOwner* owner() const { return m_owner; }
    const ColorBarSetup& setup() const { return m_setup; }

    // A colour chosen in the bar (CLR_NONE for the automatic entry): the owner is told, the
    // colour button takes it, the popup closes.
    void SelectColor(COLORREF colour);
    // The other-colour entry: the owner is told before and after; true when a colour was taken.
    bool OpenColorDialog(COLORREF initial, COLORREF& chosen);
    // The cell under a point: its colour, or empty.
    std::optional<COLORREF> ColorAt(const QPoint& pos) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    struct Cell {
        QRect rect;
        COLORREF colour;
        int kind; // 0 palette, 1 automatic, 2 other, 3 document
    };
    void layoutCells();
    const Cell* cellAt(const QPoint& pos) const;

    ColorBarSetup m_setup;
    CColorButton* m_button;
    IColorBarOwner* m_owner = nullptr;
    std::vector<Cell> m_cells;
    int m_hot = -1;
    QSize m_size;
};

// The popup window around a colour bar. It closes on Escape, Alt, a context-menu key and a
// press outside it, and deletes itself when closed.
class CMFCColorPopupMenuEx : public QFrame {
public:
    CMFCColorPopupMenuEx(CColorButton* button, const ColorBarSetup& setup,
                         QWidget* parent = nullptr);

    CMFCColorBarEx* GetMenuBar() const { return m_bar; }
    // Shows the popup with its top-left at a screen point, moved fully onto the screen.
    void ShowAt(const QPoint& globalTopLeft);
    // A tear-off copy of the bar; only popups opened from a colour menu button have one, and
    // the program's popups are opened from buttons and cells: null.
    QWidget* CreateTearOffBar(QWidget* mainFrame, int id, const QString& name);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CMFCColorBarEx* m_bar;
};
