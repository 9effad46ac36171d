// The category list of the manual counting dialog: the current-category check box, the name
// (renamed in place by a second click), the colour (from a colour popup), the number of marks
// and their share, with a total row under two or more categories.
#pragma once

#include "platform/win/ColorRef.h"
#include "ui/widgets/ColorPopupMenu.h"

#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>

class CCountManualDlg;

class CCountManualListCtrl : public QTableWidget, public IColorBarOwner {
public:
    CCountManualListCtrl(CCountManualDlg* owner, QWidget* parent);

    // Rows from the categories, and the texts of every row again.
    void Refill();
    void UpdateTexts();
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
    QTableWidgetItem* Cell(int row, int column);

    CCountManualDlg* m_owner;
    QPointer<QLineEdit> m_edit;
    QPointer<CMFCColorPopupMenuEx> m_popup;
    int m_activeRow = -1;
};
