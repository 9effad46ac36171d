// What the counting dialogs' category lists share: the enable check box at a row's left, the
// name renamed in place by a second click on the active row, colour cells drawn as swatches and
// picked from a colour popup.
#pragma once

#include "platform/win/ColorRef.h"
#include "ui/widgets/ColorPopupMenu.h"

#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>

class CCountCategoryList : public QTableWidget, public IColorBarOwner {
public:
    // The cell under a point as a click there would treat it.
    virtual void ClickAt(const QPoint& pos) = 0;
    int activeRow() const { return m_activeRow; }
    QLineEdit* nameEdit() const { return m_edit; }
    QWidget* colorPopup() const { return m_popup; }
    // Ends a rename in place; with `commit` a changed, non-empty name is kept.
    void EndNameEdit(bool commit);

    void OnColorBarClosed() override;

protected:
    CCountCategoryList(int columns, QWidget* parent);

    // Keeps a new name for a row; the list has checked that it is not empty.
    virtual void RenameRow(int row, const QString& name) = 0;

    // The part of a row's first cell that toggles its check box.
    QRect CheckBoxRect(int row) const;
    // A click on a row's name: a second click on the active row starts renaming it (a third
    // cancels), a click on another row keeps the rename under way and makes that row active.
    void ClickName(const QModelIndex& index, const QString& name);
    // Opens the colour popup under a cell, or closes it when it is open.
    void ToggleColorPopup(const QRect& cell, COLORREF colour, COLORREF automatic);

    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    int m_activeRow = -1;

private:
    QPointer<QLineEdit> m_edit;
    QPointer<CMFCColorPopupMenuEx> m_popup;
};
