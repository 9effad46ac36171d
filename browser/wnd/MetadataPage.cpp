// The "Metadata" preferences page.
#include "browser/wnd/MetadataPage.h"

#include "browser/wnd/MetadataDlgs.h"
#include "platform/i18n/I18n.h"
#include "platform/win/ScreenDpi.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"
#include "ui/widgets/ThemedControls.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Item data slot that carries the check state from DrawRow to CheckCellDelegate.
constexpr int CheckRole = Qt::UserRole + 1; // -1 no check box, 0 clear, 1 checked

// A plain function of one key, so DrawRow can also hand it to MetadataRowCellsOf as the translator
// of the cell texts.
QString Tr(const QString& key)
{
    return i18n_string(key);
}

// The enabled column: a check box of the themed size, centred in the cell less its margins.
class CheckCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // The base class goes first: it paints the background and the selection, and the glyph
        // must lie on top of them.
        QStyledItemDelegate::paint(p, option, index);
        const int state = index.data(CheckRole).toInt();
        if (state < 0)
            return;
        const QWidget* list = option.widget;
        const QSize glyph = GetThemedCheckBoxSize(list);
        const int margin = ScaleDpiX(3);
        // With a margin of 3, a cell 60 wide starting at 0 leaves 54 from x = 3; a glyph 14 wide
        // then sits at 3 + (54 - 14) / 2 = 23.
        const QRect cell = option.rect.adjusted(margin, 0, -margin, 0);
        const QRect box(cell.left() + (cell.width() - glyph.width()) / 2,
                        cell.top() + (cell.height() - glyph.height()) / 2, glyph.width(),
                        glyph.height());
        DrawCheckGlyph(*p, box, false, state == 1, true, list);
    }
};

} // namespace

// m_data is bound to the hooks' list, or to the program's own when there is none, and stays bound
// for the page's life, so a list passed in must outlive the page. The initializer reads m_hooks,
// not the moved-from parameter, which relies on m_hooks being declared before m_data.
CMetadataPage::CMetadataPage(bool astro, MetadataPageHooks hooks, QWidget* parent)
    : CPreferencesPage(parent), m_astro(astro), m_hooks(std::move(hooks)),
      m_data(m_hooks.list ? *m_hooks.list : TheMetadataList()), m_description(new QLabel(this)),
      m_list(new QTableWidget(this))
{
    // The program's lock is taken only together with the program's list. A list supplied without a
    // lock is edited unlocked.
    if (!m_hooks.list && !m_hooks.lock)
        m_hooks.lock = &MetadataListLock();
    setObjectName(QStringLiteral("IDD_METADATA"));
    auto* layout = new QVBoxLayout(this);
    SetControlId(m_description, 1141);
    m_description->setWordWrap(true);
    SetControlId(m_list, 1136);
    layout->addWidget(m_description);
    layout->addWidget(m_list, 1);
    i18n_dialog(this, QStringLiteral("IDD_METADATA"));

    m_description->setText(
        Tr(m_astro ? QStringLiteral("ids_metadescascom") : QStringLiteral("ids_metadescmicro")));
    m_list->setShowGrid(true);
    m_list->setWordWrap(false);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setHighlightSections(false);
    m_list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    const std::vector<MetadataColumn>& columns = MetadataPageColumns(m_astro);
    // The columns must exist before FillList runs, since the table takes no item outside its
    // column count.
    m_list->setColumnCount(int(columns.size()));
    for (int c = 0; c < int(columns.size()); ++c) {
        auto* header = new QTableWidgetItem(Tr(QString::fromLatin1(columns[size_t(c)].captionKey)));
        if (columns[size_t(c)].centred)
            header->setTextAlignment(Qt::AlignCenter);
        m_list->setHorizontalHeaderItem(c, header);
    }
    // The view does not take ownership of a delegate, so the list is made its parent and deletes
    // it.
    m_list->setItemDelegateForColumn(MetadataEnabledColumn(m_astro), new CheckCellDelegate(m_list));
    // Key presses go to the list, not to the page; the filter lets eventFilter catch Delete there.
    m_list->installEventFilter(this);
    connect(m_list, &QTableWidget::cellClicked, this,
            [this](int row, int column) { OnListClick(row, column); });
    connect(m_list, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int column) { OnListDblClick(row, column); });
    FillList();
}

