// The connection dialog.
#include "db/wnd/DbConnectDlg.h"

#include "db/wnd/DbSourceFields.h"
#include "ui/widgets/DialogLayout.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

// Loads the connection values from the profile, lets the user edit them in a CDbSourceFields, and
// writes them back when OK is accepted. Both constructors fill m_values before build(), which
// shows them; they differ only in where the driver list comes from. The profile is held by
// reference and must outlive the dialog.
CDbConnectDlg::CDbConnectDlg(RegistryProfile& profile, DbPasswordStore* passwords, QWidget* parent)
    : QDialog(parent), m_profile(profile), m_passwords(passwords)
{
    m_values.LoadFromProfile(profile, passwords);
    build();
}

CDbConnectDlg::CDbConnectDlg(RegistryProfile& profile, DbPasswordStore* passwords,
                             std::vector<QString> drivers, QWidget* parent)
    : QDialog(parent), m_profile(profile), m_passwords(passwords)
{
    m_values.LoadFromProfile(profile, passwords, std::move(drivers));
    build();
}

void CDbConnectDlg::build()
{
    setWindowTitle(QStringLiteral("Connect to database"));
    auto* layout = new QVBoxLayout(this);
    m_fields = new CDbSourceFields(false, this);
    layout->addWidget(m_fields);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    SetControlId(m_ok, IDOK);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_fields->show(m_values);
    // Set after the fields are filled; the updateConfirm() call at the end gives OK its first
    // state.
    m_fields->changed = [this] { updateConfirm(); };
    i18n_dialog(this, QStringLiteral("IDD_DBSTEP1"));
    // Set again so that the title holds whatever i18n_dialog put there.
    setWindowTitle(QStringLiteral("Connect to database"));
    updateConfirm();
}

void CDbConnectDlg::updateConfirm()
{
    m_ok->setEnabled(m_fields->usable());
}

void CDbConnectDlg::accept()
{
    // When reading the fields fails, QDialog::accept() is not reached: the dialog stays open and
    // the profile is unchanged.
    if (!m_fields->usable() || !m_fields->read(m_values, m_profile))
        return;
    m_values.SaveToProfile(m_profile, m_passwords);
    QDialog::accept();
}
