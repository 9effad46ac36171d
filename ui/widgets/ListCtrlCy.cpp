// Clipboard copy and item tooltips of the report lists.
#include "ui/widgets/ListCtrlCy.h"

#include "ui/ListCopyText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>

#include <algorithm>

namespace {

// Gives two report lists a common look and adds row copying to one, owner-supplied tooltips and
// drags to the other. In the first, Ctrl+C leads through CopyToClipboard to RowsForCopy, which
// collects the cell texts that are then joined. The second keeps no row data for its owner: it
// passes a row index to the callbacks set beforehand, and without them shows no tooltip and starts
// no drag. Rows are top-level items; a child item would give the index -1.
void SetupReportList(QTreeWidget* list)
{
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAllColumnsShowFocus(true);
}

} // namespace

CListCtrlCy::CListCtrlCy(QWidget* parent) : QTreeWidget(parent)
{
    SetupReportList(this);
    // Several rows can be selected, and so copied, at once.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

std::vector<QStringList> CListCtrlCy::RowsForCopy() const
{
    std::vector<int> selected;
    for (const QTreeWidgetItem* item : selectedItems())
        selected.push_back(indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)));
    // Rows selected as 4, then 1, are copied as 1, 4.
    std::sort(selected.begin(), selected.end()); // list order, not the order of selecting
    std::vector<QStringList> rows;
    // Counts hidden columns too, and the cells follow the logical column order, not one the user
    // has dragged the headers into.
    const int columns = header() ? header()->count() : 0;
    for (int row : RowsToCopy(topLevelItemCount(), selected)) {
        const QTreeWidgetItem* item = topLevelItem(row);
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << (item ? item->text(c) : QString());
        rows.push_back(cells);
    }
    return rows;
}

// On false the clipboard keeps what it held.
bool CListCtrlCy::CopyToClipboard()
{
    if (!header() || header()->count() == 0)
        return false;
    const QString text = RowsToClipboardText(RowsForCopy());
    if (text.isEmpty())
        return false;
    QGuiApplication::clipboard()->setText(text);
    return true;
}

void CListCtrlCy::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_C && (event->modifiers() & Qt::ControlModifier)) {
        // With nothing selected the key copies nothing, although CopyToClipboard called directly
        // would take all rows. The event is accepted either way, so the base class does not run
        // its own copy of the current cell.
        if (!selectedItems().isEmpty())
            CopyToClipboard();
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

CListCtrlEx::CListCtrlEx(QWidget* parent) : QTreeWidget(parent)
{
    SetupReportList(this);
}

void CListCtrlEx::setToolTipProvider(std::function<QString(int)> provider)
{
    m_provider = std::move(provider);
}

QString CListCtrlEx::ToolTipAt(const QPoint& viewportPos) const
{
    const QTreeWidgetItem* item = itemAt(viewportPos);
    if (!item || !m_provider)
        return {};
    return m_provider(indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)));
}

void CListCtrlEx::setBeginDrag(std::function<void(int row)> beginDrag)
{
    m_beginDrag = std::move(beginDrag);
    // Tests the member, since the parameter has been moved from; an empty function turns dragging
    // off.
    setDragEnabled(m_beginDrag != nullptr);
    setDragDropMode(m_beginDrag ? QAbstractItemView::DragOnly : QAbstractItemView::NoDragDrop);
}

void CListCtrlEx::startDrag(Qt::DropActions)
{
    // The owner knows what a row carries; the list's own item data never leaves it.
    if (QTreeWidgetItem* item = currentItem(); item && m_beginDrag)
        m_beginDrag(indexOfTopLevelItem(item));
}

// Answers tooltip events itself and leaves the rest to the base class. A wide text is escaped
// before the tags are added, or they would show as text: "a<b" and "c" on two lines become
// "a&lt;b<br>c" after the opening paragraph tag.
bool CListCtrlEx::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = ToolTipAt(help->pos());
        if (text.isEmpty()) {
            // Removes a tip still showing from another row.
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // Long texts wrap only at their own line ends.
        QToolTip::showText(help->globalPos(),
                           ToolTipNeedsWideWindow(text)
                               ? text.toHtmlEscaped()
                                     .replace(QLatin1Char('\n'), QStringLiteral("<br>"))
                                     .prepend(QStringLiteral("<p style='white-space:pre'>"))
                               : text,
                           viewport());
        return true;
    }
    return QTreeWidget::viewportEvent(event);
}
