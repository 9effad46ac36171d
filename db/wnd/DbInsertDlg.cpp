// The record-entry dialog.
#include "db/wnd/DbInsertDlg.h"

#include "db/DbFieldFormat.h"
#include "db/DbRecordEntry.h"
#include "db/DbUi.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"
#include "ui/widgets/ModalChoosers.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The image column's editor: a path and a button that chooses it.
class FileField : public QWidget {
public:
    // Puts the path box and the browse button in one row, the box taking the spare width. The path
    // can also be typed, and nothing checks it here: the file is first read when the dialog is
    // accepted.
    explicit FileField(QWidget* parent) : QWidget(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        path = new QLineEdit(this);
        auto* browse = new QPushButton(QStringLiteral("..."), this);
        browse->setMaximumWidth(32);
        row->addWidget(path, 1);
        row->addWidget(browse);
        connect(browse, &QPushButton::clicked, this, [this] {
            ChooserRequest request;
            request.kind = ChooserKind::OpenFile;
            request.initial = path->text();
            // Without an answer from the chooser the path stays as it was.
            if (const std::optional<ChooserAnswer> a = RunChooser(this, request))
                path->setText(a->path);
        });
    }
    QLineEdit* path = nullptr;
};

} // namespace

// Picks the display format by layout number, 0 to 6 from the table and "yy.MM.dd" for any other
// number, negative ones included. Layout 4 with time gives "MM/dd/yyyy HH:mm:ss".
QString DbPickerFormat(int32_t layout, bool withTime)
{
    static const char* const dates[] = {"yyyy-MM-dd", "yyyy/MM/dd", "yy-MM-dd",  "yy/MM/dd",
                                        "MM/dd/yyyy", "MM/dd/yy",   "yyyy.MM.dd"};
    QString date =
        layout >= 0 && layout < 7 ? QString::fromLatin1(dates[layout]) : QStringLiteral("yy.MM.dd");
    return withTime ? date + QStringLiteral(" HH:mm:ss") : date;
}

// Builds one editor for each column from DbFirstUserColumn on, its type chosen by the column's
// kind. Editor k therefore belongs to column k + DbFirstUserColumn, and the other methods count on
// this offset: each pass of the loop must add exactly one editor, even for a new kind.
CDbInsertDlg::CDbInsertDlg(const std::vector<DbColumn>& columns, RegistryProfile* profile,
                           QWidget* parent)
    : QDialog(parent), m_columns(columns), m_profile(profile)
{
    setWindowTitle(QStringLiteral("Insert into database"));
    auto* layout = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    // A click beside the fields must not take the keyboard from them: typed text would go
    // nowhere and Return would store the record without it.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* grid = new QWidget(scroll);
    SetControlId(grid, 1548);
    auto* form = new QFormLayout(grid);
    scroll->setWidget(grid);
    layout->addWidget(scroll, 1);
    // The clock is read once, so that all columns get their initial values from the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    for (size_t p = DbFirstUserColumn; p < columns.size(); ++p) {
        const DbColumn& c = columns[p];
        const QVariant initial = InitialDbFieldValue(c, profile, now);
        QWidget* editor = nullptr;
        switch (c.kind) {
        case DbValueKind::Timestamp:
        case DbValueKind::Date: {
            auto* e = new QDateTimeEdit(initial.toDateTime(), grid);
            e->setDisplayFormat(DbPickerFormat(DbDateLayout(), c.kind == DbValueKind::Timestamp));
            e->setCalendarPopup(true);
            editor = e;
            break;
        }
        case DbValueKind::Bit: {
            auto* e = new QComboBox(grid);
            // The truth value is kept as item data, so reading it back does not depend on the
            // translated text. The order matters too: the initial choice below takes index 0 for
            // true and 1 for false.
            e->addItem(i18n_string(QStringLiteral("ids_true")), true);
            e->addItem(i18n_string(QStringLiteral("ids_false")), false);
            e->setCurrentIndex(initial.toBool() ? 0 : 1);
            editor = e;
            break;
        }
        case DbValueKind::Image:
            editor = new FileField(grid);
            break;
        default: {
            // The list keeps its numbers with a point; the user picks them as they are shown.
            const QStringList list = IsDbListCapableKind(c.kind)
                                         ? ShownDbNumberTexts(c.kind, ParseDbValueList(c.valueList))
                                         : QStringList();
            if (!list.isEmpty()) {
                auto* e = new QComboBox(grid);
                e->addItems(list);
                // An enumerated column accepts only the listed values; for others the list is a
                // set of suggestions and free text is allowed.
                e->setEditable(!c.enumerated);
                // indexOf gives -1 for an initial value that is not in the list; the max turns
                // this into 0, so the first entry is selected instead of none.
                if (c.enumerated)
                    e->setCurrentIndex(std::max(0, int(list.indexOf(initial.toString()))));
                else
                    e->setEditText(initial.toString());
                editor = e;
            } else {
                editor = new QLineEdit(initial.toString(), grid);
            }
            break;
        }
        }
        editor->setObjectName(c.name);
        // A long display name is shortened so that the field beside it stays in view; the
        // whole name is the label's tip.
        auto* label = new QLabel(grid);
        label->setText(label->fontMetrics().elidedText(c.displayName, Qt::ElideRight,
                                                       label->fontMetrics().averageCharWidth() * 32));
        if (label->text() != c.displayName)
            label->setToolTip(c.displayName);
        form->addRow(label, editor);
        m_editors.push_back(editor);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    i18n_dialog(this, QStringLiteral("IDD_DBINSERT"));
    // The height grows by 34 for each field up to 640: 5 fields give 290, while 16 would give 664
    // and are held at 640, where the scroll area takes over.
    resize(480, std::min(640, 120 + 34 * int(m_editors.size())));
    // The user types the first value straight away; without this the first key goes nowhere
    // and Return stores an empty record.
    if (!m_editors.empty())
        m_editors.front()->setFocus();
}

