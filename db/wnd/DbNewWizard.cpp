// The new-database wizard.
#include "db/wnd/DbNewWizard.h"

#include "db/DbSession.h"
#include "db/wnd/DbColumnDlg.h"
#include "db/wnd/DbSourceFields.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogLayout.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWizardPage>

namespace {

// Page 1 wraps the shared field editor and lets it decide completeness. An edit in the fields
// fires their changed callback, which emits completeChanged; QWizard then asks isComplete() again
// and updates its buttons.
class SourcePage : public QWizardPage {
public:
    explicit SourcePage(CDbSourceFields* fields) : m_fields(fields)
    {
        auto* layout = new QVBoxLayout(this);
        // The layout reparents the fields to this page, so build() can create them without a
        // parent and the page deletes them.
        layout->addWidget(fields);
        fields->changed = [this] { emit completeChanged(); };
    }
    bool isComplete() const override { return m_fields->usable(); }

private:
    CDbSourceFields* m_fields;
};

} // namespace

// Stays outside the unnamed namespace because the header names a global ColumnsPage as the type of
// m_page2 and as a friend; the friendship is what lets isComplete() read the wizard's private
// m_columns.
class ColumnsPage : public QWizardPage {
public:
    explicit ColumnsPage(CDbNewWizard* wizard) : m_wizard(wizard) {}
    bool isComplete() const override
    {
        // With the three fixed columns alone the size is 3 and the page is incomplete; the first
        // user column makes it 4.
        return m_wizard->m_columns.size() > size_t(DbFirstUserColumn);
    }
    void changed() { emit completeChanged(); }

private:
    CDbNewWizard* m_wizard;
};

// The profile is kept by reference and used again when page 1 is left, so it must outlive the
// wizard.
CDbNewWizard::CDbNewWizard(RegistryProfile& profile, DbPasswordStore* passwords, QWidget* parent)
    : QWizard(parent), m_profile(profile)
{
    // Loading comes before build(), which copies these values into the page 1 fields.
    m_values.LoadFromProfile(profile, passwords);
    build();
}

CDbNewWizard::CDbNewWizard(RegistryProfile& profile, DbPasswordStore* passwords,
                           std::vector<QString> drivers, QWidget* parent)
    : QWizard(parent), m_profile(profile)
{
    m_values.LoadFromProfile(profile, passwords, std::move(drivers));
    build();
}