// The page's changes to the list go through here, so that they happen under the lock when there is
// one. The lock covers just the call to change: dialogs run before it and redrawing follows it.
// The mutex is not recursive, so change must not call Edit again.
template <class Change> void CMetadataPage::Edit(Change change)
{
    if (m_hooks.lock) {
        std::lock_guard<std::mutex> guard(*m_hooks.lock);
        change(m_data);
    } else {
        change(m_data);
    }
}

void CMetadataPage::SizeColumns()
{
    const std::vector<int> widths =
        MetadataColumnWidths(m_astro, m_list->viewport()->width(), ScaleDpiX(3));
    for (int c = 0; c < int(widths.size()); ++c)
        m_list->setColumnWidth(c, widths[size_t(c)]);
}

void CMetadataPage::showEvent(QShowEvent* event)
{
    CPreferencesPage::showEvent(event);
    // The list's client width is known once the page is laid out.
    if (!m_columnsSized) {
        // Sized on the first show only, so widths the user has dragged survive when the page is
        // hidden and shown again.
        m_columnsSized = true;
        SizeColumns();
    }
}

// Setting the row count to 0 first drops the old items, so that DrawRow starts from empty cells.
// Afterwards table row r and m_rows[r] describe the same field, which the click, edit and delete
// handlers rely on.
void CMetadataPage::FillList()
{
    m_list->setRowCount(0);
    m_rows = MetadataPageRows(m_data, m_astro);
    m_list->setRowCount(int(m_rows.size()));
    for (int r = 0; r < int(m_rows.size()); ++r)
        DrawRow(r);
}

// Rewrites the cells of one row from the list, without touching m_rows. Enough after a change of
// value or check state; adding or removing a field shifts the rows and needs FillList.
void CMetadataPage::DrawRow(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    const MetadataRowCells cells = MetadataRowCellsOf(m_data, m_rows[size_t(row)], Tr);
    std::vector<QString> texts;
    if (m_astro)
        texts.push_back(cells.fits);
    texts.push_back(cells.exif);
    // The empty text holds the place of the check box column: index 2 when the FITS column leads,
    // otherwise 1. The order of these pushes has to match MetadataPageColumns and
    // MetadataEnabledColumn.
    texts.push_back(QString());
    texts.push_back(cells.value);
    texts.push_back(cells.description);
    const int enabledColumn = MetadataEnabledColumn(m_astro);
    for (int c = 0; c < int(texts.size()); ++c) {
        // Items are created on the first draw and reused later, which keeps the selection and the
        // scroll position.
        QTableWidgetItem* item = m_list->item(row, c);
        if (!item) {
            item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            m_list->setItem(row, c, item);
        }
        item->setText(texts[size_t(c)]);
        // -1 tells the delegate to draw no box. Without the role a cell would read as 0 and show a
        // clear box.
        if (c == enabledColumn)
            item->setData(CheckRole, cells.checkable ? int(cells.checked) : -1);
    }
}

// Only a click in the check box column acts. ToggleMetadataRow reports whether the row changed,
// and a row that did not is neither redrawn nor marks the page as modified.
void CMetadataPage::OnListClick(int row, int column)
{
    if (row < 0 || row >= int(m_rows.size()) || column != MetadataEnabledColumn(m_astro))
        return;
    bool toggled = false;
    Edit([&](MetadataList& list) { toggled = ToggleMetadataRow(list, m_rows[size_t(row)]); });
    if (!toggled)
        return;
    DrawRow(row);
    SetModified();
}

