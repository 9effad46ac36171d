// The composite's preset dialogs and the ".ccp" file roads.
#include "multiimage/wnd/CompositePresetDlgs.h"

#include "platform/i18n/I18n.h"
#include "platform/win/FileByName.h"
#include "platform/win/WholeFileWrite.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"
#include "ui/widgets/ListCtrlCy.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Lets the user rename, remove, export and import composite presets and put source images in
// order. The dialogs edit their own copies, so list row and vector index must stay equal: most
// changes go to the vector first and then rebuild the list through Fill, which also refreshes the
// buttons. The management dialog opens the name dialog to get a checked name before it calls
// Rename, and its file buttons pass through ReadPresetFile and WritePresetFile. Names are UTF-16
// strings in the presets and are converted at the border to Qt, as here.
std::u16string PresetDlgToU16(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

// The length is passed along, so the text does not end at an embedded null character.
QString PresetDlgFromU16(const std::u16string& s)
{
    return QString::fromUtf16(s.data(), qsizetype(s.size()));
}

QString PresetFilter()
{
    return QStringLiteral("Color Composite Preset Files (*.ccp);;%1 (*)")
        .arg(i18n_string(QStringLiteral("ids_allfiles")));
}

// 64 << 20 is 67,108,864 bytes; a file of exactly this size is still read.
constexpr qint64 MaxPresetFileBytes = 64 << 20;

} // namespace

// Returns nothing on failure, which differs from the empty vector that an empty file gives.
std::optional<std::vector<uint8_t>> ReadPresetFile(const QString& path)
{
    QFile f;
    // The size is tested before readAll, so an oversized file is never loaded into memory.
    if (!OpenFileByName(f, path, QIODevice::ReadOnly) || f.size() > MaxPresetFileBytes)
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    // readAll reports no error of its own; a short result is the sign that reading broke off.
    if (bytes.size() != f.size())
        return std::nullopt;
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool WritePresetFile(const QString& path, const std::vector<uint8_t>& bytes)
{
    return WriteWholeFile(
        path, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
        nullptr);
}

CCompositeNameDlg::CCompositeNameDlg(const std::vector<CompositePreset>& presets,
                                     const QString& initial, QWidget* parent)
    : CNameDlg(QStringLiteral("Name"), initial, true, parent), m_presets(presets),
      m_initial(initial)
{
    // Limits typing only; accept cuts the trimmed text to the preset name limit as well.
    edit()->setMaxLength(64);
    i18n_dialog(this, QStringLiteral("IDD_NAME"));
}

void CCompositeNameDlg::accept()
{
    const QString text = edit()->text().trimmed().left(int(MaxCompositePresetName));
    // Returning without QDialog::accept keeps the dialog open, here and after the duplicate
    // message.
    if (text.isEmpty())
        return;
    // The presets include the one being renamed, so its unchanged name would collide with itself;
    // it is let through untested. The comparison is exact: "Red" and "red" count as different
    // names.
    if (m_initial.isEmpty() || text != m_initial) {
        const std::u16string wanted = PresetDlgToU16(text);
        for (const CompositePreset& p : m_presets)
            if (p.name == wanted) {
                ShowDialogMessage(this, MsgIcon::Information,
                                  i18n_string(QStringLiteral("ids_errsamename")));
                return;
            }
    }
    m_chosen = text;
    QDialog::accept();
}

// The presets come in by value, so edits touch this dialog's copy and Cancel leaves the caller's
// list as it was.
CCompositeManDlg::CCompositeManDlg(std::vector<CompositePreset> presets, QWidget* parent)
    : QDialog(parent), m_presets(std::move(presets))
{
    setWindowTitle(QStringLiteral("Management"));
    auto* top = new QHBoxLayout(this);
    m_list = new CListCtrlEx(this);
    SetControlId(m_list, 1136);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels(
        {i18n_string(QStringLiteral("ids_index")), i18n_string(QStringLiteral("ids_name"))});
    m_list->setColumnWidth(0, 50);
    top->addWidget(m_list, 1);
    auto* side = new QVBoxLayout;
    m_rename = new QPushButton(QStringLiteral("Rename..."), this);
    SetControlId(m_rename, 1340);
    m_remove = new QPushButton(QStringLiteral("Remove"), this);
    SetControlId(m_remove, 1343);
    m_export = new QPushButton(QStringLiteral("Export..."), this);
    SetControlId(m_export, 1329);
    auto* import = new QPushButton(QStringLiteral("Import..."), this);
    SetControlId(import, 1334);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    for (QPushButton* b : {m_rename, m_remove, m_export, import})
        side->addWidget(b);
    side->addStretch(1);
    side->addWidget(ok);
    side->addWidget(cancel);
    top->addLayout(side);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_rename, &QPushButton::clicked, this, [this] {
        const QList<QTreeWidgetItem*> s = m_list->selectedItems();
        if (s.size() != 1)
            return;
        const int row = m_list->indexOfTopLevelItem(s.front());
        // Passing the current name as the initial text is what exempts it from the duplicate test
        // in the name dialog.
        CCompositeNameDlg dlg(m_presets, PresetDlgFromU16(m_presets[size_t(row)].name), this);
        if (dlg.exec() == QDialog::Accepted)
            Rename(row, dlg.chosen());
    });
    connect(m_remove, &QPushButton::clicked, this, [this] {
        const QList<QTreeWidgetItem*> s = m_list->selectedItems();
        if (s.size() == 1)
            Remove(m_list->indexOfTopLevelItem(s.front()));
    });
    connect(m_export, &QPushButton::clicked, this, [this] {
        QString path = QFileDialog::getSaveFileName(this, QString(), QString(), PresetFilter());
        if (path.isEmpty())
            return;
        // Only a name without any suffix is extended: "dyes" becomes "dyes.ccp", while "dyes.bin"
        // stays.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".ccp");
        ExportTo(path); // a file that cannot be written is skipped without a message
    });
    connect(import, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getOpenFileName(this, QString(), QString(), PresetFilter());
        if (!path.isEmpty())
            ImportFrom(path);
    });
    i18n_dialog(this, QStringLiteral("IDD_COMPOSITE_MAN"));
    resize(520, 320);
    // Comes after the buttons exist, because Fill ends by setting their state.
    Fill();
}

