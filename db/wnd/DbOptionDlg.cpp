// The database options dialog.
#include "db/wnd/DbOptionDlg.h"

#include "db/DbFieldFormat.h"
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "ui/widgets/DialogLayout.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kOptionSection = QStringLiteral("Db");

} // namespace

CDbOptionDlg::CDbOptionDlg(RegistryProfile& profile, QWidget* parent)
    : QDialog(parent), m_profile(profile)
{
    setWindowTitle(QStringLiteral("Options"));
    auto* layout = new QVBoxLayout(this);
    auto* search = new QGroupBox(QStringLiteral("Text Search Mode"), this);
    auto* searchBox = new QVBoxLayout(search);
    m_normal = new QRadioButton(QStringLiteral("Normal mode, use * as the wildcard"), search);
    SetControlId(m_normal, 1197);
    // Both radio buttons have the group box as parent, which makes them exclusive; accept() can
    // therefore judge the mode from m_normal alone.
    m_sql = new QRadioButton(QStringLiteral("SQL mode, use the SQL LIKE syntax"), search);
    SetControlId(m_sql, 1207);
    auto* like = new QLabel(i18n_string(QStringLiteral("ids_sqllike")), search);
    like->setWordWrap(true);
    SetControlId(like, 1141);
    searchBox->addWidget(m_normal);
    searchBox->addWidget(m_sql);
    searchBox->addWidget(like);
    layout->addWidget(search);
    auto* number = new QGroupBox(QStringLiteral("Floating point number"), this);
    auto* numberForm = new QFormLayout(number);
    m_decimals = new QComboBox(number);
    SetControlId(m_decimals, 1143);
    // The entries run from 0 to 6 in order, so the combo index is itself the number of decimals
    // and is stored unconverted.
    for (int i = 0; i <= 6; ++i)
        m_decimals->addItem(QString::number(i));
    numberForm->addRow(QStringLiteral("Decimal places:"), m_decimals);
    layout->addWidget(number);
    auto* date = new QGroupBox(QStringLiteral("Date"), this);
    auto* dateForm = new QFormLayout(date);
    m_layout = new QComboBox(date);
    SetControlId(m_layout, 1147);
    // The position in this list is the layout number written to the profile and compared with
    // DbDateLayout(). Reordering or inserting entries would change the meaning of stored settings;
    // new ones belong at the end, with the limit of 8 below raised.
    m_layout->addItems({QStringLiteral("YYYY-MM-DD"), QStringLiteral("YYYY/MM/DD"),
                        QStringLiteral("YY-MM-DD"), QStringLiteral("YY/MM/DD"),
                        QStringLiteral("MM/DD/YYYY"), QStringLiteral("MM/DD/YY"),
                        QStringLiteral("YYYY.MM.DD"), QStringLiteral("YY.MM.DD")});
    dateForm->addRow(QStringLiteral("Format:"), m_layout);
    layout->addWidget(date);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    i18n_dialog(this, QStringLiteral("IDD_DBOPTION"));

    (m_profile.getInt(kOptionSection, QStringLiteral("Search"), 0) != 0 ? m_sql : m_normal)
        ->setChecked(true);
    // The clamp keeps the index inside the list: a stored 9 selects 6, and a missing value selects
    // 2.
    m_decimals->setCurrentIndex(
        std::clamp(m_profile.getInt(kOptionSection, QStringLiteral("Decimal"), 2), 0, 6));
    const int current = DbDateLayout();
    // A layout number beyond the eight entries leaves the combo without a choice.
    m_layout->setCurrentIndex(current < 8 ? current : -1);
}

// Each old value is read before its key is overwritten, because the change flags come from
// comparing the two. Cancel bypasses this method, so the profile stays untouched and the flags
// stay false.
void CDbOptionDlg::accept()
{
    // An empty combo has index -1, which is stored as layout 0.
    m_newLayout = std::max(0, m_layout->currentIndex());
    m_profile.writeInt(kOptionSection, QStringLiteral("DateFormat"), m_newLayout);
    // Clamped as in the constructor, so a stored 9 shown as 6 and left alone does not count as a
    // change.
    const int oldDecimals =
        std::clamp(m_profile.getInt(kOptionSection, QStringLiteral("Decimal"), 2), 0, 6);
    const int newDecimals = std::max(0, m_decimals->currentIndex());
    m_profile.writeInt(kOptionSection, QStringLiteral("Decimal"), newDecimals);
    m_change.decimalsChanged = oldDecimals != newDecimals;
    if (m_change.decimalsChanged)
        SetDbDecimals(newDecimals);
    const int oldSearch = m_profile.getInt(kOptionSection, QStringLiteral("Search"), 0);
    const int newSearch = m_normal->isChecked() ? 0 : 1;
    m_profile.writeInt(kOptionSection, QStringLiteral("Search"), newSearch);
    // Compares modes, not numbers: any nonzero stored value means SQL mode, so an old 5 and a new
    // 1 are equal.
    m_change.searchChanged = (oldSearch != 0) != (newSearch != 0);
    // Unlike the decimals, the new layout is not set here; the caller learns of it through
    // change() and newLayout().
    m_change.layoutChanged = m_newLayout != DbDateLayout();
    QDialog::accept();
}
