// CTargetPage: observation targets of the astronomy edition.
#include "app/TargetPage.h"

#include "app/TargetFile.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogLayout.h"
#include "view/CaptureFolderCheck.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// An empty result means the name was appended; a value means it was refused and the list is
// unchanged.
std::optional<QString> TargetListEdit::Add(const QString& name)
{
    for (const QString& n : names)
        if (n == name)
            return n;
    names.append(name);
    return std::nullopt;
}

// Row 0 has nothing above it. The -1 that selectedRow gives for no selection is refused as well,
// so the button handlers pass their row on unchecked.
bool TargetListEdit::MoveUp(int i)
{
    if (i <= 0 || i >= names.size())
        return false;
    names.swapItemsAt(i, i - 1);
    return true;
}

bool TargetListEdit::MoveDown(int i)
{
    // The last row cannot go down: of three names only rows 0 and 1 can.
    if (i < 0 || i + 1 >= names.size())
        return false;
    names.swapItemsAt(i, i + 1);
    return true;
}

bool TargetListEdit::Remove(int i)
{
    if (i < 0 || i >= names.size())
        return false;
    names.removeAt(i);
    return true;
}

CTargetNameDlg::CTargetNameDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("IDD_NAME"));
    setWindowTitle(i18n_string(QStringLiteral("ids_target")));
    m_edit = new QLineEdit(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    // The edit starts empty and textChanged comes only with a change, so OK has to be disabled by
    // hand first.
    m_ok->setEnabled(false);
    connect(m_edit, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_ok->setEnabled(!t.trimmed().isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &CTargetNameDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CTargetNameDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    i18n_dialog(this, "IDD_NAME");
}

// Checks the trimmed text again, so a blank name keeps the dialog open however accept is reached.
// name() gives the trimmed text.
void CTargetNameDlg::accept()
{
    m_name = m_edit->text().trimmed();
    if (!m_name.isEmpty())
        QDialog::accept();
}

// The page edits its own list, filled from the context; the program gets it back only through
// m_setTargets in OnApply.
CTargetPage::CTargetPage(const PreferencesContext& context, TargetPageHooks hooks, QWidget* parent)
    : CPreferencesPage(parent), m_hooks(std::move(hooks)), m_setTargets(context.setTargetList)
{
    setObjectName(QStringLiteral("IDD_TARGET"));
    m_list.names = context.targets;
    m_view = new QTreeWidget(this);
    m_view->setColumnCount(2);
    m_view->setHeaderLabels(
        {i18n_string(QStringLiteral("ids_index")), i18n_string(QStringLiteral("ids_name"))});
    m_view->setRootIsDecorated(false);
    m_view->header()->resizeSection(0, 50);
    // The position in this array is the button's index in m_buttons, which the connections below,
    // UpdateButtons and button() rely on. A new label needs all of them changed.
    const char* labels[6] = {"Add...", "Remove", "Up", "Down", "Import...", "Export..."};
    auto* column = new QVBoxLayout;
    for (int i = 0; i < 6; ++i) {
        m_buttons[i] = new QPushButton(QString::fromLatin1(labels[i]), this);
        column->addWidget(m_buttons[i]);
    }
    column->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addLayout(column);
    i18n_dialog(this, "IDD_TARGET");
    connect(m_buttons[0], &QPushButton::clicked, this, &CTargetPage::OnAdd);
    connect(m_buttons[1], &QPushButton::clicked, this, &CTargetPage::OnRemove);
    connect(m_buttons[2], &QPushButton::clicked, this, &CTargetPage::OnUp);
    connect(m_buttons[3], &QPushButton::clicked, this, &CTargetPage::OnDown);
    connect(m_buttons[4], &QPushButton::clicked, this, &CTargetPage::OnImport);
    connect(m_buttons[5], &QPushButton::clicked, this, &CTargetPage::OnExport);
    connect(m_view, &QTreeWidget::itemSelectionChanged, this, &CTargetPage::UpdateButtons);
    // Comes last because it ends in UpdateButtons, which needs the view and the buttons to exist.
    RefreshList(-1);
}

// The index in the view is also the index in m_list.names, as RefreshList adds the rows in list
// order. No selection, or more than one row, gives -1.
int CTargetPage::selectedRow() const
{
    const QList<QTreeWidgetItem*> selected = m_view->selectedItems();
    return selected.size() == 1 ? m_view->indexOfTopLevelItem(selected.front()) : -1;
}

// Up and Down stay enabled on the first and last row too; there MoveUp and MoveDown refuse and
// nothing changes.
void CTargetPage::UpdateButtons()
{
    const int row = selectedRow();
    m_buttons[1]->setEnabled(row >= 0);
    m_buttons[2]->setEnabled(row >= 0 && m_list.names.size() >= 2);
    m_buttons[3]->setEnabled(row >= 0 && m_list.names.size() >= 2);
}

// Rebuilds every row from m_list, so it must follow each change of the names. The shown numbers
// start at 1 while select counts from 0; -1 or an index past the end leaves no row selected.
void CTargetPage::RefreshList(int select)
{
    m_view->clear();
    for (int i = 0; i < m_list.names.size(); ++i)
        m_view->addTopLevelItem(new QTreeWidgetItem({QString::number(i + 1), m_list.names[i]}));
    if (select >= 0 && select < m_view->topLevelItemCount()) {
        m_view->setCurrentItem(m_view->topLevelItem(select));
        m_view->topLevelItem(select)->setSelected(true);
    }
    // Called directly because the number of names may have changed without a selection signal.
    UpdateButtons();
}

void CTargetPage::OnAdd()
{
    // A missing hook counts as a cancelled dialog.
    const std::optional<QString> name = m_hooks.askName ? m_hooks.askName() : std::nullopt;
    if (!name || name->isEmpty())
        return;
    // A duplicate is reported, if there is a hook for it, and leaves the page unmodified.
    if (const std::optional<QString> existing = m_list.Add(*name)) {
        if (m_hooks.inform)
            m_hooks.inform(i18n_string(QStringLiteral("ids_sametarget")).arg(*existing));
        return;
    }
    SetModified();
    RefreshList(-1);
}

void CTargetPage::OnRemove()
{
    if (m_list.Remove(selectedRow())) {
        RefreshList(-1);
        SetModified();
    }
}

void CTargetPage::OnUp()
{
    const int row = selectedRow();
    if (m_list.MoveUp(row)) {
        // The selection follows the moved name, so repeated clicks carry it further up.
        RefreshList(row - 1);
        SetModified();
    }
}

void CTargetPage::OnDown()
{
    const int row = selectedRow();
    if (m_list.MoveDown(row)) {
        RefreshList(row + 1);
        SetModified();
    }
}

void CTargetPage::OnImport()
{
    const QString path = m_hooks.openFile ? m_hooks.openFile() : QString();
    if (path.isEmpty())
        return;
    // A damaged file changes nothing.
    QStringList read;
    // Read into a local list, since ReadTargetFile clears its list at once and may leave it half
    // filled on failure.
    if (!ReadTargetFile(path, read))
        return;
    m_list.names = read;
    RefreshList(-1);
}

void CTargetPage::OnExport()
{
    const QString path = m_hooks.saveFile ? m_hooks.saveFile() : QString();
    // The order of the conditions matters: an empty path skips the write, and the write comes
    // before the test of the hook, so the file is written even when nobody can be informed. What
    // goes out is the page's present list, with edits not yet applied.
    if (QString why; !path.isEmpty() && !WriteTargetFile(path, m_list.names, &why) &&
                     m_hooks.inform)
        m_hooks.inform(UnwritableFolderText(path, why));
}

// Hands over the whole list, not the single edits, and then clears the modified mark.
bool CTargetPage::OnApply()
{
    if (m_setTargets)
        m_setTargets(m_list.names);
    SetModified(false);
    return true;
}

void RegisterTargetPage(std::function<TargetPageHooks(QWidget* page)> makeHooks)
{
    // The first registration wins; a later call with other hooks has no effect.
    if (IsPreferencesPageRegistered("CTargetPage"))
        return;
    RegisterPreferencesPage("CTargetPage", [makeHooks](const PreferencesContext& context) {
        // The page is made with empty hooks first because makeHooks needs the finished page as its
        // argument. It runs once for each page created.
        auto* page = new CTargetPage(context, {});
        if (makeHooks)
            page->setHooks(makeHooks(page));
        return page;
    });
}
