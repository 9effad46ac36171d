// COpenurlDlg: one address field with OK and Cancel.
#include "app/OpenUrlDlg.h"
#include "ui/MiscSettings.h"

#include "platform/i18n/I18n.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// Builds a modal-style prompt for one address: OK and Cancel only end the dialog through accept
// and reject, and the typed text stays in the field, so the caller reads address() after the
// dialog was accepted.
COpenurlDlg::COpenurlDlg(QWidget* parent) : QDialog(parent), m_edit(new QLineEdit(this))
{
    setObjectName(QStringLiteral("IDD_OPENURL"));
    // The title reuses the menu command's text, so its mnemonic marker has to go first.
    setWindowTitle(StripMnemonic(i18n_string(QStringLiteral("ids_menu_openurl"))));
    m_edit->setObjectName(QStringLiteral("UrlEdit"));
    m_edit->setMinimumWidth(360);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("URL:"), this));
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
}

QString COpenurlDlg::address() const
{
    return m_edit->text().trimmed();
}
