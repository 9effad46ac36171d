// The shared connection fields.
#include "db/wnd/DbSourceFields.h"

#include "platform/win/FileNameText.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/ModalChoosers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Builds a form of connection fields that adapts to the chosen driver. A driver change first runs
// adaptToDriver() and then the owner's changed callback, while text edits go straight to the
// callback. show() copies stored values into the widgets; usable() and read() hand the widgets'
// current contents to COdbcSourceImpl, which judges or takes them.
CDbSourceFields::CDbSourceFields(bool hint, QWidget* parent) : QWidget(parent), m_newFile(hint)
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
    auto* databaseRow = new QHBoxLayout;
    databaseRow->addWidget(m_database, 1);
    m_browse = new QPushButton(QStringLiteral("Browse..."), this);
    m_browse->setObjectName(QStringLiteral("DbFileBrowse"));
    databaseRow->addWidget(m_browse);
    m_databaseLabel = new QLabel(QStringLiteral("Database:"), this);
    form->addRow(m_databaseLabel, databaseRow);
    if (hint) {
        m_rule = new QLabel(
            QStringLiteral("Alphabets (A~Z, a~z) or digits (0~9); cannot begin with digits."),
            this);
        m_rule->setObjectName(QStringLiteral("IDC_DBRULE"));
        m_rule->setWordWrap(true);
        form->addRow(QString(), m_rule);
    }
    form->addRow(m_auto);
    // The callback is tested at each call, so the owner may set it after construction; calling an
    // empty std::function would throw.
    const auto tell = [this] {
        if (changed)
            changed();
    };
    // Adapting comes first, so the callback sees the fields already in the new driver's state.
    connect(m_driver, &QComboBox::currentIndexChanged, this, [this, tell] {
        adaptToDriver();
        tell();
    });
    for (QLineEdit* e : {m_host, m_user, m_password, m_database})
        connect(e, &QLineEdit::textChanged, this, tell);
    connect(m_browse, &QPushButton::clicked, this, [this] { browseDatabaseFile(); });
    // The driver list is still empty and no index change has run this yet, so the starting state
    // is set here.
    adaptToDriver();
}

bool CDbSourceFields::databaseIsFile() const
{
    return GetDbmsKind(m_driver->currentText()) == DbmsKind::Sqlite;
}

void CDbSourceFields::adaptToDriver()
{
    const bool file = databaseIsFile();
    // Disabling keeps the text: it is there again after switching back to a server driver, and
    // read() still passes it on.
    for (QLineEdit* e : {m_host, m_user, m_password})
        e->setEnabled(!file);
    m_browse->setVisible(file);
    m_databaseLabel->setText(file ? QStringLiteral("Database file:") : QStringLiteral("Database:"));
    // The rule label exists only when the constructor got hint.
    if (m_rule)
        m_rule->setVisible(!file);
}

void CDbSourceFields::browseDatabaseFile()
{
    ChooserRequest request;
    request.kind = m_newFile ? ChooserKind::NewFile : ChooserKind::OpenFile;
    request.title = m_databaseLabel->text();
    request.filter = QStringLiteral("Database Files|*.db;*.sqlite|All Files (*.*)|*.*||");
    // A bare database name or a relative path is not offered as the starting place.
    if (QDir::isAbsolutePath(m_database->text().trimmed()))
        request.initial = m_database->text().trimmed();
    // Without an answer the field keeps its text; a new path goes through textChanged and so
    // reaches the callback.
    if (const std::optional<ChooserAnswer> answer = RunChooser(this, request))
        m_database->setText(AbsoluteFilePath(answer->path));
}

void CDbSourceFields::show(const COdbcSourceImpl& values)
{
    // Clearing and refilling can move the current index, so the callback may run here while the
    // other fields still hold their old values.
    m_driver->clear();
    for (const QString& d : values.drivers)
        m_driver->addItem(d);
    m_driver->setCurrentIndex(values.selected);
    m_host->setText(values.host);
    m_user->setText(values.user);
    m_password->setText(values.password);
    m_database->setText(values.database);
    m_auto->setChecked(values.autoConnect);
    // setCurrentIndex() sends no signal when the index is already current, as with 0 after the
    // first addItem(), so the fields are adapted explicitly.
    adaptToDriver();
}

bool CDbSourceFields::usable() const
{
    return COdbcSourceImpl::IsUsable(m_driver->currentIndex(), GetDbmsKind(m_driver->currentText()),
                                     m_host->text(), m_database->text());
}

bool CDbSourceFields::read(COdbcSourceImpl& values, RegistryProfile& profile) const
{
    return values.ReadControls(profile, m_driver->currentIndex(), m_host->text(), m_user->text(),
                               m_password->text(), m_database->text(), m_auto->isChecked());
}
