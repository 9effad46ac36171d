// The column dialog and the value-list dialog.
#include "db/wnd/DbColumnDlg.h"

#include "db/DbColumnEdit.h"
#include "db/DbFieldFormat.h"
#include "db/DbSqlText.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"
#include "ui/widgets/WholeNumberSpinBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Lets the user define one database column and, in a second dialog, its list of permitted or
// suggested values. The column dialog fills its fields from a working column, and applyKindRules
// enables them by data type and by how far the column may be changed. Define opens the value
// dialog and takes its list over when that is accepted. On OK the input goes through
// ApplyDbColumnInput and then the optional m_apply callback; the dialog closes once both agree.
const DbValueKind KindOrder[] = {DbValueKind::Text,   DbValueKind::SmallInt,  DbValueKind::Int,
                                 DbValueKind::BigInt, DbValueKind::Double,    DbValueKind::Decimal,
                                 DbValueKind::Image,  DbValueKind::Timestamp, DbValueKind::Date,
                                 DbValueKind::Bit};

} // namespace

// A negative editedIndex means a new column; otherwise it is the position of the edited one. The
// widgets are built first, then filled, and the change signals are connected last, so the enabling
// rules run once on complete data instead of at every step of the filling.
CDbColumnDlg::CDbColumnDlg(const std::vector<DbColumn>& columns, int editedIndex,
                           bool identityEditable, DbColumn column, QWidget* parent)
    : QDialog(parent), m_columns(columns), m_edited(editedIndex),
      m_identityEditable(identityEditable), m_column(std::move(column))
{
    setWindowTitle(QStringLiteral("Column"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    m_id = new QLineEdit(this);
    SetControlId(m_id, 1039);
    form->addRow(QStringLiteral("ID:"), m_id);
    auto* rule = new QLabel(
        QStringLiteral("Alphabets (A~Z, a~z) or digits (0~9); cannot begin with digits."), this);
    rule->setObjectName(QStringLiteral("IDC_DBRULE"));
    form->addRow(QString(), rule);
    m_display = new QLineEdit(this);
    // The display name is kept in a short text field of the column settings.
    m_display->setMaxLength(DbShortTextChars);
    SetControlId(m_display, 1041);
    form->addRow(QStringLiteral("Display name:"), m_display);
    auto* kindRow = new QHBoxLayout;
    m_kind = new QComboBox(this);
    SetControlId(m_kind, 1143);
    // The kind is stored as item data, so selectedKind does not depend on the order of the
    // entries.
    for (DbValueKind k : KindOrder)
        m_kind->addItem(DbValueKindLabel(k), int(k));
    m_define = new QPushButton(QStringLiteral("Define..."), this);
    SetControlId(m_define, 1092);
    kindRow->addWidget(m_kind, 1);
    kindRow->addWidget(m_define);
    form->addRow(QStringLiteral("Data type:"), kindRow);
    m_scale = new WholeNumberSpinBox(this);
    m_scale->setRange(0, 20);
    SetControlId(m_scale, 1050);
    form->addRow(QStringLiteral("Decimal places:"), m_scale);
    m_default = new QComboBox(this);
    m_default->setEditable(true);
    // Entry 0 stands for "use the last input" throughout this dialog; listed values follow from
    // index 1.
    m_default->addItem(QStringLiteral("[%1]").arg(i18n_string(QStringLiteral("ids_lastinput"))));
    SetControlId(m_default, 1147);
    form->addRow(QStringLiteral("Default value:"), m_default);
    m_indexed = new QCheckBox(QStringLiteral("Create index to speed up searches and sort"), this);
    SetControlId(m_indexed, 1059);
    form->addRow(m_indexed);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    SetControlId(m_ok, IDOK);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_define, &QPushButton::clicked, this, [this] { onDefine(); });
    i18n_dialog(this, QStringLiteral("IDD_DBCOLUMN"));

    if (m_edited < 0) {
        m_kind->setCurrentIndex(0);
        m_scale->setValue(2);
        // Adding the first entry to an empty combo box selects it, so a new column would begin
        // with the last-input default without this.
        m_default->setCurrentIndex(-1);
        m_default->setEditText(QString());
    } else {
        m_id->setText(m_column.name);
        // A display name equal to the ID is shown as blank.
        if (m_column.displayName != m_column.name)
            m_display->setText(m_column.displayName);
        m_indexed->setChecked(m_column.indexed);
        // findData gives -1 for a kind that is not offered; the box then falls back to entry 0,
        // Text.
        m_kind->setCurrentIndex(std::max(0, m_kind->findData(int(m_column.kind))));
        m_scale->setValue(m_column.scale);
        if (IsDbListCapableKind(m_column.kind)) {
            if (m_column.defaultValue == DbLastInputDefault) {
                m_default->setCurrentIndex(0);
            } else {
                // The order matters: setting the index to -1 clears the edit text, so the text has
                // to follow it.
                m_default->setCurrentIndex(-1);
                m_default->setEditText(ShownDbNumberText(m_column.kind, m_column.defaultValue));
            }
        } else {
            m_default->setCurrentIndex(-1);
            m_default->setEditText(QString());
        }
    }
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] { applyKindRules(); });
    connect(m_id, &QLineEdit::textChanged, this, [this] { applyKindRules(); });
    connect(m_display, &QLineEdit::textChanged, this, [this] { applyKindRules(); });
    applyKindRules();
    if (m_edited >= 0)
        m_ok->setFocus();
}