void CDbNewWizard::build()
{
    setWindowTitle(i18n_string(QStringLiteral("ids_db")));
    setOption(QWizard::NoBackButtonOnStartPage);
    // Seeds the fixed columns as entries 0 to 2, which the row checks in updateButtons(),
    // onDelete() and onMove() rely on.
    AddFixedDbColumns(m_columns);

    m_fields = new CDbSourceFields(true);
    m_fields->show(m_values);
    auto* page1 = new SourcePage(m_fields);
    page1->setTitle(i18n_string(QStringLiteral("ids_dbstep1")));
    addPage(page1);

    m_page2 = new ColumnsPage(this);
    m_page2->setTitle(i18n_string(QStringLiteral("ids_dbstep2")));
    m_page2->setFinalPage(true);
    auto* row = new QHBoxLayout(m_page2);
    m_list = new QTreeWidget(m_page2);
    SetControlId(m_list, 1136);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("ID"), i18n_string(QStringLiteral("ids_name")),
                             i18n_string(QStringLiteral("ids_type"))});
    m_list->header()->setSectionResizeMode(QHeaderView::Stretch);
    row->addWidget(m_list, 1);
    auto* buttons = new QVBoxLayout;
    auto button = [&](const char* text, int id) {
        auto* b = new QPushButton(QString::fromLatin1(text), m_page2);
        SetControlId(b, id);
        buttons->addWidget(b);
        return b;
    };
    QPushButton* add = button("Add...", 1092);
    m_edit = button("Edit...", 1131);
    m_delete = button("Delete", 1101);
    m_up = button("Up", 1097);
    m_down = button("Down", 1111);
    buttons->addStretch();
    row->addLayout(buttons);
    addPage(m_page2);
    i18n_dialog(m_page2, QStringLiteral("IDD_DBSTEP2"));

    connect(add, &QPushButton::clicked, this, [this] { onAdd(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { onEdit(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { onDelete(); });
    connect(m_up, &QPushButton::clicked, this, [this] { onMove(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { onMove(1); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { onEdit(); });
    // Must follow the creation of the list, the four row buttons and m_page2, since
    // updateButtons() uses them without null checks.
    refill();
    resize(640, 420);
}

// QWizard calls this on Next and on Finish, and false keeps the current page. Leaving page 1 reads
// its fields into m_values; on page 2 that read is skipped and the stored values go to
// OnDbNewFinish with the columns.
bool CDbNewWizard::validateCurrentPage()
{
    if (currentPage() != m_page2 && !m_fields->read(m_values, m_profile))
        return false;
    if (!QWizard::validateCurrentPage())
        return false;
    // Finish makes the database; when that fails (a wrong server, a refused login) the user
    // has been told why and the wizard stays open with the columns defined, to be mended
    // with Back rather than defined all over again.
    return currentPage() != m_page2 || OnDbNewFinish(m_values, m_columns);
}

// Gives -1 unless exactly one row is selected, so callers need a single range check to cover
// "nothing selected" as well.
int CDbNewWizard::selectedRow() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    return selected.size() == 1 ? m_list->indexOfTopLevelItem(selected.front()) : -1;
}

// List row i mirrors m_columns[i]. A row missing from the list is ignored, but the column is not
// checked, so m_columns must be updated before this is called.
void CDbNewWizard::setRow(int i)
{
    QTreeWidgetItem* item = m_list->topLevelItem(i);
    if (!item)
        return;
    const DbColumn& c = m_columns[size_t(i)];
    item->setText(0, c.name);
    item->setText(1, c.displayName);
    item->setText(2, DbValueKindLabel(c.kind));
}

void CDbNewWizard::refill()
{
    m_list->clear();
    for (size_t i = 0; i < m_columns.size(); ++i) {
        m_list->addTopLevelItem(new QTreeWidgetItem(m_list));
        setRow(int(i));
    }
    // Clearing the list dropped the selection, so this turns off Edit, Delete, Up and Down until a
    // row is picked.
    updateButtons();
}

// Rows 0 to 2 can be edited but neither deleted nor moved. With five columns, row 3 allows Down
// but not Up, which would push it among the fixed ones; row 4 allows Up but not Down.
void CDbNewWizard::updateButtons()
{
    const int i = selectedRow();
    const int n = m_list->topLevelItemCount();
    m_edit->setEnabled(i >= 0);
    m_delete->setEnabled(i > 2);
    m_up->setEnabled(i > 3);
    m_down->setEnabled(i > 2 && i + 1 < n);
    // Makes the wizard ask isComplete() again, so Finish follows the number of columns after an
    // add or delete.
    m_page2->changed();
}

void CDbNewWizard::onAdd()
{
    DbColumn c;
    c.visible = true;
    c.order = -1;
    // The index -1 tells the dialog that the column has no place in m_columns yet; onEdit() passes
    // the real row instead.
    CDbColumnDlg dlg(m_columns, -1, true, c, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    m_columns.push_back(dlg.column());
    m_list->addTopLevelItem(new QTreeWidgetItem(m_list));
    setRow(int(m_columns.size()) - 1);
    updateButtons();
}

void CDbNewWizard::onEdit()
{
    const int i = selectedRow();
    // A double click arrives here without going through the Edit button, so its enabled state is
    // no protection.
    if (i < 0)
        return;
    CDbColumnDlg dlg(m_columns, i, true, m_columns[size_t(i)], this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    m_columns[size_t(i)] = dlg.column();
    setRow(i);
}

void CDbNewWizard::onDelete()
{
    const int i = selectedRow();
    if (i < DbFirstUserColumn)
        return;
    // Erasing shifts the later columns down by one, so the whole list is rebuilt instead of
    // removing one row.
    m_columns.erase(m_columns.begin() + i);
    refill();
}

// Swaps the selected column with its neighbour, step being -1 or 1. With five columns, row 3
// moving up gives j = 2 and row 4 moving down gives j = 5; both are refused.
void CDbNewWizard::onMove(int step)
{
    const int i = selectedRow();
    const int j = i + step;
    if (i < DbFirstUserColumn || j < DbFirstUserColumn || j >= int(m_columns.size()))
        return;
    std::swap(m_columns[size_t(i)], m_columns[size_t(j)]);
    setRow(i);
    setRow(j);
    // The selection follows the moved column, so repeated clicks on Up or Down keep carrying the
    // same one.
    m_list->clearSelection();
    m_list->topLevelItem(j)->setSelected(true);
    m_list->setCurrentItem(m_list->topLevelItem(j));
    updateButtons();
}
