// The value and new-keyword dialogs of the metadata page.
#include "browser/wnd/MetadataDlgs.h"

#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The box is a child of the dialog, which deletes it. QDialog::accept is virtual, so OK reaches
// the accept() override of the dialog passed in, and that is where the input is checked.
QDialogButtonBox* OkCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    SetControlId(buttons->button(QDialogButtonBox::Ok), IDOK);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// A ready-made message takes precedence over the text looked up by key. The dialog stays open
// because the callers return without reaching QDialog::accept; focus is set first, so the field to
// correct is chosen before the message appears.
void Refuse(QWidget* dialog, QLineEdit* focus, const char* key, const QString& message = {})
{
    focus->setFocus();
    ShowDialogMessage(dialog, MsgIcon::Stop,
                      message.isEmpty() ? i18n_string(QString::fromLatin1(key)) : message);
}

} // namespace

// m_text starts as the text passed in and changes only when accept() succeeds, so a cancelled
// dialog still holds the original value.
CEditDlg::CEditDlg(const QString& text, const char16_t* type, const char16_t* minText,
                   const char16_t* maxText, QWidget* parent)
    : QDialog(parent), m_type(type), m_min(minText), m_max(maxText), m_text(text),
      m_edit(new QLineEdit(text, this))
{
    setWindowTitle(QStringLiteral("Edit"));
    auto* layout = new QVBoxLayout(this);
    SetControlId(m_edit, 1039);
    m_edit->setMinimumWidth(320);
    layout->addWidget(m_edit);
    layout->addWidget(OkCancel(this));
    // Comes after the field and the buttons have been created and given their ids.
    i18n_dialog(this, QStringLiteral("IDD_EDIT"));
}

void CEditDlg::accept()
{
    const MetadataValueCheck check = CheckMetadataValue(m_edit->text(), m_type, m_min, m_max);
    // A null errorKey means the value passed; the message only refines the text shown for an
    // error.
    if (check.errorKey) {
        Refuse(this, m_edit, check.errorKey, check.message);
        return;
    }
    // Takes the text the check returns, not the field's own, so the caller gets the value in the
    // form CheckMetadataValue settled on.
    m_text = check.text;
    QDialog::accept();
}

CFitsAddDlg::CFitsAddDlg(const MetadataList& list, QWidget* parent)
    : QDialog(parent), m_list(list), m_keyword(new QLineEdit(this)), m_type(new QComboBox(this)),
      m_value(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Add FITS Keyword"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    SetControlId(m_keyword, 1039);
    SetControlId(m_type, 1143);
    SetControlId(m_value, 1041);
    // The four labels share IDC_STATIC, so the object name is what tells one from another.
    auto* keywordLabel = new QLabel(QStringLiteral("Keyword:"), this);
    keywordLabel->setObjectName(QStringLiteral("keyword"));
    SetControlId(keywordLabel, IDC_STATIC);
    auto* typeLabel = new QLabel(QStringLiteral("Type:"), this);
    typeLabel->setObjectName(QStringLiteral("type"));
    SetControlId(typeLabel, IDC_STATIC);
    auto* valueLabel = new QLabel(QStringLiteral("Value:"), this);
    valueLabel->setObjectName(QStringLiteral("value"));
    SetControlId(valueLabel, IDC_STATIC);
    auto* note = new QLabel(QStringLiteral("(1~8 alphabets or digits, A~Z, a~z, 0~9)"), this);
    note->setObjectName(QStringLiteral("note"));
    SetControlId(note, IDC_STATIC);
    form->addRow(keywordLabel, m_keyword);
    // The empty label puts the note in the field column, right under the keyword it describes.
    form->addRow(QString(), note);
    form->addRow(typeLabel, m_type);
    form->addRow(valueLabel, m_value);
    layout->addLayout(form);
    layout->addWidget(OkCancel(this));
    i18n_dialog(this, QStringLiteral("IDD_FITSADD"));

    // The entries follow the order of FitsAddTypeKeys, and accept() hands the check only the index
    // of the chosen one. Sorting the box or adding an entry here alone would make that index mean
    // another type.
    for (const char* key : FitsAddTypeKeys())
        m_type->addItem(i18n_string(QString::fromLatin1(key)));
    m_type->setCurrentIndex(0);
}

// The check also gets m_list, so the new keyword is judged together with the existing metadata and
// not by its spelling alone.
void CFitsAddDlg::accept()
{
    const FitsAddCheck check =
        CheckFitsAdd(m_keyword->text(), m_value->text(), m_type->currentIndex(), m_list);
    if (check.errorKey) {
        // An error that is not marked as belonging to the value sends the focus to the keyword
        // field.
        Refuse(this, check.focus == FitsAddCheck::Focus::Value ? m_value : m_keyword,
               check.errorKey, check.message);
        return;
    }
    // The whole check result is kept, and only on success, so a refused attempt leaves m_result
    // untouched.
    m_result = check;
    QDialog::accept();
}
