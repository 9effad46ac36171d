// The user column, row and measurement-type dialogs.
#include "measure/panes/TypeListDlgs.h"

#include "measure/layers/MeasureHost.h"
#include "measure/panes/MeasurementPane.h"
#include "measure/panes/TypeNameRules.h"
#include "measure/propgrid/PropertyList.h"
#include "measure/propgrid/PropertyPane.h"
#include "measure/shapes/MeasureKind.h"
#include "measure/table/CatalogueEdits.h"
#include "measure/table/CatalogueFiles.h"
#include "measure/table/CatalogueJson.h"
#include "measure/table/ListLayoutEditing.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"
#include "ui/widgets/SmallDialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Shows the lists of user-defined columns, rows and measurement types for adding and deleting, and
// applies the result when a dialog is accepted. Each list dialog works on its own copy, so Cancel
// leaves the catalogues as they were. OK hands the copy to a commit function, which puts it in
// place, saves it and then refreshes the panes. That order matters: the save calls are given only
// a catalogue kind, so the new list must already be in place. The row in a list widget serves as
// the index into the copy, so both must change together.
QString TypeListText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// The connections name the QDialog slots, but accept is virtual, so an override such as
// CLuaobjDlg::accept runs on OK and can keep the dialog open by not calling the base.
QDialogButtonBox* OkCancel(QDialog* dlg)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    return buttons;
}

// Does nothing when there is no measurement pane, so a commit can run without one.
void RebuildListRows()
{
    if (CMeasurementPane* pane = MeasurementPane()) {
        pane->list()->ResetItems();
    }
}

} // namespace

// ----- names

CNameListDlg::CNameListDlg(const QString& idd, const QString& title, std::vector<Entry> entries,
                           QWidget* parent)
    : QDialog(parent), m_entries(std::move(entries))
{
    setObjectName(idd);
    setWindowTitle(title);
    auto* layout = new QHBoxLayout(this);
    m_list = new QListWidget(this);
    SetControlId(m_list, 1136);
    layout->addWidget(m_list, 1);
    auto* side = new QVBoxLayout;
    m_add = new QPushButton(QStringLiteral("Add..."), this);
    SetControlId(m_add, 1092);
    m_delete = new QPushButton(QStringLiteral("Delete"), this);
    SetControlId(m_delete, 1101);
    side->addWidget(m_add);
    side->addWidget(m_delete);
    side->addStretch(1);
    QDialogButtonBox* buttons = OkCancel(this);
    buttons->setOrientation(Qt::Vertical);
    side->addWidget(buttons);
    layout->addLayout(side);
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_list, &QListWidget::currentRowChanged, this,
            [this](int row) { m_delete->setEnabled(row >= 0); });
    i18n_dialog(this, idd);
    // Refill uses both m_list and m_delete, so it has to follow their creation.
    Refill();
}

// Rebuilds the whole list in the order of m_entries, so that row n shows m_entries[n]. OnDelete
// depends on this match; sorting one without the other would delete the wrong entry.
void CNameListDlg::Refill()
{
    m_list->clear();
    for (const Entry& e : m_entries)
        m_list->addItem(e.name);
    // After clearing, Delete has nothing to act on until currentRowChanged reports a row.
    m_delete->setEnabled(false);
}

// Compares with the dialog's own entries rather than the catalogue, so a name added a moment ago
// is refused and one just deleted can be used again before OK.
bool CNameListDlg::AddName(const QString& text)
{
    QStringList existing;
    for (const Entry& e : m_entries)
        existing << e.name;
    QString name;
    // The limit of 128 leaves 127 characters, the same length OnAdd allows in its edit.
    const QString error = CheckNewTypeName(text, existing, 128, name);
    if (!error.isEmpty()) {
        ShowDialogMessage(this, MsgIcon::Information, i18n_string(error));
        return false;
    }
    // The new guid is what lets the commit functions notice the addition, as they compare guids
    // and not names.
    m_entries.push_back({NewGuidText(), name});
    Refill();
    return true;
}

