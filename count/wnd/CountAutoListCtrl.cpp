// The category list of the automatic counting dialog.
#include "count/wnd/CountAutoListCtrl.h"

#include "count/wnd/CountAutoDlg.h"
#include "platform/i18n/I18n.h"
#include "platform/win/ScreenDpi.h"
#include "ui/widgets/DialogLayout.h"
#include "view/wnd/ScopeView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

constexpr COLORREF AutoObjectColor = 0x0000FF;
constexpr COLORREF AutoLabelColor = 0x00FF00;

// The colour cells are filled inside a margin of 3 by 2 pixels.
class ColourCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const QVariant colour = index.data(Qt::UserRole);
        if (index.column() >= 2 && colour.isValid()) {
            painter->fillRect(option.rect, option.state & QStyle::State_Selected
                                               ? option.palette.highlight()
                                               : option.palette.base());
            painter->fillRect(
                option.rect.adjusted(ScaleDpiX(3), ScaleDpiY(2), -ScaleDpiX(3), -ScaleDpiY(2)),
                ToQColor(COLORREF(colour.toUInt())));
            return;
        }
        QStyledItemDelegate::paint(painter, o, index);
    }
};

} // namespace

CCountAutoListCtrl::CCountAutoListCtrl(CCountAutoDlg* owner, QWidget* parent)
    : QTableWidget(0, 4, parent), m_owner(owner)
{
    SetControlId(this, 1136);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    setShowGrid(false);
    setItemDelegate(new ColourCellDelegate(this));
    setHorizontalHeaderLabels(
        {i18n_string(QStringLiteral("ids_en")), i18n_string(QStringLiteral("ids_cate")),
         i18n_string(QStringLiteral("ids_color")), i18n_string(QStringLiteral("ids_llcolor"))});
    const QFontMetrics metrics(font());
    for (int c : {0, 2, 3}) {
        const int width = metrics.horizontalAdvance(horizontalHeaderItem(c)->text()) + 16;
        setColumnWidth(c, std::max(ScaleDpiX(24), width));
    }
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { EndNameEdit(true); });
}

void CCountAutoListCtrl::Refill()
{
    EndNameEdit(false);
    const std::vector<CountAutoCategory>& list = m_owner->categories();
    setRowCount(int(list.size()));
    for (int i = 0; i < int(list.size()); ++i)
        RedrawRow(i);
}

void CCountAutoListCtrl::RedrawRow(int row)
{
    const std::vector<CountAutoCategory>& list = m_owner->categories();
    if (row < 0 || size_t(row) >= list.size())
        return;
    const CountAutoCategory& c = list[size_t(row)];
    auto cell = [&](int column) {
        QTableWidgetItem* item = this->item(row, column);
        if (!item) {
            item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            setItem(row, column, item);
        }
        return item;
    };
    cell(0)->setCheckState(c.param.enable ? Qt::Checked : Qt::Unchecked);
    QTableWidgetItem* name = cell(1);
    name->setText(c.category);
    name->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cell(2)->setData(Qt::UserRole, uint(c.color));
    cell(3)->setData(Qt::UserRole, uint(c.extra.labelcolor));
}

QRect CCountAutoListCtrl::CheckBoxRect(int row) const
{
    const QRect cell = visualRect(model()->index(row, 0));
    const int box = ScaleDpiX(13);
    const int width = std::min(box, cell.width());
    const int left = cell.left() + std::min(cell.width() - box, ScaleDpiX(4));
    const int top = cell.height() > box ? cell.top() + (cell.height() - box) / 2 : cell.top();
    // The item view draws its check box at the cell's left: take the whole left part.
    return QRect(cell.left(), top, std::max(left - cell.left() + width, ScaleDpiX(20)), box);
}

void CCountAutoListCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QTableWidget::mousePressEvent(event);
        return;
    }
    ClickAt(event->position().toPoint());
}

void CCountAutoListCtrl::ClickAt(const QPoint& pos)
{
    const QModelIndex index = indexAt(pos);
    std::vector<CountAutoCategory>& list = m_owner->categories();
    const int r = index.row();
    if (!index.isValid() || r < 0 || size_t(r) >= list.size())
        return;
    const int column = index.column();
    if (column == 0) {
        if (CheckBoxRect(r).contains(pos)) {
            list[size_t(r)].param.enable = list[size_t(r)].param.enable ? 0 : 1;
            RedrawRow(r);
            m_owner->PostResegment();
        }
        selectRow(r);
        return;
    }
    if (column == 1) {
        if (r == m_activeRow) {
            if (!m_edit) {
                selectRow(r);
                m_edit = new QLineEdit(list[size_t(r)].category, viewport());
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
            EndNameEdit(true);
            m_activeRow = r;
        }
        selectRow(r);
        return;
    }
    m_activeRow = r;
    m_popupColumn = column;
    selectRow(r);
    const CountAutoCategory& c = list[size_t(r)];
    if (column == 2)
        ShowColorPopup(visualRect(index), c.color, AutoObjectColor);
    else
        ShowColorPopup(visualRect(index), c.extra.labelcolor, AutoLabelColor);
}

void CCountAutoListCtrl::EndNameEdit(bool commit)
{
    if (!m_edit)
        return;
    QLineEdit* edit = m_edit;
    m_edit = nullptr;
    const QString text = edit->text().trimmed();
    edit->hide();
    edit->deleteLater();
    std::vector<CountAutoCategory>& list = m_owner->categories();
    if (commit && !text.isEmpty() && m_activeRow >= 0 && size_t(m_activeRow) < list.size() &&
        text != list[size_t(m_activeRow)].category) {
        list[size_t(m_activeRow)].category = text;
        RedrawRow(m_activeRow);
        m_owner->PostResegment();
    }
    setFocus();
}

bool CCountAutoListCtrl::eventFilter(QObject* watched, QEvent* event)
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

void CCountAutoListCtrl::ShowColorPopup(const QRect& cell, COLORREF colour, COLORREF automatic)
{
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

void CCountAutoListCtrl::OnColorSelected(COLORREF colour)
{
    std::vector<CountAutoCategory>& list = m_owner->categories();
    if (m_activeRow < 0 || size_t(m_activeRow) >= list.size())
        return;
    CountAutoCategory& c = list[size_t(m_activeRow)];
    if (colour == CLR_NONE)
        colour = m_popupColumn == 2 ? AutoObjectColor : AutoLabelColor;
    uint32_t& stored = m_popupColumn == 2 ? c.color : c.extra.labelcolor;
    if (stored == colour)
        return;
    stored = colour;
    RedrawRow(m_activeRow);
    m_owner->PostResegment();
}

void CCountAutoListCtrl::OnColorBarClosed()
{
    m_popup = nullptr;
}

void CCountAutoListCtrl::OnColorDialog(bool open)
{
    m_owner->SetToolWindowsClosable(!open);
}
