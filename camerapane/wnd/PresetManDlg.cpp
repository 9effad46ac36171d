// CPresetManDlg: the working copy of the camera's presets, edited and moved through files.
#include "camerapane/wnd/PresetManDlg.h"

#include "camerapane/CameraControl.h"
#include "camerapane/records/PresetFile.h"
#include "camerapane/wnd/CameraPaneServices.h"
#include "camerapane/wnd/CameraPresetDlg.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/SmallDialogs.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Renaming: an unchanged name is fine, a name another preset has is refused.
class CCameraPresetRenameDlg : public CNameDlg {
public:
    // The list of other names must leave out the preset being renamed, otherwise confirming an
    // unchanged name would be refused.
    CCameraPresetRenameDlg(const QString& current, QStringList others, QWidget* parent)
        : CNameDlg(i18n_string("ids_name"), current, true, parent), m_others(std::move(others))
    {
        edit()->setMaxLength(int(PresetRecord::MaxNameLength));
    }
    void accept() override
    {
        // Names are compared without surrounding blanks but with case, so " A " clashes with "A"
        // while "a" does not. Returning without calling the base accept() keeps the dialog open
        // for another try.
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

QString FileFilter()
{
    return QStringLiteral("Preset Files (*.pgt);;%1 (*)").arg(i18n_string("ids_allfiles"));
}

} // namespace

// Takes its own copy of the presets. Every edit, move and import works on m_presets, and the
// camera sees the result only when accept() hands over the whole list, so Cancel leaves the camera
// as it was. The camera pointer may be null; the dialog then still edits and moves files. The
// model name goes along with each file read or write.
CPresetManDlg::CPresetManDlg(CameraControl* camera, std::u16string model,
                             std::vector<PresetRecord> presets, QWidget* parent)
    : QDialog(parent), m_camera(camera), m_model(std::move(model)), m_presets(std::move(presets))
{
    setObjectName(QStringLiteral("IDD_PRESETMAN"));
    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("1136"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({i18n_string("ids_index"), i18n_string("ids_name")});
    // The index column is 50 pixels wide at 96 dpi and scales with the screen: 75 pixels at 144
    // dpi.
    m_list->header()->resizeSection(0, 50 * logicalDpiX() / 96);
    m_list->header()->setStretchLastSection(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    auto button = [this](const char* text, uint32_t id) {
        auto* b = new QPushButton(QString::fromLatin1(text));
        b->setObjectName(QString::number(id));
        return b;
    };
    m_rename = button("Rename...", 1340);
    m_delete = button("Delete", 1343);
    m_up = button("Move Up", 1346);
    m_down = button("Move Down", 1350);
    auto* exportButton = button("Export...", 1329);
    auto* importButton = button("Import...", 1334);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_rename, m_delete, m_up, m_down, exportButton, importButton})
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
    connect(m_rename, &QPushButton::clicked, this, [this] { OnRename(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_up, &QPushButton::clicked, this, [this] { OnMoveUp(); });
    connect(m_down, &QPushButton::clicked, this, [this] { OnMoveDown(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { OnExport(); });
    connect(importButton, &QPushButton::clicked, this, [this] { OnImport(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    // Filling comes last because it ends in UpdateButtons, which uses the list and the four member
    // buttons.
    FillList(-1);
}

int CPresetManDlg::selectedRow() const
{
    const QList<QTreeWidgetItem*> items = m_list->selectedItems();
    // Returns -1 when nothing is selected; the handlers test for that before they index m_presets.
    return items.size() == 1 ? m_list->indexOfTopLevelItem(items.front()) : -1;
}

// Rebuilds all rows from m_presets, so row i always shows preset i and the numbers run from 1
// again after a move or a delete. Pass -1 to leave nothing selected.
void CPresetManDlg::FillList(int selected)
{
    m_list->clear();
    for (size_t i = 0; i < m_presets.size(); ++i)
        m_list->addTopLevelItem(new QTreeWidgetItem(
            {QString::number(i + 1), QString::fromStdU16String(m_presets[i].name())}));
    if (selected >= 0 && selected < m_list->topLevelItemCount())
        m_list->topLevelItem(selected)->setSelected(true);
    // Called directly because a fill without a selection need not raise the selection signal, and
    // the number of presets may have changed too.
    UpdateButtons();
}

void CPresetManDlg::UpdateButtons()
{
    const bool one = selectedRow() >= 0;
    m_rename->setEnabled(one);
    m_delete->setEnabled(one);
    // Moving needs a second preset to swap with. The buttons do not depend on which end the row is
    // at; OnMoveUp and OnMoveDown simply return there.
    m_up->setEnabled(one && m_presets.size() > 1);
    m_down->setEnabled(one && m_presets.size() > 1);
}

void CPresetManDlg::OnRename()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    QStringList others;
    for (size_t i = 0; i < m_presets.size(); ++i)
        if (int(i) != row)
            others << QString::fromStdU16String(m_presets[i].name());
    CCameraPresetRenameDlg dlg(QString::fromStdU16String(m_presets[size_t(row)].name()), others,
                               this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    m_presets[size_t(row)].setName(dlg.name().toStdU16String());
    // The name is read back from the record, so the list shows what was stored. Only this cell
    // changes, which keeps the selection.
    m_list->topLevelItem(row)->setText(1, QString::fromStdU16String(m_presets[size_t(row)].name()));
}

void CPresetManDlg::OnDelete()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    m_presets.erase(m_presets.begin() + row);
    FillList(-1);
}

void CPresetManDlg::OnMoveUp()
{
    const int row = selectedRow();
    // Covers both no selection (-1) and the first row (0), which has nothing above it.
    if (row <= 0)
        return;
    std::swap(m_presets[size_t(row) - 1], m_presets[size_t(row)]);
    // The selection follows the moved preset, so repeated clicks carry it further up.
    FillList(row - 1);
}

void CPresetManDlg::OnMoveDown()
{
    const int row = selectedRow();
    // The negative test must come first, since the cast would turn -1 into a huge number. With
    // three presets, row 2 gives 3 >= 3 and stays put.
    if (row < 0 || size_t(row) + 1 >= m_presets.size())
        return;
    std::swap(m_presets[size_t(row)], m_presets[size_t(row) + 1]);
    FillList(row + 1);
}

int CPresetManDlg::ExportTo(const QString& path)
{
    // Writes the working copy, including edits not yet confirmed with OK.
    return WritePresetFile(path, m_model, m_presets);
}

int CPresetManDlg::ImportFrom(const QString& path)
{
    const int r = ReadPresetFile(path, m_model, m_presets);
    // The rows are refilled only on success, and with no selection, as the old row numbers may now
    // mean other presets.
    if (r == 0)
        FillList(-1);
    return r;
}

void CPresetManDlg::OnExport()
{
    QString path = QFileDialog::getSaveFileName(this, QString(), QString(), FileFilter());
    if (path.isEmpty())
        return;
    // A name typed without a suffix gets one: "set1" becomes "set1.pgt", while "set1.bak" is kept.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pgt");
    if (const int r = ExportTo(path); r < 0)
        ShowPresetError(r, this);
}

void CPresetManDlg::OnImport()
{
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), FileFilter());
    if (path.isEmpty())
        return;
    if (const int r = ImportFrom(path); r < 0)
        ShowPresetError(r, this);
}

void CPresetManDlg::accept()
{
    // An empty list is passed as a null pointer with count 0, which is how deleting all presets
    // reaches the camera.
    if (m_camera)
        m_camera->put_Presets(m_presets.empty() ? nullptr : m_presets.data(),
                              uint32_t(m_presets.size()));
    QDialog::accept();
}
