// The category list of the automatic counting dialog: a check box, the name (renamed in place
// by a second click) and the object and label colours (picked from a colour popup).
#pragma once

#include "count/wnd/CountCategoryList.h"

class CCountAutoDlg;

class CCountAutoListCtrl : public CCountCategoryList {
public:
    CCountAutoListCtrl(CCountAutoDlg* owner, QWidget* parent);

    // Rows from the categories (one per category, in order).
    void Refill();
    void RedrawRow(int row);
    // The row under a point and the cell's column there, for the click rules.
    void ClickAt(const QPoint& pos) override;

    // IColorBarOwner.
    void OnColorSelected(COLORREF colour) override;
    void OnColorDialog(bool open) override;

protected:
    void RenameRow(int row, const QString& name) override;

private:
    CCountAutoDlg* m_owner;
    int m_popupColumn = 2;
};
