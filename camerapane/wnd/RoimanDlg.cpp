// CRoimanDlg: the working copy of one resolution's ROI presets and its files.
#include "camerapane/wnd/RoimanDlg.h"

#include "camerapane/records/PresetRecord.h"
#include "camerapane/wnd/CameraPaneServices.h"
#include "platform/i18n/I18n.h"
#include "platform/win/FileByName.h"
#include "platform/win/WholeFileWrite.h"
#include "ui/widgets/SmallDialogs.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Edits a private copy of one resolution's ROI presets; the caller reads the result through
// presets() after the dialog closes. Each change goes to m_presets first, and FillRows then
// rebuilds the list from it, so row numbers and vector indexes stay equal. The tick in the
// defaults column travels the other way: itemChanged compares it with the stored flag and calls
// ToggleDefault. Files are read and written for the model name and resolution index given at
// construction.
QString RoiFileFilter()
{
    return QStringLiteral("ROI Preset Files (*.roi);;%1 (*)").arg(i18n_string("ids_allfiles"));
}

// Renaming: an unchanged name is fine, another preset's name is refused.
class RenameDlg : public CNameDlg {
public:
    RenameDlg(const QString& current, QStringList others, QWidget* parent)
        : CNameDlg(i18n_string("ids_name"), current, true, parent), m_others(std::move(others))
    {
        edit()->setMaxLength(RoiPresetMaxNameLength);
    }
    void accept() override
    {
        // The typed name is trimmed before the comparison, so added blanks cannot get round the
        // duplicate check. The early return leaves the dialog open.
        if (m_others.contains(edit()->text().trimmed())) {
            PaneServices().messageBox(i18n_string("ids_errsamename"), MsgBox::IconInformation,
                                      this);
            return;
        }
        CNameDlg::accept();
    }

private:
    QStringList m_others;
};

} // namespace

// Only the code for another mode is treated specially here; the rest share the messages of the
// camera presets.
const char* RoiImportMessageKey(int code)
{
    return code == PresetError::OtherMode ? "ids_errresolution" : PresetErrorMessageKey(code);
}

CRoimanDlg::CRoimanDlg(std::vector<RoiPreset> presets, RoiModel model, uint32_t resolutionIndex,
                       QWidget* parent)
    : QDialog(parent), m_presets(std::move(presets)), m_model(std::move(model)),
      m_index(resolutionIndex)
{
    setObjectName(QStringLiteral("IDD_ROIMAN"));
    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("1136"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({i18n_string("ids_name"), i18n_string("ids_defaults"),
                             i18n_string("ids_width"), i18n_string("ids_height"),
                             i18n_string("ids_xoff"), i18n_string("ids_yoff")});
    m_delete = new QPushButton(QStringLiteral("Delete"));
    m_rename = new QPushButton(QStringLiteral("Rename..."));
    auto* importButton = new QPushButton(QStringLiteral("Import..."));
    m_export = new QPushButton(QStringLiteral("Export..."));
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_delete, m_rename, importButton, m_export})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_rename, &QPushButton::clicked, this, [this] { OnRename(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    // itemChanged also reports changes other than a tick, so the handler acts only when column 1
    // disagrees with the stored flag. Ticking a row whose def is 0 gives true != false and toggles
    // it; a change that leaves both equal does nothing.
    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        const int row = m_list->indexOfTopLevelItem(item);
        if (column == 1 && row >= 0 &&
            (item->checkState(1) == Qt::Checked) != (m_presets[size_t(row)].def != 0))
            ToggleDefault(row);
    });
    connect(importButton, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getOpenFileName(this, QString(), QString(), RoiFileFilter());
        if (!path.isEmpty())
            ImportFrom(path);
    });
    connect(m_export, &QPushButton::clicked, this, [this] {
        QString path = QFileDialog::getSaveFileName(this, QString(), QString(), RoiFileFilter());
        if (path.isEmpty())
            return;
        // Only a name without a suffix is extended: "left" becomes "left.roi".
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".roi");
        ExportTo(path); // a failed export is silent
    });
    // The fill ends in UpdateButtons, so the member buttons must exist by now.
    FillRows();
}

