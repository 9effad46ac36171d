/*
 * Shows the owning dialog's categories as table rows and turns clicks on them into changes. The
 * list keeps no copy: it reads and edits the vector that the owner hands out, and calls
 * UpdateTexts after an edit. Refill rebuilds the rows from nothing, while UpdateTexts rewrites the
 * cells in place. ClickAt sorts a click by column; the new name or colour arrives later through
 * RenameRow or OnColorSelected, so both check the row against the list again.
 */
#include "count/wnd/CountManualListCtrl.h"

#include "count/CountPalette.h"
#include "count/ManualCount.h"
#include "count/wnd/CountManualDlg.h"
#include "platform/i18n/I18n.h"
#include "platform/win/ScreenDpi.h"


namespace {

QString ManualListText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

} // namespace

CCountManualListCtrl::CCountManualListCtrl(CCountManualDlg* owner, QWidget* parent)
    : CCountCategoryList(5, parent), m_owner(owner)
{
    setHorizontalHeaderLabels({ManualListText("ids_current"), ManualListText("ids_type"),
                               ManualListText("ids_color"), ManualListText("ids_count"),
                               ManualListText("ids_perct")});
    setColumnWidth(0, ScaleDpiX(50));
    setColumnWidth(2, ScaleDpiX(50));
    setColumnWidth(3, ScaleDpiX(64));
    setColumnWidth(4, ScaleDpiX(64));
}

QTableWidgetItem* CCountManualListCtrl::Cell(int row, int column)
{
    QTableWidgetItem* cell = item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        // Without the user-checkable flag Qt does not toggle the box by itself, so the check mark
        // changes only through UpdateTexts.
        cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setItem(row, column, cell);
    }
    return cell;
}

void CCountManualListCtrl::Refill()
{
    // A name edit in progress ends before the cells under it are deleted.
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
        // A row past the last category is the total row: with three categories, rows 0 to 2 are
        // categories and row 3 is the total.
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
        // A click on the current category's box clears the choice: with row 2 current, row 2 gives
        // -1 and row 3 gives 3.
        if (CheckBoxRect(r).contains(pos))
            m_owner->PickCategory(r == m_owner->currentCategory() ? -1 : r);
        selectRow(r);
        return;
    }
    if (column == 1) {
        ClickName(index, list[size_t(r)].name);
        return;
    }
    if (column == 2) {
        // The popup reports its colour without a row, so the row is remembered here for
        // OnColorSelected.
        m_activeRow = r;
        ToggleColorPopup(visualRect(index), list[size_t(r)].color, CountPaletteColor(size_t(r)));
        return;
    }
    selectRow(r);
}

void CCountManualListCtrl::RenameRow(int row, const QString& name)
{
    std::vector<CountManualCategory>& list = m_owner->categories();
    // A negative row becomes a huge size_t and is refused by the same test.
    if (size_t(row) >= list.size() || name == list[size_t(row)].name)
        return;
    list[size_t(row)].name = name;
    UpdateTexts();
}

void CCountManualListCtrl::OnColorSelected(COLORREF colour)
{
    std::vector<CountManualCategory>& list = m_owner->categories();
    if (m_activeRow < 0 || size_t(m_activeRow) >= list.size())
        return;
    // CLR_NONE stands for the automatic colour and is resolved before the comparison, so choosing
    // it on a row that already has its palette colour changes nothing.
    if (colour == CLR_NONE)
        colour = CountPaletteColor(size_t(m_activeRow));
    CountManualCategory& c = list[size_t(m_activeRow)];
    if (c.color == colour)
        return;
    c.color = colour;
    UpdateTexts();
    m_owner->RepaintView();
}

void CCountManualListCtrl::OnColorDialog(bool open)
{
    m_owner->SetToolWindowsClosable(!open);
}
