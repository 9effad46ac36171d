// Report lists: one that copies its rows on Ctrl+C, one with a tooltip per item.
#pragma once

#include <QTreeWidget>

#include <functional>

// A report list (columns under a header) that copies its rows as tab-separated text.
class CListCtrlCy : public QTreeWidget {
public:
    explicit CListCtrlCy(QWidget* parent = nullptr);

    // The selected rows (all rows when none is selected), cells joined by TAB and rows by CR LF,
    // to the clipboard; false when there is no column or nothing to copy.
    bool CopyToClipboard();
    // The cell texts of the rows that CopyToClipboard would copy.
    std::vector<QStringList> RowsForCopy() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A report list whose owner gives the tooltip of the item under the mouse.
class CListCtrlEx : public QTreeWidget {
public:
    explicit CListCtrlEx(QWidget* parent = nullptr);

    // Text for a row index; an empty text shows no tooltip.
    void setToolTipProvider(std::function<QString(int row)> provider);
    // The tooltip of the item at a viewport point; empty when there is none.
    QString ToolTipAt(const QPoint& viewportPos) const;
    // Rows may be dragged out: a drag begun on a row hands its index to the owner, which
    // starts the drag of its own data (or nothing).
    void setBeginDrag(std::function<void(int row)> beginDrag);

protected:
    bool viewportEvent(QEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    std::function<QString(int)> m_provider;
    std::function<void(int)> m_beginDrag;
};
