// The grid preset manager.
#include "view/wnd/GridManDlg.h"
#include "ui/MiscSettings.h"

#include "platform/i18n/I18n.h"
#include "platform/win/ScreenDpi.h"
#include "ui/widgets/DialogLayout.h"
#include "view/GridPresetEdit.h"
#include "view/ViewServices.h"
#include "view/wnd/GridPresetRenameDlg.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

// Edits a private copy of the grid presets: the constructor takes the list by value, fills the
// table and wires the buttons, and the actions change m_presets together with the rows. Row i of
// the table stands for m_presets[i], so one index serves both. Changes that shift or replace
// entries rebuild the table through FillRows, which ends in selectRow and UpdateButtons.
// ManageGridPresets runs the dialog and puts the edited copy in the program's place only after OK.
CGridManDlg::CGridManDlg(std::vector<GridPreset> presets, QWidget* parent)
    : QDialog(parent), m_presets(std::move(presets))
{
    // The title reuses the menu command's text, so its mnemonic mark and its "..." are taken out.
    setWindowTitle(StripMnemonic(i18n_string(QStringLiteral("ids_menu_presetman")))
                       .remove(QStringLiteral("...")));
    setSizeGripEnabled(true);
    auto* layout = new QHBoxLayout(this);
    m_list = new QTreeWidget(this);
    SetControlId(m_list, 1136);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAllColumnsShowFocus(true);
    m_list->setHeaderLabels(
        {i18n_string(QStringLiteral("ids_index")), i18n_string(QStringLiteral("ids_name"))});
    m_list->setStyleSheet(QStringLiteral("QTreeView::item { border-bottom: 1px solid palette(mid); "
                                         "border-right: 1px solid palette(mid); }"));
    m_list->header()->setStretchLastSection(true);
    m_list->setColumnWidth(0, ScaleDpiX(50));
    layout->addWidget(m_list, 1);

    auto* side = new QVBoxLayout;
    const auto addButton = [&](int id, const QString& text) {
        auto* b = new QPushButton(text, this);
        SetControlId(b, id);
        side->addWidget(b);
        return b;
    };
    m_rename = addButton(1340, tr("&Rename..."));
    m_delete = addButton(1343, tr("&Delete"));
    m_up = addButton(1346, tr("Move &Up"));
    m_down = addButton(1350, tr("Move Do&wn"));
    QPushButton* import = addButton(1334, tr("&Import..."));
    QPushButton* exportButton = addButton(1329, tr("&Export..."));
    side->addStretch(1);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    SetControlId(buttons->button(QDialogButtonBox::Ok), IDOK);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
    side->addWidget(buttons);
    layout->addLayout(side);
    i18n_dialog(this, QStringLiteral("IDD_PRESETMAN"));

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_rename, &QPushButton::clicked, this, [this] { OnRename(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_up, &QPushButton::clicked, this, [this] { OnMove(true); });
    connect(m_down, &QPushButton::clicked, this, [this] { OnMove(false); });
    // UpdateButtons follows every selection change the user makes; changes made by code reach it
    // through selectRow.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnRename(); });
    connect(import, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), FileFilter());
        // The path is empty when the user cancels the file dialog.
        if (!path.isEmpty())
            ImportFrom(path);
    });
    connect(exportButton, &QPushButton::clicked, this, [this] {
        // A dialog object is used because the static save call has no way to set a default suffix;
        // with it, typing "fine" gives "fine.grid".
        QFileDialog dialog(this, QString(), QString(), FileFilter());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("grid"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            ExportTo(dialog.selectedFiles().front());
    });

    resize(ScaleDpiX(420), ScaleDpiY(300));
    // Comes last because it ends in UpdateButtons, which needs all four action buttons to exist.
    // The dialog opens with no row selected.
    FillRows(-1);
}

QString CGridManDlg::FileFilter() const
{
    return QStringLiteral("Grid Files (*.grid);;%1 (*)")
        .arg(i18n_string(QStringLiteral("ids_allfiles")));
}

// Gives -1 unless exactly one row is selected; the actions take that as nothing to do.
int CGridManDlg::selectedRow() const
{
    const QList<QTreeWidgetItem*> items = m_list->selectedItems();
    if (items.size() != 1)
        return -1;
    return m_list->indexOfTopLevelItem(items.front());
}

// A row out of range, such as -1, has no item, so the call then just clears the selection.
void CGridManDlg::selectRow(int row)
{
    m_list->clearSelection();
    if (QTreeWidgetItem* item = m_list->topLevelItem(row)) {
        item->setSelected(true);
        m_list->setCurrentItem(item);
    }
    // Called directly because clearing the tree resets its selection without a signal; after a
    // delete the buttons would otherwise keep their old states.
    UpdateButtons();
}

void CGridManDlg::FillRows(int selected)
{
    m_list->clear();
    // The tree owns the items made here. Numbers shown start at 1, so m_presets[0] appears as "1".
    for (size_t i = 0; i < m_presets.size(); ++i)
        new QTreeWidgetItem(m_list, {QString::number(i + 1), m_presets[i].name});
    selectRow(selected);
}

void CGridManDlg::UpdateButtons()
{
    const GridManButtonStates s = GridManButtons(m_presets.size(), selectedRow());
    m_rename->setEnabled(s.rename);
    m_delete->setEnabled(s.remove);
    m_up->setEnabled(s.moveUp);
    m_down->setEnabled(s.moveDown);
}

void CGridManDlg::OnRename()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // The name dialog holds a reference to m_presets; this is sound because exec blocks until it
    // closes and the list is not changed meanwhile.
    CGridPresetRenameDlg dialog(m_presets, row, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A rename moves no row, so one cell is updated in place and the selection stays.
    m_presets[size_t(row)].name = dialog.name();
    m_list->topLevelItem(row)->setText(1, dialog.name());
}

void CGridManDlg::OnDelete()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // Later entries move up by one, so the numbers must be rebuilt: deleting row 0 of three turns
    // "2" and "3" into "1" and "2".
    m_presets.erase(m_presets.begin() + row);
    FillRows(-1);
}

void CGridManDlg::OnMove(bool up)
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // MoveGridPreset works on m_presets itself, and its result is the row to select once the table
    // is refilled.
    FillRows(MoveGridPreset(m_presets, row, up));
}

// An import replaces the whole working list; it does not append. Negative results are failures,
// and the result is passed on unchanged either way.
int CGridManDlg::ImportFrom(const QString& path)
{
    // Read into a list of its own: a failed import leaves the presets shown and kept.
    std::vector<GridPreset> read;
    const int result = LoadGridPresets(path, read);
    if (result < 0) {
        ShowFileError(result);
        return result;
    }
    m_presets = std::move(read);
    FillRows(-1);
    return result;
}

int CGridManDlg::ExportTo(const QString& path)
{
    const int result = WriteGridPresetFile(path, m_presets);
    if (result < 0)
        ShowFileError(result);
    return result;
}

void CGridManDlg::ShowFileError(int result)
{
    // A failure other than the two named codes gets the general error text.
    const char* key = result == GridFileBad          ? "ids_errfileformat"
                      : result == GridFileCannotOpen ? "ids_erropenfile"
                                                     : "ids_errgeneric";
    ViewMessageBox(i18n_string(QString::fromLatin1(key)), MsgBox::IconExclamation, this);
}

bool ManageGridPresets(QWidget* parent)
{
    CGridManDlg dialog(TheGridPresets(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // SaveGridPresets takes no list, so the edited copy has to be in place before it is called.
    TheGridPresets() = dialog.presets();
    SaveGridPresets();
    return true;
}
