// The counting dialogs' preset button, name dialog and manager.
#include "count/wnd/CountPresetUi.h"

#include "platform/i18n/I18n.h"
#include "platform/win/FileByName.h"
#include "platform/win/ScreenDpi.h"
#include "platform/win/WholeFileWrite.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

// The owner sets the callbacks after construction. They may stay unset: without items the menu has
// no load entries, and without chosen a click on an entry does nothing.
CountPresetButton::CountPresetButton(QWidget* parent) : QPushButton(parent)
{
    setText(QStringLiteral("Preset"));
    SetControlId(this, 1542);
    connect(this, &QPushButton::clicked, this, [this] {
        QMenu* menu = BuildMenu();
        QAction* action = menu->exec(mapToGlobal(QPoint(0, height())));
        if (action && chosen) {
            // The command is copied out before the callback runs, because the action belongs to
            // the menu and dies when BuildMenu is next called. Command 0 means there is nothing to
            // report.
            const uint32_t command = action->data().toUInt();
            if (command != 0)
                chosen(command);
        }
    });
}

// Deletes the previous menu with its actions, so a pointer returned earlier is no longer valid
// after this call. The button owns the new one.
QMenu* CountPresetButton::BuildMenu()
{
    delete m_menu;
    m_menu = new QMenu(this);
    QAction* save = m_menu->addAction(i18n_string(QStringLiteral("ids_menu_presetsave")));
    save->setData(CountPresetCmd::Save);
    // An unset canSave leaves saving enabled.
    save->setEnabled(!canSave || canSave());
    m_menu->addAction(i18n_string(QStringLiteral("ids_menu_presetmanage")))
        ->setData(CountPresetCmd::Manage);
    m_menu->addSeparator();
    if (items)
        for (const CountPresetMenuItem& item : items()) {
            QAction* a = m_menu->addAction(item.text);
            a->setData(item.command);
            // An entry without a command is shown as plain, disabled text.
            a->setEnabled(item.command != 0);
        }
    return m_menu;
}

CCountPresetNameDlg::CCountPresetNameDlg(const QString& name, const QString& initial,
                                         QStringList used, QWidget* parent)
    : CNameDlg(i18n_string(QStringLiteral("ids_name")), name, true, parent), m_initial(initial),
      m_used(std::move(used))
{
    edit()->setMaxLength(63);
}

void CCountPresetNameDlg::accept()
{
    const CountPresetNameCheck check = CheckCountPresetName(edit()->text(), m_initial, m_used);
    // An empty name keeps the dialog open without a message; a name the check refuses is reported
    // and can be corrected.
    if (check.name.isEmpty())
        return;
    if (!check.accepted) {
        ShowDialogMessage(this, MsgIcon::Information,
                          i18n_string(QStringLiteral("ids_errsamename")));
        return;
    }
    // The checked name can differ from the typed one, so it goes back into the field and
    // OnChangeName runs before the dialog closes.
    edit()->setText(check.name);
    OnChangeName();
    QDialog::accept();
}

// The list stays empty here: Fill needs the virtual Count and NameAt, which cannot be called until
// the derived part exists. The constructor of CCountPreset calls it.
CCountPresetBase::CCountPresetBase(QString extension, QWidget* parent)
    : QDialog(parent), m_extension(std::move(extension))
{
    setWindowTitle(QStringLiteral("Management"));
    auto* layout = new QHBoxLayout(this);
    m_list = new QTableWidget(0, 2, this);
    SetControlId(m_list, 1136);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->setShowGrid(true);
    m_list->setHorizontalHeaderLabels(
        {i18n_string(QStringLiteral("ids_index")), i18n_string(QStringLiteral("ids_name"))});
    m_list->setColumnWidth(0, ScaleDpiX(50));
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setMinimumSize(ScaleDpiX(380), ScaleDpiY(300));
    layout->addWidget(m_list, 1);
    auto* column = new QVBoxLayout;
    auto button = [&](int id, const char* text) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        SetControlId(b, id);
        column->addWidget(b);
        return b;
    };
    m_rename = button(1340, "Rename...");
    m_remove = button(1343, "Remove");
    QPushButton* import = button(1334, "Import...");
    m_export = button(1329, "Export...");
    column->addStretch(1);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    column->addWidget(buttons);
    layout->addLayout(column);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_rename, &QPushButton::clicked, this, [this] { Rename(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { Remove(); });
    connect(m_export, &QPushButton::clicked, this, [this] { Export(); });
    connect(import, &QPushButton::clicked, this, [this] { Import(); });
    connect(m_list, &QTableWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
    i18n_dialog(this, QStringLiteral("IDD_COUNT_PRESET"));
}

// Rebuilds every row, which also renumbers the first column from 1 and drops the selection. Rename
// and Remove are therefore disabled until a row is selected again.
void CCountPresetBase::Fill()
{
    m_list->setRowCount(0);
    for (int i = 0; i < Count(); ++i) {
        m_list->insertRow(i);
        m_list->setItem(i, 0, new QTableWidgetItem(QString::number(i + 1)));
        m_list->setItem(i, 1, new QTableWidgetItem(NameAt(i)));
    }
    m_rename->setEnabled(false);
    m_remove->setEnabled(false);
    m_export->setEnabled(Count() > 0);
}

// Returns -1 unless exactly one row is selected. The comparison with Count() matters during
// Remove: with the last of three records erased, row 2 can still be selected in the table while
// Count() is already 2.
int CCountPresetBase::SelectedRow() const
{
    const QList<QTableWidgetSelectionRange> ranges = m_list->selectedRanges();
    if (ranges.size() != 1 || ranges[0].rowCount() != 1)
        return -1;
    const int row = ranges[0].topRow();
    return row < Count() ? row : -1;
}

void CCountPresetBase::OnSelectionChanged()
{
    const bool one = SelectedRow() >= 0;
    m_rename->setEnabled(one);
    m_remove->setEnabled(one);
}

void CCountPresetBase::Rename()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // The list includes the row's own name. That name is also passed as the initial one, so the
    // check receives it separately.
    QStringList used;
    for (int i = 0; i < Count(); ++i)
        used << NameAt(i);
    CCountPresetNameDlg dialog(NameAt(row), NameAt(row), used, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    SetNameAt(row, dialog.name());
    // Only this cell is updated; a call to Fill would lose the selection.
    m_list->item(row, 1)->setText(dialog.name());
}

void CCountPresetBase::Remove()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // The record goes first, since Fill reads the rows from the records that remain.
    RemoveAt(row);
    Fill();
}