// Rebuilds the list in vector order, which lets the other methods use a row as an index into
// m_presets. The number shown is one higher than the row. Rebuilding drops the selection.
void CCompositeManDlg::Fill()
{
    m_list->clear();
    for (size_t i = 0; i < m_presets.size(); ++i)
        m_list->addTopLevelItem(new QTreeWidgetItem(
            QStringList{QString::number(i + 1), PresetDlgFromU16(m_presets[i].name)}));
    // Called directly because the preset count can change without a selection change, for instance
    // on an import with nothing selected.
    UpdateButtons();
}

void CCompositeManDlg::UpdateButtons()
{
    const bool one = m_list->selectedItems().size() == 1;
    m_rename->setEnabled(one);
    m_remove->setEnabled(one);
    // Export writes the whole list, so it depends on the presets and not on the selection.
    m_export->setEnabled(!m_presets.empty());
}

// Writes the list as edited so far, whether or not the dialog is later accepted.
bool CCompositeManDlg::ExportTo(const QString& path) const
{
    return WritePresetFile(path, SerializeCompositePresets(m_presets));
}

// Replaces the whole list instead of merging into it. The old presets are given up only after
// parsing gave at least one new one, so each failure leaves them as they were.
bool CCompositeManDlg::ImportFrom(const QString& path)
{
    const auto bytes = ReadPresetFile(path);
    // Data of 32 bytes or less is refused before the parser sees it; 33 bytes go through.
    if (!bytes || bytes->size() <= 32)
        return false;
    std::vector<CompositePreset> read = ParseCompositePresets(bytes->data(), bytes->size());
    if (read.empty())
        return false;
    m_presets = std::move(read);
    Fill();
    return true;
}

// Does not look for duplicates: the name dialog has done so, and another caller must do it first.
// Only the one cell changes, so the selection survives.
void CCompositeManDlg::Rename(int row, const QString& name)
{
    if (row < 0 || size_t(row) >= m_presets.size())
        return;
    m_presets[size_t(row)].name = PresetDlgToU16(name);
    m_list->topLevelItem(row)->setText(1, name);
}

void CCompositeManDlg::Remove(int row)
{
    if (row < 0 || size_t(row) >= m_presets.size())
        return;
    m_presets.erase(m_presets.begin() + row);
    // A full rebuild is needed because the numbers behind the removed row shift: with row 1 of
    // three gone, the entry numbered 3 becomes 2.
    Fill();
}

