/*
 * Runs the row behaviour that the category lists share: a left press goes to the subclass's
 * ClickAt, and the helpers here rename a row in place, paint colour cells and open or close the
 * colour popup. m_activeRow decides whether a click on a name activates a row or starts a rename,
 * and it is also the row that EndNameEdit renames, so a rename has to end before the active row
 * changes. A null m_edit or m_popup means that no rename or popup is under way.
 */
#include "count/wnd/CountCategoryList.h"

#include "count/CountPalette.h"
#include "platform/i18n/I18n.h"
#include "platform/win/ScreenDpi.h"
#include "ui/widgets/DialogLayout.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// A cell that holds a colour shows it as a swatch inset by 3 by 2 pixels.
class SwatchDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const QVariant colour = index.data(Qt::UserRole);
        if (colour.isValid()) {
            // The background is filled first, so a selected row still shows its highlight in the
            // margin around the swatch.
            painter->fillRect(option.rect, option.state & QStyle::State_Selected
                                               ? option.palette.highlight()
                                               : option.palette.base());
            painter->fillRect(
                option.rect.adjusted(ScaleDpiX(3), ScaleDpiY(2), -ScaleDpiX(3), -ScaleDpiY(2)),
                ToQColor(COLORREF(colour.toUInt())));
            return;
        }
        QStyledItemDelegate::paint(painter, option, index);
    }
};

} // namespace

CCountCategoryList::CCountCategoryList(int columns, QWidget* parent)
    : QTableWidget(0, columns, parent)
{
    SetControlId(this, 1136);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Qt's own cell editing is off because ClickName opens its own line edit for a rename.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    setItemDelegate(new SwatchDelegate(this));
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The line edit is placed once and does not follow its column, so a resize commits the rename
    // instead of leaving the box out of place.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { EndNameEdit(true); });
}

QRect CCountCategoryList::CheckBoxRect(int row) const
{
    // Without DPI scaling, a cell 40 wide and 20 high gives an inset of 4 and a top offset of (20
    // - 13) / 2 = 3. Since 4 + 13 = 17 is below the minimum of 20, the click area is 20 wide and
    // 13 high.
    const QRect cell = visualRect(model()->index(row, 0));
    const int box = ScaleDpiX(13);
    const int width = std::min(box, cell.width());
    const int left = cell.left() + std::min(cell.width() - box, ScaleDpiX(4));
    const int top = cell.height() > box ? cell.top() + (cell.height() - box) / 2 : cell.top();
    // The item view draws its check box at the cell's left: take the whole left part.
    return QRect(cell.left(), top, std::max(left - cell.left() + width, ScaleDpiX(20)), box);
}

void CCountCategoryList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QTableWidget::mousePressEvent(event);
        return;
    }
    ClickAt(event->position().toPoint());
}

void CCountCategoryList::ClickName(const QModelIndex& index, const QString& name)
{
    const int r = index.row();
    if (r == m_activeRow) {
        if (!m_edit) {
            selectRow(r);
            m_edit = new QLineEdit(name, viewport());
            SetControlId(m_edit, 3);
            m_edit->setGeometry(visualRect(index));
            m_edit->installEventFilter(this);
            m_edit->show();
            m_edit->setFocus();
            connect(m_edit, &QLineEdit::editingFinished, this, [this] {
                // Focus leaving the list commits; a focus inside it is the list's own.
                if (m_edit && !m_edit->hasFocus() && !hasFocus())
                    EndNameEdit(true);
            });
            return;
        }
        EndNameEdit(false);
    } else {
        // Commits before m_activeRow moves on, or the typed name would go to the newly clicked
        // row.
        EndNameEdit(true);
        m_activeRow = r;
    }
    selectRow(r);
}

void CCountCategoryList::EndNameEdit(bool commit)
{
    if (!m_edit)
        return;
    QLineEdit* edit = m_edit;
    // Cleared before hide(), because losing the focus can emit editingFinished, whose handler
    // would otherwise end the same rename again.
    m_edit = nullptr;
    const QString text = edit->text().trimmed();
    edit->hide();
    edit->deleteLater();
    // An empty or blank name is dropped and the row keeps its old one.
    if (commit && !text.isEmpty() && m_activeRow >= 0)
        RenameRow(m_activeRow, text);
    setFocus();
}

bool CCountCategoryList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and Escape end the rename and never reach the dialog, which would close.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EndNameEdit(true);
            return true;
        }
        if (key == Qt::Key_Escape) {
            EndNameEdit(false);
            return true;
        }
    }
    return QTableWidget::eventFilter(watched, event);
}

void CCountCategoryList::ToggleColorPopup(const QRect& cell, COLORREF colour, COLORREF automatic)
{
    // A second call while the popup is open only closes it, whichever cell was clicked.
    if (m_popup) {
        m_popup->close();
        m_popup = nullptr;
        return;
    }
    ColorBarSetup setup;
    setup.colours = CountColorPalette();
    setup.current = colour;
    setup.automaticLabel = i18n_string(QStringLiteral("ids_default"));
    setup.automaticColour = automatic;
    setup.otherLabel = i18n_string(QStringLiteral("ids_colorbuttonother"));
    setup.columns = 5;
    m_popup = new CMFCColorPopupMenuEx(nullptr, setup, this);
    m_popup->GetMenuBar()->SetOwner(this);
    m_popup->ShowAt(viewport()->mapToGlobal(cell.bottomLeft()));
    m_popup->GetMenuBar()->setFocus();
}

void CCountCategoryList::OnColorBarClosed()
{
    // Forgets a popup that closed by itself, so the next click opens a new one.
    m_popup = nullptr;
}
