// The magnification table dialog and its entry dialog.
#include "app/MagDlg.h"

#include "measure/layers/CalibrationMath.h"
#include "measure/layers/LengthUnit.h"
#include "measure/layers/MagnificationFile.h"
#include "measure/shapes/ValueFormat.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "ui/widgets/DialogLayout.h"
#include "view/ViewServices.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cfloat>

namespace {

// The key is a Latin-1 resource name that i18n_string turns into the text shown to the user.
QString MagDlgText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// Qt splits the string at the double semicolon, so the user can choose between *.magn files and
// everything. Only the label of the second choice is translated.
QString MagFileFilter()
{
    return QStringLiteral("Magn Files (*.magn);;%1 (*)").arg(MagDlgText("ids_allfiles"));
}

} // namespace

// The table is copied first, so every button works on m_table and the caller's table stays as it
// was. Cancel therefore needs no undo, and after OK the caller fetches the result through table().
CMagDlg::CMagDlg(const MagnificationTable& table, QWidget* parent)
    : QDialog(parent), m_table(std::make_unique<MagnificationTable>(table))
{
    setWindowTitle(QStringLiteral("Magnification"));
    auto* grid = new QGridLayout(this);
    m_list = new QTreeWidget(this);
    SetControlId(m_list, 1136);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels({MagDlgText("ids_name"), MagDlgText("ids_res")});
    m_list->headerItem()->setTextAlignment(1, Qt::AlignCenter);
    m_list->header()->setSectionResizeMode(QHeaderView::Stretch);
    grid->addWidget(m_list, 0, 0, 8, 1);

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    SetControlId(buttons->button(QDialogButtonBox::Ok), IDOK);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
    grid->addWidget(buttons, 0, 1);
    // Row 1 holds no widget and takes the spare height, which keeps OK and Cancel at the top and
    // pushes the table buttons down.
    grid->setRowStretch(1, 1);
    auto add = [&](const char* text, int id, int row) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        SetControlId(b, id);
        grid->addWidget(b, row, 1);
        return b;
    };
    m_clearAll = add("Clear All", 1092, 2);
    m_delete = add("Delete", 1101, 3);
    m_up = add("Up", 1097, 4);
    m_down = add("Down", 1111, 5);
    m_edit = add("Edit...", 1093, 6);
    m_export = add("Export...", 1115, 7);
    m_import = add("Import...", 1123, 8);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_clearAll, &QPushButton::clicked, this, [this] { OnClearAll(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_up, &QPushButton::clicked, this, [this] { SwapEntries(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { SwapEntries(1); });
    connect(m_edit, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(m_export, &QPushButton::clicked, this, [this] { OnExport(); });
    connect(m_import, &QPushButton::clicked, this, [this] { OnImport(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { OnItemChanged(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(); });

    i18n_dialog(this, QStringLiteral("IDD_MAG"));
    // Nothing is selected yet, so the buttons that act on a row start disabled. OnItemChanged
    // enables them once a row is picked.
    for (QPushButton* b : {m_delete, m_up, m_down, m_edit})
        b->setEnabled(false);
    FillList();
    UpdateButtons();
}

// Looks among the seven table buttons only: 1097 gives Up, while IDOK or an unknown id gives
// nullptr.
QPushButton* CMagDlg::button(int id) const
{
    for (QPushButton* b : {m_clearAll, m_delete, m_up, m_down, m_edit, m_export, m_import})
        if (ControlId(b) == id)
            return b;
    return nullptr;
}

// Rebuilds the list so that row i shows table slot i. SelectedRow, OnDelete, SwapEntries and
// OnEdit use the row number as the table index, so the list must not be sorted or filtered. The
// selection is lost with the old items.
void CMagDlg::FillList()
{
    m_list->clear();
    const int32_t n = CountMagnificationsInUse(*m_table);
    for (int32_t i = 0; i < n; ++i) {
        const MagnificationEntry& e = (*m_table)[size_t(i)];
        auto* item =
            new QTreeWidgetItem(m_list, {MagnificationName(e), FormatSingle(e.resolution)});
        item->setTextAlignment(1, Qt::AlignCenter);
    }
    m_clearAll->setEnabled(n > 0);
}

void CMagDlg::UpdateButtons()
{
    const bool any = CountMagnificationsInUse(*m_table) > 0;
    m_export->setEnabled(any);
    m_clearAll->setEnabled(any);
}

// Returns -1 when nothing is selected; callers must test for it before converting to size_t.
int CMagDlg::SelectedRow() const
{
    const QList<QTreeWidgetItem*> items = m_list->selectedItems();
    return items.isEmpty() ? -1 : m_list->indexOfTopLevelItem(items.first());
}

// With three rows, row 0 can only go down, row 2 can only go up and row 1 can do both. A selection
// of -1 disables all four buttons.
void CMagDlg::OnItemChanged()
{
    const int s = SelectedRow();
    const int n = m_list->topLevelItemCount();
    m_delete->setEnabled(s >= 0);
    m_edit->setEnabled(s >= 0);
    m_up->setEnabled(n >= 2 && s > 0);
    m_down->setEnabled(n >= 2 && s >= 0 && s < n - 1);
}

// Only Yes gives true, so callers can treat any other outcome as a refusal.
bool CMagDlg::Ask(const char* key)
{
    // Every question here throws entries away: Return keeps them.
    return ViewMessageBox(MagDlgText(key),
                          MsgBox::YesNo | MsgBox::IconQuestion | MsgBox::DefButton2,
                          this) == MsgBox::IdYes;
}

void CMagDlg::OnClearAll()
{
    if (!Ask("ids_deleteallitem"))
        return;
    *m_table = MagnificationTable{};
    FillList();
    UpdateButtons();
    OnItemChanged();
}

void CMagDlg::OnDelete()
{
    const int s = SelectedRow();
    // The selection is tested first, so no question appears when there is nothing to delete.
    if (s < 0 || !Ask("ids_deleteitem"))
        return;
    MagnificationTable& t = *m_table;
    // Closes the gap so that the used entries stay together at the front: deleting slot 1 of A, B,
    // C leaves A, C. The bound i + 1 keeps the read of the next slot inside the table.
    for (size_t i = size_t(s); i + 1 < t.size(); ++i)
        t[i] = t[i + 1];
    // The shift leaves the last slot's old value in place, so in a full table the last entry would
    // appear twice without this reset.
    t.back() = MagnificationEntry{};
    // takeTopLevelItem hands ownership of the item to the caller, hence the delete. Rows below
    // move up by one, in step with the table.
    delete m_list->takeTopLevelItem(s);
    UpdateButtons();
    OnItemChanged();
}

void CMagDlg::SwapEntries(int delta)
{
    const int s = SelectedRow();
    const int other = s + delta;
    const int n = CountMagnificationsInUse(*m_table);
    // The test of s is needed by itself: with no selection and a delta of 1, other is 0 and would
    // pass as a valid slot.
    if (s < 0 || other < 0 || s >= n || other >= n)
        return;
    std::swap((*m_table)[size_t(s)], (*m_table)[size_t(other)]);
    // Refilling drops the selection, so the moved entry is selected again at its new row. Repeated
    // clicks then carry the same entry on, and the selection signal runs OnItemChanged to refresh
    // Up and Down.
    FillList();
    QTreeWidgetItem* moved = m_list->topLevelItem(other);
    m_list->setCurrentItem(moved);
    moved->setSelected(true);
    UpdateButtons();
}

// Reached from the Edit button and from a double-click. The entry dialog writes straight into slot
// s of m_table, so after OK only that row's two texts need refreshing.
void CMagDlg::OnEdit()
{
    const int s = SelectedRow();
    if (s < 0)
        return;
    CMagEditDlg dlg(*m_table, s, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const MagnificationEntry& e = (*m_table)[size_t(s)];
    QTreeWidgetItem* item = m_list->topLevelItem(s);
    item->setText(0, MagnificationName(e));
    item->setText(1, FormatSingle(e.resolution));
}

void CMagDlg::OnExport()
{
    QFileDialog dlg(this);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("magn"));
    dlg.setNameFilter(MagFileFilter());
    dlg.selectFile(QCoreApplication::applicationName() + QStringLiteral(".magn"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    // The second argument is the active index, which this dialog does not track, so an exported
    // file carries 0.
    if (!WriteMagnificationFile(*m_table, 0, dlg.selectedFiles().first()))
        ViewMessageBox(MagDlgText("ids_magexportfailed"), MsgBox::IconExclamation, this);
}

void CMagDlg::OnImport()
{
    // The question comes before the file chooser and is skipped for an empty table, where nothing
    // can be lost.
    if (CountMagnificationsInUse(*m_table) > 0 && !Ask("ids_magimport"))
        return;
    QFileDialog dlg(this);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(QStringLiteral("magn"));
    dlg.setNameFilter(MagFileFilter());
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    // Receives the active index stored in the file, which is not used: importing changes the table
    // copy, not the active magnification.
    int32_t dropped = -1;
    ReadMagnificationFile(*m_table, dropped, dlg.selectedFiles().first());
    FillList();
    UpdateButtons();
    OnItemChanged();
}

CMagEditDlg::CMagEditDlg(MagnificationTable& table, int index, QWidget* parent)
    : QDialog(parent), m_table(table), m_index(index)
{
    setWindowTitle(QStringLiteral("Edit"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_magnification = new QComboBox(this);
    m_magnification->setEditable(true);
    // The listed magnifications are suggestions; a typed name is used without being added to them.
    m_magnification->setInsertPolicy(QComboBox::NoInsert);
    SetControlId(m_magnification, 1147);
    for (const char* item : {"4X", "10X", "20X", "40X", "100X"})
        m_magnification->addItem(QString::fromLatin1(item));
    m_resolution = new QLineEdit(this);
    SetControlId(m_resolution, 1057);
    m_unit = new QComboBox(this);
    SetControlId(m_unit, 1143);
    form->addRow(QStringLiteral("Magnification:"), m_magnification);
    form->addRow(QStringLiteral("Resolution (Pixel/Meter):"), m_resolution);
    form->addRow(QStringLiteral("Unit:"), m_unit);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    SetControlId(buttons->button(QDialogButtonBox::Ok), IDOK);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CMagEditDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    i18n_dialog(this, QStringLiteral("IDD_CALIBRATE"));

    const MagnificationEntry& e = m_table[size_t(index)];
    // Adding items to an empty combo box selects the first one. Clearing that choice keeps 4X from
    // standing as selected beside the entry's own name.
    m_magnification->setCurrentIndex(-1);
    m_magnification->setEditText(MagnificationName(e));
    m_resolution->setText(FormatSingle(e.resolution));
    const QString unit = MagnificationUnit(e);
    const int32_t n = CountUnitsInUse();
    int chosen = -1;
    // Unit 0 is not offered, so combo row k - 1 stands for unit k: unit 3 sits in row 2. accept()
    // adds the 1 back, and the two must change together.
    for (int32_t k = 1; k < n; ++k) {
        const LengthUnit& u = LengthUnits[size_t(k)];
        m_unit->addItem(
            QStringLiteral("%1 (%2)").arg(UnitText(u.name, std::size(u.name)), UnitSymbol(u)));
        if (UnitText(u.displayAbbreviation, 16) == unit)
            chosen = int(k) - 1;
    }
    // Stays -1 when the entry's unit matches none in use; the box is then blank and accept()
    // insists on a choice.
    m_unit->setCurrentIndex(chosen);
}

// Leaves the dialog open with the focus on the field to correct, since accept() returns after
// calling it.
void CMagEditDlg::Refuse(QWidget* control, const QString& text)
{
    control->setFocus();
    ViewMessageBox(text, MsgBox::IconStop, this);
}

// Checks name, duplicate, unit and number in turn and stops at the first failure. The table is
// written only after all have passed, so a refused or cancelled edit leaves the entry untouched.
void CMagEditDlg::accept()
{
    const QString name = GetMagnificationName(m_magnification->currentText());
    // The longest name accepted has 31 characters; 32 is refused.
    if (name.isEmpty() || name.size() >= 32) {
        Refuse(m_magnification, MagDlgText("ids_calibratedlgmagnification"));
        return;
    }
    if (FindMagnification(m_table, name, m_index) >= 0) {
        Refuse(m_magnification, MagDlgText("ids_calibratedlgmagnificationexists").arg(name));
        return;
    }
    const int item = m_unit->currentIndex();
    if (item < 0) {
        m_unit->setFocus();
        return;
    }
    const std::optional<double> r = ReadDecimal(m_resolution->text().trimmed());
    if (!r) {
        Refuse(m_resolution, RefusedNumberText(m_resolution->text(), MagDlgText("ids_inputv")));
        return;
    }
    // FLT_MIN is the smallest positive normal float, so this also refuses zero and negative
    // values. Both limits are themselves refused, and 1e39 is too large.
    if (*r >= double(FLT_MAX) || *r <= double(FLT_MIN)) {
        Refuse(m_resolution, MagDlgText("ids_outofrange"));
        return;
    }
    const LengthUnit& u = LengthUnits[size_t(item + 1)];
    SetMagnificationEntry(m_table[size_t(m_index)], name, *r, UnitText(u.displayAbbreviation, 16));
    QDialog::accept();
}
