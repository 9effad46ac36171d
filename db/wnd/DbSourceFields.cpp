// The shared connection fields.
#include "db/wnd/DbSourceFields.h"

#include "ui/widgets/DialogLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

CDbSourceFields::CDbSourceFields(bool hint, QWidget* parent) : QWidget(parent)
{
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    m_driver = new QComboBox(this);
    SetControlId(m_driver, 1143);
    m_host = new QLineEdit(this);
    SetControlId(m_host, 1039);
    m_user = new QLineEdit(this);
    SetControlId(m_user, 1050);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    SetControlId(m_password, 1057);
    m_database = new QLineEdit(this);
    SetControlId(m_database, 1044);
    m_auto =
        new QCheckBox(QStringLiteral("Connect automatically when the Application startup"), this);
    SetControlId(m_auto, 1059);
    form->addRow(QStringLiteral("ODBC Driver:"), m_driver);
    form->addRow(QStringLiteral("Server:"), m_host);
    form->addRow(QStringLiteral("User:"), m_user);
    form->addRow(QStringLiteral("Password:"), m_password);
    form->addRow(QStringLiteral("Database:"), m_database);
    if (hint) {
        auto* rule = new QLabel(
            QStringLiteral("Alphabets (A~Z, a~z) or digits (0~9); cannot begin width digits."),
            this);
        rule->setObjectName(QStringLiteral("IDC_DBRULE"));
        rule->setWordWrap(true);
        form->addRow(QString(), rule);
    }
    form->addRow(m_auto);
    const auto tell = [this] {
        if (changed)
            changed();
    };
    connect(m_driver, &QComboBox::currentIndexChanged, this, tell);
    for (QLineEdit* e : {m_host, m_user, m_password, m_database})
        connect(e, &QLineEdit::textChanged, this, tell);
}

void CDbSourceFields::show(const COdbcSourceImpl& values)
{
    m_driver->clear();
    for (const QString& d : values.drivers)
        m_driver->addItem(d);
    m_driver->setCurrentIndex(values.selected);
    m_host->setText(values.host);
    m_user->setText(values.user);
    m_password->setText(values.password);
    m_database->setText(values.database);
    m_auto->setChecked(values.autoConnect);
}

bool CDbSourceFields::usable() const
{
    return COdbcSourceImpl::IsUsable(m_driver->currentIndex(), m_host->text(), m_database->text());
}

bool CDbSourceFields::read(COdbcSourceImpl& values, RegistryProfile& profile) const
{
    return values.ReadControls(profile, m_driver->currentIndex(), m_host->text(), m_user->text(),
                               m_password->text(), m_database->text(), m_auto->isChecked());
}