void CNameListDlg::OnAdd()
{
    // The text outlives each dialog, so a refused name is offered again for correction. The loop
    // ends on Cancel or once AddName succeeds.
    for (QString text;;) {
        CNameDlg dlg(QStringLiteral("Name"), text, true, this);
        dlg.edit()->setMaxLength(127);
        if (dlg.exec() != QDialog::Accepted)
            return;
        text = dlg.name();
        if (AddName(text))
            return;
    }
}

void CNameListDlg::OnDelete()
{
    const int row = m_list->currentRow();
    // currentRow is -1 when nothing is current, and erase needs an iterator to an existing entry.
    if (row < 0 || row >= int(m_entries.size()))
        return;
    m_entries.erase(m_entries.begin() + row);
    Refill();
}

// Returns false, with nothing replaced or saved, when the guids equal the catalogue's in number
// and order.
bool CommitColumnTypes(const std::vector<CNameListDlg::Entry>& entries)
{
    const auto& catalogue = ColumnTypeCatalogue();
    // With catalogue guids A, B, the entries A, C have the same size but differ at index 1, so the
    // commit goes on; A alone already differs in size. Testing the size first also keeps
    // catalogue[i] in range.
    bool same = entries.size() == catalogue.size();
    for (size_t i = 0; same && i < entries.size(); ++i)
        same = entries[i].guid == catalogue[i]->guid;
    if (same)
        return false;
    // The widths are saved while the list still shows the old columns, before InsertColumns sets
    // it up for the new catalogue.
    if (CMeasurementPane* pane = MeasurementPane())
        pane->list()->SaveColumnWidths();
    std::vector<std::unique_ptr<ColumnType>> list;
    for (const auto& e : entries)
        list.push_back(std::make_unique<ColumnType>(ColumnType{e.guid, e.name, true, 0}));
    ReplaceColumnTypes(std::move(list));
    // Runs between the replacement and InsertColumns, so that slots and columns both work from the
    // new catalogue.
    SyncUserColumnSlots(LiveListLayout());
    SaveCatalogue(CatalogueKind::ColumnTypes);
    SaveCatalogue(CatalogueKind::LuaObjects);
    DropAllLuaCaches();
    if (CMeasurementPane* pane = MeasurementPane()) {
        pane->list()->InsertColumns();
        pane->list()->ResetItems();
    }
    return true;
}

bool CommitRowTypes(const std::vector<CNameListDlg::Entry>& userRows)
{
    std::vector<std::unique_ptr<RowType>> list;
    for (const auto& e : userRows)
        list.push_back(std::make_unique<RowType>(RowType{e.guid, e.name}));
    // The catalogue also holds the built-in statistic rows, which CRowtypeDlg leaves out of its
    // entries. Without adding them back, an unedited list would look changed and the replacement
    // would drop them.
    AddBuiltinStatisticRows(list);
    const auto& catalogue = RowTypeList();
    bool same = list.size() == catalogue.size();
    for (size_t i = 0; same && i < list.size(); ++i)
        same = list[i]->guid == catalogue[i]->guid;
    if (same)
        return false;
    ReplaceRowTypes(std::move(list));
    SaveCatalogue(CatalogueKind::RowTypes);
    SaveCatalogue(CatalogueKind::LuaObjects);
    RebuildListRows();
    return true;
}

// Takes ownership of the list. Unlike the column and row commits it compares nothing, so each call
// replaces, saves and redraws, even for an unedited copy.
void CommitMeasurementTypes(std::vector<std::unique_ptr<MeasurementType>> list)
{
    ReplaceMeasurementTypes(std::move(list));
    SaveCatalogue(CatalogueKind::LuaObjects);
    SaveCatalogue(CatalogueKind::MeasurementTypes);
    DropAllLuaCaches();
    RebuildListRows();
    // The objects of a removed type are dissolved: the property pane no longer shows one.
    if (CPropertyPane* pane = PropertyPane())
        pane->list()->Rebuild();
    InvalidateAllMeasureViews();
}