CCompositeAvaDlg::CCompositeAvaDlg(QStringList names, QWidget* parent)
    : QDialog(parent), m_names(std::move(names))
{
    setWindowTitle(QStringLiteral("Source Images"));
    // m_order holds indices into m_names and starts as 0, 1, 2 and so on. Moving and removing
    // change m_order alone, so the indices stay valid and it tells which images remain and in what
    // order.
    for (int i = 0; i < m_names.size(); ++i)
        m_order.push_back(i);
    auto* top = new QHBoxLayout(this);
    m_list = new CListCtrlEx(this);
    SetControlId(m_list, 1136);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({i18n_string(QStringLiteral("ids_name"))});
    top->addWidget(m_list, 1);
    auto* side = new QVBoxLayout;
    m_removeButton = new QPushButton(QStringLiteral("Remove"), this);
    SetControlId(m_removeButton, 1343);
    m_up = new QPushButton(QStringLiteral("Up"), this);
    SetControlId(m_up, 1346);
    m_down = new QPushButton(QStringLiteral("Down"), this);
    SetControlId(m_down, 1350);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    for (QPushButton* b : {m_removeButton, m_up, m_down})
        side->addWidget(b);
    side->addStretch(1);
    side->addWidget(ok);
    side->addWidget(cancel);
    top->addLayout(side);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_up, &QPushButton::clicked, this, [this] { MoveUp(); });
    connect(m_down, &QPushButton::clicked, this, [this] { MoveDown(); });
    connect(m_removeButton, &QPushButton::clicked, this, [this] { RemoveSelected(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    i18n_dialog(this, QStringLiteral("IDD_COMPOSITE_AVA"));
    resize(500, 280);
    Fill(-1);
}

// Shows the names in m_order's sequence and selects the given row. For -1 topLevelItem returns
// null, so nothing gets selected.
void CCompositeAvaDlg::Fill(int select)
{
    m_list->clear();
    for (int index : m_order)
        m_list->addTopLevelItem(new QTreeWidgetItem(QStringList{m_names[index]}));
    if (QTreeWidgetItem* item = m_list->topLevelItem(select))
        m_list->setCurrentItem(item);
    UpdateButtons();
}

void CCompositeAvaDlg::UpdateButtons()
{
    // With a single image left there is nothing to swap, and it may not be removed either.
    const bool on = m_list->selectedItems().size() == 1 && m_order.size() >= 2;
    m_removeButton->setEnabled(on);
    m_up->setEnabled(on);
    m_down->setEnabled(on);
}

void CCompositeAvaDlg::MoveUp()
{
    const QList<QTreeWidgetItem*> s = m_list->selectedItems();
    // -1 stands for no single selected row and is turned away together with row 0, which has
    // nothing above it.
    const int row = s.size() == 1 ? m_list->indexOfTopLevelItem(s.front()) : -1;
    if (row <= 0)
        return;
    std::swap(m_order[size_t(row)], m_order[size_t(row - 1)]);
    // The selection follows the moved entry, so repeated clicks carry it on: order 0, 1, 2 with
    // row 2 selected becomes 0, 2, 1 with row 1 selected, then 2, 0, 1.
    Fill(row - 1);
}

void CCompositeAvaDlg::MoveDown()
{
    const QList<QTreeWidgetItem*> s = m_list->selectedItems();
    const int row = s.size() == 1 ? m_list->indexOfTopLevelItem(s.front()) : -1;
    // The button stays enabled on the last row, so the lower end has to be tested here.
    if (row < 0 || size_t(row) + 1 >= m_order.size())
        return;
    std::swap(m_order[size_t(row)], m_order[size_t(row + 1)]);
    Fill(row + 1);
}

void CCompositeAvaDlg::RemoveSelected()
{
    const QList<QTreeWidgetItem*> s = m_list->selectedItems();
    const int row = s.size() == 1 ? m_list->indexOfTopLevelItem(s.front()) : -1;
    // Repeats the button's rule, so at least one image remains whichever way the method is called.
    if (row < 0 || m_order.size() < 2)
        return;
    // Order 2, 0, 1 without row 1 becomes 2, 1. Fill(-1) then leaves nothing selected, which
    // disables the three buttons until the user picks a row.
    m_order.erase(m_order.begin() + row);
    Fill(-1);
}
