// The length-unit page and its add dialog.
#include "app/UnitPage.h"

#include "measure/layers/CalibrationMath.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "platform/win/ScreenDpi.h"
#include "ui/widgets/DialogLayout.h"
#include "view/ViewServices.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Lets the user edit the table of length units. The page works on its own copy of the table and of
// the current index, and OnApply hands both to ApplyUnitTable. The add dialog only checks and
// returns its input; the page then changes its copy and rebuilds the list. A list row number is
// also the table slot number, and selection, marks and deletion depend on that.
QString UnitPageText(const QString& key)
{
    return i18n_string(key);
}

QString UnitPageText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// The radio mark of the current unit's row.
const QString CurrentMark = QStringLiteral("\u25C9");

} // namespace

// Keeps a reference to the caller's table, not a copy, so the table must outlive the dialog.
CAddunitDlg::CAddunitDlg(const LengthUnitTable& table, QWidget* parent)
    : QDialog(parent), m_table(table)
{
    setWindowTitle(QStringLiteral("Add Unit"));
    auto* layout = new QVBoxLayout(this);
    auto* info = new QLabel(UnitPageText("ids_addunit"), this);
    info->setWordWrap(true);
    SetControlId(info, 1141);
    layout->addWidget(info);
    auto* form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setMaxLength(64);
    // The ids 1039, 1050 and 1041 are also what CheckNewUnit reports for a refused field, and
    // accept uses them to pick the message and the focus.
    SetControlId(m_name, 1039);
    m_symbol = new QLineEdit(this);
    m_symbol->setMaxLength(16);
    SetControlId(m_symbol, 1050);
    m_ratioEdit = new QLineEdit(QStringLiteral("1"), this);
    SetControlId(m_ratioEdit, 1041);
    form->addRow(QStringLiteral("Name:"), m_name);
    form->addRow(QStringLiteral("Symbol:"), m_symbol);
    form->addRow(QStringLiteral("Scale Factor:"), m_ratioEdit);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    SetControlId(m_ok, IDOK);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAddunitDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    i18n_dialog(this, QStringLiteral("IDD_ADDUNIT"));
    // The name and symbol start empty, so OK waits for the first edit that passes the check.
    m_ok->setEnabled(false);
    for (QLineEdit* e : {m_name, m_symbol, m_ratioEdit})
        connect(e, &QLineEdit::textChanged, this, [this] { OnInputChanged(); });
}

QString CAddunitDlg::name() const
{
    return m_name->text().trimmed();
}

QString CAddunitDlg::symbol() const
{
    return m_symbol->text().trimmed();
}

// Runs on each edit and enables OK while there is no refusal. The last argument is false here and
// true in accept, so accept makes its own check and may still refuse.
void CAddunitDlg::OnInputChanged()
{
    m_ok->setEnabled(
        !CheckNewUnit(m_name->text(), m_symbol->text(), m_ratioEdit->text(), m_table, false));
}

// Closes the dialog only when the check finds nothing to refuse. Otherwise the base accept is not
// called, the dialog stays open, and the focus goes to the field at fault.
void CAddunitDlg::accept()
{
    const std::optional<UnitRefusal> refusal =
        CheckNewUnit(m_name->text(), m_symbol->text(), m_ratioEdit->text(), m_table, true);
    if (!refusal) {
        // The only place that sets m_ratio; until then ratio() returns its initial 1.0.
        m_ratio = ReadDecimal(m_ratioEdit->text().trimmed()).value_or(1.0);
        QDialog::accept();
        return;
    }
    // Puts the trimmed texts back into the fields, so the user sees what name() and symbol()
    // return.
    m_name->setText(name());
    m_symbol->setText(symbol());
    // A factor refused only for a point that could be a thousands mark says so.
    ViewMessageBox(refusal->control == 1041 ? RefusedNumberText(m_ratioEdit->text().trimmed(),
                                                                UnitPageText(refusal->key))
                                            : UnitPageText(refusal->key),
                   MsgBox::IconInformation, this);
    QLineEdit* focus = refusal->control == 1039   ? m_name
                       : refusal->control == 1050 ? m_symbol
                                                  : m_ratioEdit;
    focus->setFocus();
}