CColtypeDlg::CColtypeDlg(QWidget* parent)
    : CNameListDlg(
          QStringLiteral("IDD_COLTYPE"), QStringLiteral("Custom Column"),
          [] {
              // This lambda runs before the base class is constructed, so it may read the
              // catalogue but no member of the dialog.
              std::vector<Entry> e;
              for (const auto& t : ColumnTypeCatalogue())
                  e.push_back({t->guid, t->name});
              return e;
          }(),
          parent)
{
}

void CColtypeDlg::accept()
{
    // The result is ignored: the dialog closes whether or not anything changed.
    CommitColumnTypes(entries());
    QDialog::accept();
}

CRowtypeDlg::CRowtypeDlg(QWidget* parent)
    : CNameListDlg(
          QStringLiteral("IDD_ROWTYPE"), QStringLiteral("Custom Row"),
          [] {
              std::vector<Entry> e;
              // Built-in statistic rows are not offered, so they cannot be deleted here;
              // CommitRowTypes puts them back.
              for (const auto& r : RowTypeList())
                  if (!IsBuiltinStatRowGuid(r->guid))
                      e.push_back({r->guid, r->name});
              return e;
          }(),
          parent)
{
}

void CRowtypeDlg::accept()
{
    CommitRowTypes(entries());
    QDialog::accept();
}

// ----- measurement types