DbValueKind CDbColumnDlg::selectedKind() const
{
    return DbValueKind(int16_t(m_kind->currentData().toInt()));
}

// Runs after a change of kind, ID or display name. A column before DbFirstUserColumn keeps just
// its display name open. For an existing user column, ID and kind also need m_identityEditable:
// without it a Decimal column has both locked, yet its decimal places, default and index can still
// change.
void CDbColumnDlg::applyKindRules()
{
    const bool fixed = m_edited >= 0 && m_edited < DbFirstUserColumn;
    const DbValueKind k = selectedKind();
    const bool listCapable = IsDbListCapableKind(k);
    const bool identity = !fixed && (m_edited < 0 || m_identityEditable);
    m_id->setEnabled(identity);
    m_kind->setEnabled(identity);
    m_define->setEnabled(!fixed && listCapable);
    m_default->setEnabled(!fixed && listCapable);
    m_indexed->setEnabled(!fixed && k != DbValueKind::Image);
    m_scale->setEnabled(!fixed && k == DbValueKind::Decimal);
    // Blanks around the ID are ignored for this test, so " ab " is judged as "ab".
    const QString id = m_id->text().trimmed();
    m_ok->setEnabled(!id.isEmpty() && IsValidDbIdentifier(id));
}

void CDbColumnDlg::onDefine()
{
    // The kind now selected counts, not the one the column came with, so values are checked
    // against the type the user is about to save.
    const DbValueKind k = selectedKind();
    if (!IsDbListCapableKind(k))
        return;
    CDbValueDlg dlg(k, ParseDbValueList(m_column.valueList), m_column.enumerated, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The new list goes into the working column at once; accept copies it from there along with
    // the other settings.
    m_column.valueList = JoinDbValueList(dlg.values());
    m_column.enumerated = dlg.enumerated();
    // The value list offers its values as defaults too.
    const QString typed = m_default->currentIndex() == 0 ? QString() : m_default->currentText();
    const bool last = m_default->currentIndex() == 0;
    // Entry 0 stays; the old values from index 1 on give way to the new list.
    while (m_default->count() > 1)
        m_default->removeItem(1);
    m_default->addItems(ShownDbNumberTexts(k, dlg.values()));
    if (last) {
        m_default->setCurrentIndex(0);
    } else {
        m_default->setCurrentIndex(-1);
        m_default->setEditText(typed);
    }
}

// Nothing reaches m_column until every check has passed. The checks work on a copy, so after a
// refusal the dialog stays open and the next attempt starts from the same working column.
void CDbColumnDlg::accept()
{
    if (!CommitWholeNumberBoxes(this))
        return;
    DbColumnInput input;
    input.id = m_id->text();
    input.displayName = m_display->text();
    input.kind = selectedKind();
    input.scaleText = m_scale->text();
    // Typing over a chosen entry of an editable combo box leaves its index in place. After picking
    // entry 0 and typing 5 the index is still 0 but the text is "5", so both are compared and 5 is
    // taken as an ordinary default.
    input.lastInputDefault =
        m_default->currentIndex() == 0 && m_default->currentText() == m_default->itemText(0);
    input.defaultText = m_default->currentText();
    input.indexed = m_indexed->isChecked();
    DbColumn edited = m_column;
    const DbColumnEditResult r = ApplyDbColumnInput(m_columns, m_edited, input, edited);
    if (!r.accepted) {
        // A refusal without a message keeps the dialog open silently.
        if (r.message.isEmpty())
            return;
        // The focus moves before the message opens, so the field concerned is ready for typing
        // when the message is closed. Fields not named here lead to the default value box.
        switch (r.focus) {
        case DbColumnField::Id:
            m_id->setFocus();
            break;
        case DbColumnField::DisplayName:
            m_display->setFocus();
            break;
        case DbColumnField::Scale:
            m_scale->setFocus();
            break;
        default:
            m_default->setFocus();
            break;
        }
        ShowDialogMessage(this, MsgIcon::Exclamation, r.message);
        return;
    }
    // The callback can still refuse by returning false; with no callback set the edit is simply
    // kept.
    if (m_apply && !m_apply(edited))
        return;
    m_column = edited;
    QDialog::accept();
}

// m_values holds the values as stored and m_list their shown form, in the same order: row i of the
// list is m_values[i]. Adding and deleting must change both.
CDbValueDlg::CDbValueDlg(DbValueKind kind, QStringList values, bool enumerated, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_values(std::move(values)), m_enumerated(enumerated)
{
    setWindowTitle(QStringLiteral("Value"));
    auto* layout = new QVBoxLayout(this);
    m_enum = new QCheckBox(QStringLiteral("Enum type"), this);
    SetControlId(m_enum, 1059);
    m_enum->setChecked(enumerated);
    layout->addWidget(m_enum);
    auto* row = new QHBoxLayout;
    m_list = new QListWidget(this);
    SetControlId(m_list, 1136);
    m_list->addItems(ShownDbNumberTexts(m_kind, m_values));
    row->addWidget(m_list, 1);
    auto* side = new QVBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Add..."), this);
    SetControlId(add, 1092);
    auto* del = new QPushButton(QStringLiteral("Delete"), this);
    SetControlId(del, 1101);
    side->addWidget(add);
    side->addWidget(del);
    side->addStretch();
    row->addLayout(side);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_enum, &QCheckBox::toggled, this, [this] { updateOk(); });
    connect(add, &QPushButton::clicked, this, [this] {
        // A rejected value brings the prompt back, empty again. The loop ends when the user
        // cancels, enters nothing but blanks, or gives a value that addValue accepts.
        for (;;) {
            bool ok = false;
            const QString text =
                QInputDialog::getText(this, i18n_string(QStringLiteral("ids_enum")), QString(),
                                      QLineEdit::Normal, QString(), &ok);
            if (!ok || text.trimmed().isEmpty() || addValue(text))
                return;
        }
    });
    connect(del, &QPushButton::clicked, this, [this] {
        const int i = m_list->currentRow();
        if (i < 0)
            return;
        // takeItem detaches the entry and passes ownership to the caller, so it is deleted here.
        // The same row then leaves m_values to keep the two aligned.
        delete m_list->takeItem(i);
        m_values.removeAt(i);
        updateOk();
    });
    i18n_dialog(this, QStringLiteral("IDD_DBVALUE"));
    updateOk();
}

// Checks the typed text against the kind and the present values. A non-empty message means refusal
// and nothing is added; otherwise the value returned by the check is stored, not the raw text.
bool CDbValueDlg::addValue(const QString& typed)
{
    const DbListValueResult r = CheckDbListValue(m_kind, typed, m_values);
    if (!r.message.isEmpty()) {
        ShowDialogMessage(this, r.sameName ? MsgIcon::Information : MsgIcon::Exclamation,
                          r.message);
        return false;
    }
    m_values << r.value;
    m_list->addItem(ShownDbNumberText(m_kind, r.value));
    updateOk();
    return true;
}

// An enumerated column with no values would leave nothing to choose, so OK is blocked for it. An
// empty list is fine while the box is unticked.
void CDbValueDlg::updateOk()
{
    m_ok->setEnabled(!(m_enum->isChecked() && m_values.isEmpty()));
}

void CDbValueDlg::accept()
{
    // The tick is taken over on OK only, whereas m_values changes as the user edits; a caller
    // should read the results after the dialog was accepted, as onDefine does.
    m_enumerated = m_enum->isChecked();
    QDialog::accept();
}