// In the astronomy edition the last row is the one that adds a keyword; any other row edits its
// value. Both paths get their answer from a hook or a dialog first and call Edit only afterwards,
// so the lock is not held while the user types.
void CMetadataPage::OnListDblClick(int row, int column)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    if (m_astro && row == int(m_rows.size()) - 1) {
        if (!CanAddMetadataUserField(m_data))
            return;
        std::optional<FitsAddCheck> added;
        if (m_hooks.addField) {
            added = m_hooks.addField(m_data);
        } else {
            CFitsAddDlg dialog(m_data, this);
            if (dialog.exec() == QDialog::Accepted)
                added = dialog.added();
        }
        if (!added)
            return;
        // A keyword the list refuses (one of the built-in fields) is dropped without a word.
        bool isNew = false;
        Edit([&](MetadataList& list) {
            isNew = list.AddUserField(added->keyword.toStdU16String(),
                                      added->value.toStdU16String(), added->type, true);
        });
        if (!isNew)
            return;
        SetModified();
        // A new field adds a row, so the whole table is rebuilt, then scrolled to its last row,
        // the one for adding the next keyword.
        FillList();
        m_list->scrollToItem(m_list->item(m_list->rowCount() - 1, 0));
        return;
    }
    if (column == MetadataEnabledColumn(m_astro))
        return;
    const MetadataRowId id = m_rows[size_t(row)];
    // No request means the row has no value to edit, and the double click does nothing.
    const std::optional<MetadataEditRequest> request = MetadataEditRequestOf(m_data, id);
    if (!request)
        return;
    // No value means the dialog was cancelled; an empty string is a real answer and is stored.
    std::optional<QString> text;
    if (m_hooks.editValue) {
        text = m_hooks.editValue(*request);
    } else {
        CEditDlg dialog(request->value, request->type, request->minText, request->maxText, this);
        if (dialog.exec() == QDialog::Accepted)
            text = dialog.text();
    }
    if (!text)
        return;
    // A named copy keeps the characters alive while SetValue reads them through c_str().
    const std::u16string value = text->toStdU16String();
    Edit([&](MetadataList& list) { list.SetValue(id, value.c_str()); });
    DrawRow(row);
    SetModified();
}

// Deletes the one selected row if it is a user field, after asking. With none or several rows
// selected nothing happens.
void CMetadataPage::OnDeleteKey()
{
    const QList<QTableWidgetSelectionRange> ranges = m_list->selectedRanges();
    // Rows are counted over all ranges: two separate single rows come as two ranges and give 2, as
    // one block of two does.
    int selectedRows = 0;
    for (const QTableWidgetSelectionRange& r : ranges)
        selectedRows += r.rowCount();
    if (selectedRows != 1)
        return;
    const int row = ranges.constFirst().topRow();
    if (!CanDeleteMetadataRow(m_rows, row, m_data.userFields.size(), m_astro))
        return;
    if (!AskBeforeLosingData(this, Tr(QStringLiteral("ids_deleteitem"))))
        return;
    // Copied out because FillList below rebuilds m_rows.
    const MetadataRowId position = m_rows[size_t(row)];
    Edit([&](MetadataList& list) { RemoveMetadataUserField(list, position); });
    FillList();
    m_list->scrollToItem(m_list->item(row - 1, 0));
    SetModified();
}

// Delete is consumed here, even when no row can be deleted; everything else takes the base class's
// way.
bool CMetadataPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        OnDeleteKey();
        return true;
    }
    return CPreferencesPage::eventFilter(watched, event);
}

// The edits are already in the list, so applying only has to store it and clear the modified mark.
bool CMetadataPage::OnApply()
{
    if (m_hooks.store)
        m_hooks.store();
    SetModified(false);
    return true;
}

// A second call changes nothing, so the first makeHooks stays in force. It is run anew for each
// page the sheet creates; an empty one gives default hooks, that is the program's list, its lock
// and the built-in dialogs.
void RegisterMetadataPage(std::function<MetadataPageHooks()> makeHooks)
{
    if (IsPreferencesPageRegistered("CMetadataPage"))
        return;
    RegisterPreferencesPage("CMetadataPage", [makeHooks](const PreferencesContext& context) {
        return new CMetadataPage(context.astro, makeHooks ? makeHooks() : MetadataPageHooks{});
    });
}
