// The category list of the automatic counting dialog: a check box, the name (renamed in place
// by a second click) and the object and label colours (picked from a colour popup).
#pragma once

#include "count/CountPalette.h"
#include "platform/win/ColorRef.h"
#include "ui/widgets/ColorPopupMenu.h"

#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>

class CCountAutoDlg;
class QLineEdit;


class CCountAutoListCtrl : public QTableWidget, public IColorBarOwner {
public:
    CCountAutoListCtrl(CCountAutoDlg* owner, QWidget* parent);

    // Rows from the categories (one per category, in order).
    void Refill();
    void RedrawRow(int row);
    // The row under a point and the cell's column there, for the click rules.
    void ClickAt(const QPoint& pos);
    int activeRow() const { return m_activeRow; }
    QLineEdit* nameEdit() const { return m_edit; }
    QWidget* colorPopup() const { return m_popup; }
    void EndNameEdit(bool commit);

    // IColorBarOwner.
    void OnColorSelected(COLORREF colour) override;
    void OnColorBarClosed() override;
    void OnColorDialog(bool open) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect CheckBoxRect(int row) const;
    void ShowColorPopup(const QRect& cell, COLORREF colour, COLORREF automatic);

    CCountAutoDlg* m_owner;
    QPointer<QLineEdit> m_edit;
    QPointer<CMFCColorPopupMenuEx> m_popup;
    int m_activeRow = -1;
    int m_popupColumn = 2;
};