CUnitPage::CUnitPage(QWidget* parent)
    : QWidget(parent), m_table(LengthUnits), m_current(CurrentLengthUnit)
{
    auto* layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    SetControlId(m_list, 1136);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHeaderLabels({UnitPageText(QStringLiteral("ids_lunit0")),
                             UnitPageText("ids_current"),
                             UnitPageText(QStringLiteral("ids_lunit2")), UnitPageText("ids_type"),
                             UnitPageText(QStringLiteral("ids_lunit4"))});
    const int widths[] = {120, 70, 56, 70, 80};
    for (int c = 0; c < 5; ++c) {
        m_list->setColumnWidth(c, ScaleDpiX(widths[c]));
        if (c > 0)
            m_list->headerItem()->setTextAlignment(c, Qt::AlignCenter);
    }
    layout->addWidget(m_list);
    auto* row = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral("Add..."), this);
    SetControlId(m_add, 1092);
    m_delete = new QPushButton(QStringLiteral("Delete"), this);
    SetControlId(m_delete, 1101);
    row->addStretch(1);
    row->addWidget(m_add);
    row->addWidget(m_delete);
    layout->addLayout(row);
    i18n_dialog(this, QStringLiteral("IDD_UNIT"));
    // Passes false because the first fill is not an edit and must not set the modified flag.
    RefreshList(false);
    m_delete->setEnabled(false);
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        const int s = SelectedRow();
        // Only a user unit in use can be deleted. The test for s >= 0 must come first, as
        // SelectedRow gives -1 without a selection and the index would be out of range.
        m_delete->setEnabled(s >= 0 && m_table[size_t(s)].inUse != 0 &&
                             m_table[size_t(s)].builtIn == 0);
    });
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
        // Column 1 holds the mark, so a click there picks the current unit, while clicks elsewhere
        // only select the row.
        if (column == 1)
            MakeCurrent(m_list->indexOfTopLevelItem(item));
    });
}

int CUnitPage::SelectedRow() const
{
    const QList<QTreeWidgetItem*> items = m_list->selectedItems();
    return items.isEmpty() ? -1 : m_list->indexOfTopLevelItem(items.first());
}

void CUnitPage::RefreshList(bool markModified)
{
    if (markModified)
        m_modified = true;
    m_list->clear();
    // Stops at the first slot not in use, which keeps row and slot numbers equal. With slots 0 to
    // 2 in use and slot 3 free, the list has three rows and row 2 is m_table[2].
    for (size_t i = 0; i < m_table.size() && m_table[i].inUse != 0; ++i) {
        const LengthUnit& u = m_table[i];
        // A ratio of zero or less is shown as the "ids_na" text instead of a number.
        const QString ratio =
            u.ratio > 0 ? FormatGeneral(u.ratio) : UnitPageText("ids_na");
        auto* item = new QTreeWidgetItem(
            m_list, {UnitText(u.name, 64), int32_t(i) == m_current ? CurrentMark : QString(),
                     UnitText(u.displayAbbreviation, 16),
                     UnitPageText(u.builtIn != 0 ? "ids_sysunit" : "ids_userunit"), ratio});
        for (int c = 1; c < 5; ++c)
            item->setTextAlignment(c, Qt::AlignCenter);
    }
}

void CUnitPage::MakeCurrent(int row)
{
    // Choosing the row that is already current returns here too, so it does not count as a change.
    if (row < 0 || row >= kLengthUnitSlots || m_table[size_t(row)].inUse == 0 || row == m_current)
        return;
    // Moves the mark in place instead of calling RefreshList, which would clear the selection. The
    // old row is looked up before m_current changes.
    if (QTreeWidgetItem* old = m_list->topLevelItem(m_current))
        old->setText(1, QString());
    m_current = row;
    m_list->topLevelItem(row)->setText(1, CurrentMark);
    m_modified = true;
}

void CUnitPage::OnAdd()
{
    CAddunitDlg dlg(m_table, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The fields accept 64 and 16 characters, but one less of each is stored: a name of 64
    // characters loses its last one. A false result means the unit was not added, and the list
    // stays as it was.
    if (!AddUserUnit(m_table, dlg.name().left(63), dlg.symbol().left(15), dlg.ratio())) {
        ViewMessageBox(UnitPageText("ids_toomanyunit"), MsgBox::IconInformation, this);
        return;
    }
    RefreshList(true);
}

void CUnitPage::OnDelete()
{
    // Without a selection this is -1, which goes on to DeleteUserUnit; when that returns false,
    // neither the list nor the modified flag changes.
    const int s = SelectedRow();
    if (!DeleteUserUnit(m_table, m_current, s))
        return;
    // The rebuilt list has no selected row, so there is nothing to delete until the user selects
    // again.
    m_delete->setEnabled(false);
    RefreshList(true);
}

bool CUnitPage::OnApply()
{
    ApplyUnitTable(m_table, m_current);
    m_modified = false;
    return true;
}

// Runs the page in a modal sheet. Cancel drops only the edits made since the last Apply, because
// each Apply has already put the copy into effect.
void RunUnitSheet(QWidget* owner)
{
    QDialog sheet(owner);
    sheet.setWindowTitle(QStringLiteral("Length Unit"));
    auto* layout = new QVBoxLayout(&sheet);
    auto* page = new CUnitPage(&sheet);
    layout->addWidget(page);
    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, &sheet);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &sheet, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &sheet, &QDialog::reject);
    QObject::connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, page,
                     [page] { page->OnApply(); });
    // The page is a child of the sheet, which lives until this function returns, so it can still
    // be used after exec.
    if (sheet.exec() == QDialog::Accepted)
        page->OnApply();
}
