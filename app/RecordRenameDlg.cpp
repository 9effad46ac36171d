// The recording name dialog: one edit, OK only with a usable name.
#include "app/RecordRenameDlg.h"

#include "platform/i18n/I18n.h"
#include "ui/TypedFileName.h"
#include "view/ViewServices.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CRecordRenameDlg::CRecordRenameDlg(const QString& name, QWidget* parent)
    : QDialog(parent), m_name(name)
{
    setObjectName(QStringLiteral("IDD_RECORDRENAME"));
    setWindowTitle(i18n_string(QStringLiteral("ids_rename")));
    m_edit = new QLineEdit(name, this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Cancel)->setText(i18n_string(QStringLiteral("ids_cancel")));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_edit, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_ok->setEnabled(!text.trimmed().isEmpty()); });
    m_ok->setEnabled(!name.trimmed().isEmpty());
    // The proposed name is selected: what the user types replaces it.
    m_edit->selectAll();
    m_edit->setFocus();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    resize(420, sizeHint().height());
}

void CRecordRenameDlg::accept()
{
    const QString text = m_edit->text().trimmed();
    // A name is one level in the recording folder: it may not climb out of it either.
    const FileNameFault fault = CheckTypedFileName(text);
    if (text.isEmpty() || fault != FileNameFault::None) {
        m_edit->setFocus();
        if (fault != FileNameFault::None)
            ViewMessageBox(FileNameFaultText(fault), MsgBox::IconInformation, this);
        return;
    }
    m_name = text;
    QDialog::accept();
}