// Tells whether accept may store without asking. An initial value left in a field counts like a
// typed one, and a dialog with no typeable field at all gives true, so the question about an empty
// record does not come up there.
bool CDbInsertDlg::HasTypedValue() const
{
    // Dates and yes/no fields always hold a value; the fields the user types in may be empty.
    bool typeable = false;
    for (size_t k = 0; k < m_editors.size(); ++k) {
        const DbValueKind kind = m_columns[k + DbFirstUserColumn].kind;
        if (kind == DbValueKind::Bit || kind == DbValueKind::Timestamp ||
            kind == DbValueKind::Date)
            continue;
        typeable = true;
        if (!editorValue(k).toString().isEmpty())
            return true;
    }
    return !typeable;
}

// Reads editor k by its widget type, and by the column's kind where one widget serves several.
// Texts are trimmed, so a field holding only blanks counts as empty.
QVariant CDbInsertDlg::editorValue(size_t k) const
{
    QWidget* w = m_editors[k];
    const DbColumn& c = m_columns[k + DbFirstUserColumn];
    if (auto* e = qobject_cast<QDateTimeEdit*>(w)) {
        // Both date kinds use the same widget; a Date column drops the time part here.
        if (c.kind == DbValueKind::Date)
            return e->dateTime().date();
        return e->dateTime();
    }
    if (auto* e = qobject_cast<QComboBox*>(w))
        return c.kind == DbValueKind::Bit ? QVariant(e->currentData().toBool())
                                          : QVariant(e->currentText().trimmed());
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text().trimmed();
    // FileField has no Q_OBJECT macro, so qobject_cast cannot be used for it.
    if (auto* f = dynamic_cast<FileField*>(w))
        return f->path->text().trimmed();
    return {};
}

// Checks the fields in column order and collects them in m_values. The first one that fails gets
// the focus and the method returns without calling the base class, which keeps the dialog open
// with the user's input.
void CDbInsertDlg::accept()
{
    // An earlier attempt may have left values behind: if the third field failed, the first two are
    // still here and would be stored twice over.
    m_values.clear();
    if (!HasTypedValue() && !m_editors.empty() &&
        !AskDbYesNo(i18n_string(QStringLiteral("ids_dbemptyrecord")))) {
        m_editors.front()->setFocus();
        return;
    }
    std::vector<QVariant> remembered;
    for (size_t k = 0; k < m_editors.size(); ++k) {
        const DbColumn& c = m_columns[k + DbFirstUserColumn];
        QVariant v = editorValue(k);
        DbFieldValue field;
        if (c.kind == DbValueKind::Image) {
            const QString path = v.toString();
            // An empty path is no error: no file is read and the blob stays as constructed. A file
            // that cannot be read stops the accept.
            if (!path.isEmpty() && !ReadFileIntoBlob(field.blob, path)) {
                m_editors[k]->setFocus();
                return;
            }
        } else if (c.kind != DbValueKind::Bit && c.kind != DbValueKind::Timestamp &&
                   c.kind != DbValueKind::Date) {
            const DbFieldCheck check = CheckDbFieldText(c.kind, v.toString());
            if (!check.text) {
                m_editors[k]->setFocus();
                ShowDialogMessage(this, MsgIcon::Exclamation, check.message);
                return;
            }
            // The text returned by the check replaces the typed one, both in the record and among
            // the remembered values.
            v = *check.text;
        }
        field.value = v;
        // This list runs parallel to m_values, one entry for each editor; for an image it holds
        // the path, not the bytes.
        remembered.push_back(v);
        m_values.push_back(std::move(field));
    }
    // Reached only when all fields have passed, so input from a refused attempt is not remembered.
    // Without a profile this step is skipped.
    if (m_profile)
        RememberDbFieldValues(m_columns, remembered, *m_profile);
    QDialog::accept();
}
