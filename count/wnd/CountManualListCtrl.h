// The category list of the manual counting dialog: the current-category check box, the name
// (renamed in place by a second click), the colour (from a colour popup), the number of marks
// and their share, with a total row under two or more categories.
#pragma once

#include "count/wnd/CountCategoryList.h"

class CCountManualDlg;

class CCountManualListCtrl : public CCountCategoryList {
public:
    CCountManualListCtrl(CCountManualDlg* owner, QWidget* parent);

    // Rows from the categories, and the texts of every row again.
    void Refill();
    void UpdateTexts();
    void ClickAt(const QPoint& pos) override;

    // IColorBarOwner.
    void OnColorSelected(COLORREF colour) override;
    void OnColorDialog(bool open) override;

protected:
    void RenameRow(int row, const QString& name) override;

private:
    QTableWidgetItem* Cell(int row, int column);

    CCountManualDlg* m_owner;
};
