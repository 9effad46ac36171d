// The category list of the automatic counting dialog.
#include "count/wnd/CountAutoListCtrl.h"

#include "count/wnd/CountAutoDlg.h"
#include "platform/i18n/I18n.h"
#include "platform/win/ScreenDpi.h"
#include "view/wnd/ScopeView.h"

namespace {

// A COLORREF holds red in its lowest byte, so this is red and the next one green. They are the
// defaults of columns 2 and 3.
constexpr COLORREF AutoObjectColor = 0x0000FF;
constexpr COLORREF AutoLabelColor = 0x00FF00;

} // namespace

CCountAutoListCtrl::CCountAutoListCtrl(CCountAutoDlg* owner, QWidget* parent)
    : CCountCategoryList(4, parent), m_owner(owner)
{
    setShowGrid(false);
    setHorizontalHeaderLabels(
        {i18n_string(QStringLiteral("ids_en")), i18n_string(QStringLiteral("ids_cate")),
         i18n_string(QStringLiteral("ids_color")), i18n_string(QStringLiteral("ids_llcolor"))});
    const QFontMetrics metrics(font());
    // The name column is left out here. The others take the header text plus 16 pixels, but no
    // less than the scaled minimum: a 30-pixel text gives 46.
    for (int c : {0, 2, 3}) {
        const int width = metrics.horizontalAdvance(horizontalHeaderItem(c)->text()) + 16;
        setColumnWidth(c, std::max(ScaleDpiX(24), width));
    }
}

// An open name edit is ended first, because after the refill its row may show a different
// category.
void CCountAutoListCtrl::Refill()
{
    EndNameEdit(false);
    const std::vector<CountAutoCategory>& list = m_owner->categories();
    setRowCount(int(list.size()));
    for (int i = 0; i < int(list.size()); ++i)
        RedrawRow(i);
}

// Cells are created on first use and reused afterwards. They are neither editable nor checkable by
// the table itself; ClickAt makes those changes in the category and then calls this to show them.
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

// Decides by column: 0 switches the category on or off, 1 goes to the name handling, and 2 and 3
// open the colour popup for the object and the label.
void CCountAutoListCtrl::ClickAt(const QPoint& pos)
{
    const QModelIndex index = indexAt(pos);
    std::vector<CountAutoCategory>& list = m_owner->categories();
    const int r = index.row();
    if (!index.isValid() || r < 0 || size_t(r) >= list.size())
        return;
    const int column = index.column();
    if (column == 0) {
        // Only a hit on the box itself toggles; a click elsewhere in the column just selects the
        // row.
        if (CheckBoxRect(r).contains(pos)) {
            list[size_t(r)].param.enable = list[size_t(r)].param.enable ? 0 : 1;
            RedrawRow(r);
            m_owner->PostResegment();
        }
        selectRow(r);
        return;
    }
    if (column == 1) {
        ClickName(index, list[size_t(r)].category);
        return;
    }
    // Kept for OnColorSelected, which receives a colour but neither row nor column.
    m_activeRow = r;
    m_popupColumn = column;
    selectRow(r);
    const CountAutoCategory& c = list[size_t(r)];
    if (column == 2)
        ToggleColorPopup(visualRect(index), c.color, AutoObjectColor);
    else
        ToggleColorPopup(visualRect(index), c.extra.labelcolor, AutoLabelColor);
}

void CCountAutoListCtrl::RenameRow(int row, const QString& name)
{
    std::vector<CountAutoCategory>& list = m_owner->categories();
    // A negative row becomes a huge unsigned number and is refused by the same comparison. An
    // unchanged name returns too, which saves a needless segmentation.
    if (size_t(row) >= list.size() || name == list[size_t(row)].category)
        return;
    list[size_t(row)].category = name;
    RedrawRow(row);
    m_owner->PostResegment();
}

void CCountAutoListCtrl::OnColorSelected(COLORREF colour)
{
    std::vector<CountAutoCategory>& list = m_owner->categories();
    // The remembered row is checked again, as the list may have become shorter since the popup was
    // opened.
    if (m_activeRow < 0 || size_t(m_activeRow) >= list.size())
        return;
    CountAutoCategory& c = list[size_t(m_activeRow)];
    // CLR_NONE selects the column's default. It is resolved before the comparison, so picking the
    // default when it is already stored changes nothing.
    if (colour == CLR_NONE)
        colour = m_popupColumn == 2 ? AutoObjectColor : AutoLabelColor;
    uint32_t& stored = m_popupColumn == 2 ? c.color : c.extra.labelcolor;
    if (stored == colour)
        return;
    stored = colour;
    RedrawRow(m_activeRow);
    m_owner->PostResegment();
}

// The flag is inverted: the tool windows cannot be closed while the colour dialog is open.
void CCountAutoListCtrl::OnColorDialog(bool open)
{
    m_owner->SetToolWindowsClosable(!open);
}