void CRoimanDlg::FillRows()
{
    // Keeps the rebuild from being taken for user action: while blocked, the list raises neither
    // itemChanged nor itemSelectionChanged.
    const QSignalBlocker block(m_list);
    m_list->clear();
    for (const RoiPreset& p : m_presets) {
        // The preset stores edges, while the list shows sizes and offsets: left 100 and right 740
        // give width 640 and x offset 100.
        auto* item = new QTreeWidgetItem(
            {QString::fromStdU16String(p.name), QString(), QString::number(p.right - p.left),
             QString::number(p.bottom - p.top), QString::number(p.left), QString::number(p.top)});
        item->setCheckState(1, p.def ? Qt::Checked : Qt::Unchecked);
        m_list->addTopLevelItem(item);
    }
    // Needed because the selection signal was blocked during the fill, and the rebuilt list has no
    // selected row.
    UpdateButtons();
}

int CRoimanDlg::selectedRow() const
{
    const QList<QTreeWidgetItem*> items = m_list->selectedItems();
    // Gives -1 without a selection, which OnDelete and OnRename test before indexing m_presets.
    return items.size() == 1 ? m_list->indexOfTopLevelItem(items.front()) : -1;
}

void CRoimanDlg::UpdateButtons()
{
    const bool one = selectedRow() >= 0;
    m_delete->setEnabled(one);
    m_rename->setEnabled(one);
    // Export writes the whole list, so it depends on there being a preset and not on a selected
    // row.
    m_export->setEnabled(!m_presets.empty());
}

void CRoimanDlg::ToggleDefault(int row)
{
    if (row < 0 || size_t(row) >= m_presets.size())
        return;
    // The new state is worked out before the flags are cleared; afterwards the row would look
    // unset either way. With row 0 as default, toggling row 2 clears row 0 and sets row 2;
    // toggling row 2 again leaves no default.
    const bool set = !m_presets[size_t(row)].def;
    if (set)
        for (RoiPreset& p : m_presets)
            p.def = 0;
    m_presets[size_t(row)].def = set ? 1 : 0;
    FillRows();
}

void CRoimanDlg::OnDelete()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // Deleting the default preset does not appoint another, so the list may be left without one.
    m_presets.erase(m_presets.begin() + row);
    FillRows();
}

void CRoimanDlg::OnRename()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    QStringList others;
    // The row's own name is left out, so that confirming it unchanged is not taken for a
    // duplicate.
    for (size_t i = 0; i < m_presets.size(); ++i)
        if (int(i) != row)
            others << QString::fromStdU16String(m_presets[i].name);
    RenameDlg dlg(QString::fromStdU16String(m_presets[size_t(row)].name), others, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    m_presets[size_t(row)].name = dlg.name().left(RoiPresetMaxNameLength).toStdU16String();
    FillRows();
}

int CRoimanDlg::ImportFrom(const QString& path)
{
    QFile file;
    // ROI lists are small; a file this size is not one.
    constexpr qint64 MaxFileSize = 16 * 1024 * 1024;
    // A file that cannot be opened or holds no bytes is reported alike.
    int result = PresetError::OpenFile;
    // The size is checked before reading, so a huge file is never loaded into memory.
    if (OpenFileByName(file, path, QIODevice::ReadOnly) && file.size() > 0 &&
        file.size() <= MaxFileSize) {
        const QByteArray blob = file.readAll();
        // An index beyond the model's resolutions yields a size of 0 by 0 instead of reading past
        // the end of the list.
        const auto [w, h] = m_index < m_model.resolutions.size()
                                ? m_model.resolutions[m_index]
                                : std::pair<int32_t, int32_t>{0, 0};
        result = ReadRoiPresetBlob(blob, m_model.name, m_index, w, h, m_presets);
    } else if (file.isOpen() && file.size() > MaxFileSize) {
        // Reached only when the file did open but is over the limit, so the user hears of a wrong
        // format and not of a failed open.
        result = PresetError::FileFormat;
    }
    if (result < 0) {
        PaneServices().messageBox(i18n_string(QString::fromLatin1(RoiImportMessageKey(result))),
                                  MsgBox::IconExclamation, this);
        return result;
    }
    FillRows();
    return 0;
}

bool CRoimanDlg::ExportTo(const QString& path) const
{
    // Stores the model name and resolution index with the presets; ImportFrom passes the same two
    // to the reader.
    return WriteWholeFile(path, WriteRoiPresetBlob(m_presets, m_model.name, m_index), nullptr);
}