CLuaobjDlg::CLuaobjDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("IDD_LUAOBJ"));
    setWindowTitle(TypeListText("ids_cobject"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    SetControlId(m_list, 1136);
    for (int32_t k : kSelectableMeasureKinds) {
        auto* item = new QListWidgetItem(GetKindDisplayName(MeasureKind(k)), m_list);
        // The kind is stored with the item because the row is just a position in
        // kSelectableMeasureKinds, not the kind's value.
        item->setData(Qt::UserRole, k);
    }
    m_list->setCurrentRow(3);
    layout->addWidget(m_list, 1);
    layout->addWidget(OkCancel(this));
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    i18n_dialog(this, QStringLiteral("IDD_LUAOBJ"));
}

void CLuaobjDlg::accept()
{
    QListWidgetItem* item = m_list->currentItem();
    // With no current item the dialog stays open, so an accepted dialog has a kind picked from the
    // list.
    if (!item)
        return;
    m_kind = item->data(Qt::UserRole).toInt();
    QDialog::accept();
}

CAddMeatypeDlg::CAddMeatypeDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("IDD_ADDMEATYPE"));
    setWindowTitle(TypeListText("ids_custommo"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_name = new QLineEdit(this);
    SetControlId(m_name, 1039);
    form->addRow(TypeListText("ids_name"), m_name);
    layout->addLayout(form);
    auto* row = new QHBoxLayout;
    m_kinds = new QListWidget(this);
    SetControlId(m_kinds, 1136);
    row->addWidget(m_kinds, 1);
    auto* side = new QVBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Add..."), this);
    SetControlId(add, 1092);
    m_delete = new QPushButton(QStringLiteral("Delete"), this);
    SetControlId(m_delete, 1101);
    side->addWidget(add);
    side->addWidget(m_delete);
    side->addStretch(1);
    row->addLayout(side);
    layout->addLayout(row);
    QDialogButtonBox* buttons = OkCancel(this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    connect(m_name, &QLineEdit::textChanged, this, [this] { Update(); });
    connect(m_kinds, &QListWidget::currentRowChanged, this, [this] { Update(); });
    connect(add, &QPushButton::clicked, this, [this] {
        CLuaobjDlg dlg(this);
        if (dlg.exec() == QDialog::Accepted)
            AddKind(dlg.kind());
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        // takeItem hands ownership to the caller, so the item must be deleted here. For row -1 it
        // returns null, and deleting null does nothing.
        delete m_kinds->takeItem(m_kinds->currentRow());
        Update();
    });
    i18n_dialog(this, QStringLiteral("IDD_ADDMEATYPE"));
    // Sets the starting state: with no name and no kinds, OK is disabled.
    Update();
}

// Needs m_ok and m_delete to be set. A name of spaces alone counts as empty, in line with the
// trimming in accept.
void CAddMeatypeDlg::Update()
{
    m_ok->setEnabled(!m_name->text().trimmed().isEmpty() && m_kinds->count() > 0);
    m_delete->setEnabled(m_kinds->currentRow() >= 0);
}

// Repeats are not filtered: adding kind 5 twice makes kindList return 5, 5.
void CAddMeatypeDlg::AddKind(int32_t kind)
{
    auto* item = new QListWidgetItem(GetKindDisplayName(MeasureKind(kind)), m_kinds);
    item->setData(Qt::UserRole, kind);
    Update();
}

std::vector<int32_t> CAddMeatypeDlg::kindList() const
{
    std::vector<int32_t> out;
    for (int i = 0; i < m_kinds->count(); ++i)
        out.push_back(m_kinds->item(i)->data(Qt::UserRole).toInt());
    return out;
}

void CAddMeatypeDlg::accept()
{
    const QString name = m_name->text().trimmed();
    // A name is taken if it equals, case included, the displayed name of a selectable kind or the
    // name of a type in the catalogue.
    bool taken = false;
    for (int32_t k : kSelectableMeasureKinds)
        taken |= GetKindDisplayName(MeasureKind(k)) == name;
    for (const auto& t : MeasurementTypeCatalogue())
        taken |= t->name == name;
    if (name.isEmpty() || taken) {
        m_name->setFocus();
        ShowDialogMessage(this, MsgIcon::Information,
                          TypeListText(name.isEmpty() ? "ids_errnullname" : "ids_errsamename"));
        return;
    }
    // Set only when the checks pass, so after an accepted exec name() gives the trimmed text.
    m_result = name;
    QDialog::accept();
}

CMeatypeDlg::CMeatypeDlg(QWidget* parent) : QDialog(parent), m_copy(CopyMeasurementTypes())
{
    setObjectName(QStringLiteral("IDD_MEATYPE"));
    setWindowTitle(TypeListText("ids_custommo"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    SetControlId(m_list, 1136);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({TypeListText("ids_name"), TypeListText("ids_type")});
    layout->addWidget(m_list, 1);
    auto* row = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Add..."), this);
    SetControlId(add, 1092);
    m_delete = new QPushButton(QStringLiteral("Delete"), this);
    SetControlId(m_delete, 1101);
    row->addWidget(add);
    row->addWidget(m_delete);
    row->addStretch(1);
    row->addWidget(OkCancel(this));
    layout->addLayout(row);
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            [this] { m_delete->setEnabled(!m_list->selectedItems().isEmpty()); });
    i18n_dialog(this, QStringLiteral("IDD_MEATYPE"));
    resize(520, 300);
    m_list->header()->resizeSection(0, 150);
    Refill();
}

// Keeps the tree in the order of m_copy, because OnDelete uses the top-level index to erase from
// it. A type's kinds are shown in one cell, parted by semicolons.
void CMeatypeDlg::Refill()
{
    m_list->clear();
    for (const auto& t : m_copy) {
        QStringList kinds;
        for (int32_t k : t->vec)
            kinds << GetKindDisplayName(MeasureKind(k));
        // The tree owns the item through its parent argument, and clear() frees it at the next
        // refill.
        new QTreeWidgetItem(m_list, {t->name, kinds.join(QStringLiteral("; "))});
    }
    m_delete->setEnabled(false);
}

void CMeatypeDlg::OnAdd()
{
    CAddMeatypeDlg dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The new type goes into the copy alone and reaches the catalogue when this dialog is
    // accepted.
    m_copy.push_back(std::make_unique<MeasurementType>(
        MeasurementType{NewGuidText(), dlg.name(), dlg.kindList()}));
    Refill();
}

void CMeatypeDlg::OnDelete()
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = m_list->indexOfTopLevelItem(selected.front());
    if (row >= 0 && row < int(m_copy.size()))
        m_copy.erase(m_copy.begin() + row);
    Refill();
}

void CMeatypeDlg::accept()
{
    // Moving leaves m_copy empty, so copy() no longer gives the types after OK.
    CommitMeasurementTypes(std::move(m_copy));
    QDialog::accept();
}
