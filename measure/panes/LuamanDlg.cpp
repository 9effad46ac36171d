// The Lua manager.
#include "measure/panes/LuamanDlg.h"

#include "measure/layers/MeasureHost.h"
#include "measure/layers/MeasurementTypes.h"
#include "measure/panes/LuaDlg.h"
#include "measure/panes/MeasurementPane.h"
#include "measure/props/KindTokens.h"
#include "measure/shapes/MeasureKind.h"
#include "measure/table/CatalogueEdits.h"
#include "measure/table/CatalogueFiles.h"
#include "measure/table/MeasureListLayout.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Edits the Lua objects on a copy and puts them in force on OK. The dialog copies the live objects
// when it is built; adding and deleting change only that copy, and Refill rebuilds the tree from
// it after a change. accept() moves the copy into CommitLuaObjects, which replaces, saves and
// redraws. Cancelling leaves the live list alone.
QString LuamanText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

} // namespace

// A user column gives its own name, otherwise the built-in caption is used, and a column with
// neither stays blank. The object text depends on draw: one value means a measurement type looked
// up by guid, one a row type held by pointer, and the rest are taken as a kind. A type or row type
// that is not found leaves the text empty.
QStringList LuaObjectRowTexts(const LuaObject& o)
{
    QString column;
    if (o.column)
        column = o.column->name;
    else if (const char* key = BuiltinColumnCaptionKey(o.mtype))
        column = LuamanText(key);
    QString object;
    if (o.draw == kLuaDrawObjects) {
        if (const MeasurementType* t = FindMeasurementType(o.mguid))
            object = t->name;
    } else if (o.draw == kLuaDrawRowType) {
        if (o.rowType)
            object = o.rowType->name;
    } else {
        object = GetKindDisplayName(MeasureKind(o.draw));
    }
    return {column, object, LuamanText(ValueKindDisplayKey(ValueKind(uint8_t(o.valueKind))))};
}

// The order matters: the new list is in place before it is saved, and the caches are dropped
// before the list and the views ask for values again, so they do not pick up results cached for
// the old objects.
void CommitLuaObjects(std::vector<std::unique_ptr<LuaObject>> list)
{
    ReplaceLuaObjects(std::move(list));
    SaveCatalogue(CatalogueKind::LuaObjects);
    DropAllLuaCaches();
    if (CMeasurementPane* pane = MeasurementPane()) {
        pane->list()->ResetItems();
    }
    InvalidateAllMeasureViews();
}

CLuamanDlg::CLuamanDlg(QWidget* parent) : QDialog(parent), m_copy(CopyLuaObjects())
{
    setObjectName(QStringLiteral("IDD_LUAMAN"));
    setWindowTitle(QStringLiteral("Custom Calculation"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    SetControlId(m_list, 1136);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHeaderLabels(
        {LuamanText("ids_column"), LuamanText("ids_cobject"), LuamanText("ids_type")});
    m_list->header()->setDefaultAlignment(Qt::AlignCenter);
    layout->addWidget(m_list, 1);
    auto* row = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral("Add..."), this);
    SetControlId(m_add, 1101);
    m_delete = new QPushButton(QStringLiteral("Delete"), this);
    SetControlId(m_delete, 1092);
    row->addWidget(m_add);
    row->addWidget(m_delete);
    row->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    row->addWidget(buttons);
    layout->addLayout(row);
    connect(buttons, &QDialogButtonBox::accepted, this, &CLuamanDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            [this] { m_delete->setEnabled(!m_list->selectedItems().isEmpty()); });
    i18n_dialog(this, QStringLiteral("IDD_LUAMAN"));
    resize(560, 320);
    Refill();
}

void CLuamanDlg::Refill()
{
    m_list->clear();
    for (const auto& o : m_copy) {
        auto* item = new QTreeWidgetItem(m_list, LuaObjectRowTexts(*o));
        // The guid travels with the row, so OnDelete finds the object by identity and not by
        // position.
        item->setData(0, Qt::UserRole, QString::fromStdString(o->guid));
        item->setTextAlignment(1, Qt::AlignCenter);
        item->setTextAlignment(2, Qt::AlignCenter);
    }
    for (int c = 0; c < 3; ++c)
        m_list->header()->resizeSection(c, 170);
    m_delete->setEnabled(false);
}

void CLuamanDlg::OnAdd()
{
    // The dialog checks against the copy, so objects added here but not yet committed count as
    // existing too.
    CLuaDlg dlg(m_copy, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    if (std::unique_ptr<LuaObject> o = dlg.TakeObject()) {
        m_copy.push_back(std::move(o));
        Refill();
    }
}

void CLuamanDlg::OnDelete()
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    if (!AskBeforeLosingData(this, LuamanText("ids_deleteitem")))
        return;
    // A string of its own: a reference to the guid inside the object would dangle once erase_if
    // destroys that object.
    const std::string guid = selected.front()->data(0, Qt::UserRole).toString().toStdString();
    std::erase_if(m_copy, [&guid](const auto& o) { return o->guid == guid; });
    Refill();
}

void CLuamanDlg::accept()
{
    // The move leaves m_copy empty, so nothing may read the copy after OK.
    CommitLuaObjects(std::move(m_copy));
    QDialog::accept();
}