void CCountPresetBase::Export()
{
    if (Count() == 0)
        return;
    const QString filter = QStringLiteral("Preset Files (*%1);;%2 (*)")
                               .arg(m_extension, i18n_string(QStringLiteral("ids_allfiles")));
    QString path = QFileDialog::getSaveFileName(this, QString(), QString(), filter);
    if (path.isEmpty())
        return;
    // The extension is added only to a name without a suffix. With ".copst", "cells" becomes
    // "cells.copst", while "cells.txt" and "CELLS.COPST" stay as typed.
    if (!path.endsWith(m_extension, Qt::CaseInsensitive) && !QFileInfo(path).suffix().size())
        path += m_extension;
    const std::vector<uint8_t> blob = Blob();
    if (blob.empty())
        return;
    if (!WriteCountPresetFile(path, CountPresetFileBytes(m_extension, blob)))
        ShowDialogMessage(this, MsgIcon::Exclamation,
                          i18n_string(QStringLiteral("ids_erropenfile")));
}

// An import replaces the whole list instead of adding to it. The change stays in the manager's own
// copy until the caller takes it over after OK.
void CCountPresetBase::Import()
{
    const QString filter = QStringLiteral("Preset Files (*%1);;%2 (*)")
                               .arg(m_extension, i18n_string(QStringLiteral("ids_allfiles")));
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), filter);
    if (path.isEmpty())
        return;
    const std::optional<std::vector<uint8_t>> bytes = ReadCountPresetFile(path);
    if (!bytes) {
        ShowDialogMessage(this, MsgIcon::Exclamation,
                          i18n_string(QStringLiteral("ids_erropenfile")));
        return;
    }
    // A file too short to hold more than the wrapping is ignored without a message. For ".copst"
    // the limit is 6 * 2 + 16 = 28 bytes. The empty result of ReadCountPresetFile also ends here.
    if (bytes->size() <= size_t(m_extension.size()) * 2 + 16)
        return;
    const std::optional<std::vector<uint8_t>> blob = CountPresetFileBlob(m_extension, *bytes);
    // TakeBlob leaves the present list alone when it fails, so a file in a wrong format or with no
    // records costs the user nothing.
    if (!blob || !TakeBlob(*blob)) {
        ShowDialogMessage(this, MsgIcon::Exclamation,
                          i18n_string(QStringLiteral("ids_errfileformat")));
        return;
    }
    Fill();
}

// The one set of hooks, created on the first call. It is returned by reference so that the program
// can install its functions; until then they are empty.
CountDialogHooks& TheCountDialogHooks()
{
    static CountDialogHooks hooks;
    return hooks;
}

// Two results mean failure: no value when the file cannot be opened, and an empty vector when it
// is too large or was not read completely.
std::optional<std::vector<uint8_t>> ReadCountPresetFile(const QString& path)
{
    QFile file;
    if (!OpenFileByName(file, path, QIODevice::ReadOnly))
        return std::nullopt;
    // Preset lists are small: a file far larger than any list is not one.
    constexpr qint64 Largest = qint64(64) << 20;
    // The limit is 64 * 1024 * 1024 = 67108864 bytes and is tested before reading, so an oversized
    // file is never loaded into memory.
    if (file.size() > Largest)
        return std::vector<uint8_t>();
    const QByteArray all = file.readAll();
    if (all.size() != file.size())
        return std::vector<uint8_t>();
    return std::vector<uint8_t>(all.begin(), all.end());
}

bool WriteCountPresetFile(const QString& path, const std::vector<uint8_t>& bytes)
{
    return WriteWholeFile(
        path, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
        nullptr);
}
