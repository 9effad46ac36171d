#include "count/wnd/CountManualListCtrl.h"

#include "count/CountPalette.h"
#include "count/ManualCount.h"
#include "count/wnd/CountManualDlg.h"
#include "platform/i18n/I18n.h"
#include "platform/win/ScreenDpi.h"
#include "ui/widgets/DialogLayout.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

QString Tr(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// The colour column shows a swatch inset in its cell.
class SwatchDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const QVariant colour = index.data(Qt::UserRole);
        if (index.column() == 2 && colour.isValid()) {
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

CCountManualListCtrl::CCountManualListCtrl(CCountManualDlg* owner, QWidget* parent)
    : QTableWidget(0, 5, parent), m_owner(owner)
{
    SetControlId(this, 1136);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    setItemDelegate(new SwatchDelegate(this));
    setHorizontalHeaderLabels(
        {Tr("ids_current"), Tr("ids_type"), Tr("ids_color"), Tr("ids_count"), Tr("ids_perct")});
    setColumnWidth(0, ScaleDpiX(50));
    setColumnWidth(2, ScaleDpiX(50));
    setColumnWidth(3, ScaleDpiX(64));
    setColumnWidth(4, ScaleDpiX(64));
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { EndNameEdit(true); });
}

QTableWidgetItem* CCountManualListCtrl::Cell(int row, int column)
{
    QTableWidgetItem* cell = item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setItem(row, column, cell);
    }
    return cell;
}

void CCountManualListCtrl::Refill()
{
    EndNameEdit(false);
    clearContents();
    setRowCount(ManualListRowCount(m_owner->categories().size()));
    UpdateTexts();
}

void CCountManualListCtrl::UpdateTexts()
{
    const std::vector<CountManualCategory>& list = m_owner->categories();
    const ManualCountTexts texts = CCountManualDlg::Texts();
    const size_t total = ManualMarkTotal(list);
    const int rows = ManualListRowCount(list.size());
    if (rowCount() != rows)
        setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        const bool category = size_t(r) < list.size();
        if (category) {
            const CountManualCategory& c = list[size_t(r)];
            Cell(r, 0)->setCheckState(r == m_owner->currentCategory() ? Qt::Checked
                                                                      : Qt::Unchecked);
            Cell(r, 1)->setText(ManualCategoryName(c, texts));
            Cell(r, 2)->setData(Qt::UserRole, uint(c.color));
            Cell(r, 3)->setText(QString::number(c.points.size()));
            Cell(r, 4)->setText(ManualShareText(c.points.size(), total));
        } else {
            Cell(r, 1)->setText(texts.total);
            Cell(r, 3)->setText(QString::number(total));
            Cell(r, 4)->setText(total > 0 ? QStringLiteral("100%") : QString());
        }
    }
}

QRect CCountManualListCtrl::CheckBoxRect(int row) const
{
    const QRect cell = visualRect(model()->index(row, 0));
    const int box = ScaleDpiX(13);
    const int width = std::min(box, cell.width());
    const int left = cell.left() + std::min(cell.width() - box, ScaleDpiX(4));
    const int top = cell.height() > box ? cell.top() + (cell.height() - box) / 2 : cell.top();
    // The item view draws its check box at the cell's left: take the whole left part.
    return QRect(cell.left(), top, std::max(left - cell.left() + width, ScaleDpiX(20)), box);
}

void CCountManualListCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QTableWidget::mousePressEvent(event);
        return;
    }
    ClickAt(event->position().toPoint());
}

void CCountManualListCtrl::ClickAt(const QPoint& pos)
{
    const QModelIndex index = indexAt(pos);
    const std::vector<CountManualCategory>& list = m_owner->categories();
    const int r = index.row();
    if (!index.isValid() || r < 0)
        return;
    if (size_t(r) >= list.size()) {
        selectRow(r); // the total row only selects
        return;
    }
    const int column = index.column();
    if (column == 0) {
        if (CheckBoxRect(r).contains(pos))
            m_owner->PickCategory(r == m_owner->currentCategory() ? -1 : r);
        selectRow(r);
        return;
    }
    if (column == 1) {
        if (r == m_activeRow) {
            if (!m_edit) {
                selectRow(r);
                m_edit = new QLineEdit(list[size_t(r)].name, viewport());
                SetControlId(m_edit, 3);
                m_edit->setGeometry(visualRect(index));
                m_edit->installEventFilter(this);
                m_edit->show();
                m_edit->setFocus();
                connect(m_edit, &QLineEdit::editingFinished, this, [this] {
                    if (m_edit && !m_edit->hasFocus() && !hasFocus())
                        EndNameEdit(true);
                });
                return;
            }
            EndNameEdit(false);
        } else {
            EndNameEdit(true);
            m_activeRow = r;
        }
        selectRow(r);
        return;
    }
    if (column == 2) {
        m_activeRow = r;
        if (m_popup) {
            m_popup->close();
            m_popup = nullptr;
            return;
        }
        ColorBarSetup setup;
        setup.colours = CountColorPalette();
        setup.current = list[size_t(r)].color;
        setup.automaticLabel = Tr("ids_default");
        setup.automaticColour = CountPaletteColor(size_t(r));
        setup.otherLabel = Tr("ids_colorbuttonother");
        setup.columns = 5;
        m_popup = new CMFCColorPopupMenuEx(nullptr, setup, this);
        m_popup->GetMenuBar()->SetOwner(this);
        m_popup->ShowAt(viewport()->mapToGlobal(visualRect(index).bottomLeft()));
        m_popup->GetMenuBar()->setFocus();
        return;
    }
    selectRow(r);
}

void CCountManualListCtrl::EndNameEdit(bool commit)
{
    if (!m_edit)
        return;
    QLineEdit* edit = m_edit;
    m_edit = nullptr;
    const QString text = edit->text().trimmed();
    edit->hide();
    edit->deleteLater();
    std::vector<CountManualCategory>& list = m_owner->categories();
    if (commit && !text.isEmpty() && m_activeRow >= 0 && size_t(m_activeRow) < list.size() &&
        text != list[size_t(m_activeRow)].name) {
        list[size_t(m_activeRow)].name = text;
        UpdateTexts();
    }
    setFocus();
}

bool CCountManualListCtrl::eventFilter(QObject* watched, QEvent* event)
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

void CCountManualListCtrl::OnColorSelected(COLORREF colour)
{
    std::vector<CountManualCategory>& list = m_owner->categories();
    if (m_activeRow < 0 || size_t(m_activeRow) >= list.size())
        return;
    if (colour == CLR_NONE)
        colour = CountPaletteColor(size_t(m_activeRow));
    CountManualCategory& c = list[size_t(m_activeRow)];
    if (c.color == colour)
        return;
    c.color = colour;
    UpdateTexts();
    m_owner->RepaintView();
}

void CCountManualListCtrl::OnColorBarClosed()
{
    m_popup = nullptr;
}

void CCountManualListCtrl::OnColorDialog(bool open)
{
    m_owner->SetToolWindowsClosable(!open);
}
