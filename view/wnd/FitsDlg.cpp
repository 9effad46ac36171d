// CFitsDlg: compression and stretch of a FITS save.
#include "view/wnd/FitsDlg.h"

#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogLayout.h"
#include "view/ViewServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>

// The result doubles as an index into the two-entry stretch list, so it has to be 0 or 1: -3 gives
// 0, 1 stays 1 and 7 gives 1.
int32_t FitsStretchFromProfile(int32_t stored)
{
    return stored < 0 ? 0 : stored >= 2 ? 1 : stored;
}

bool FitsStretchOffered(int32_t bits)
{
    return bits >= 9 && bits <= 15;
}

// The stored stretch is read before any control exists, with 1 taken when the profile has no
// entry. It is only the starting value; accept() replaces it with what the list shows.
CFitsDlg::CFitsDlg(bool defaults, int32_t bits, QWidget* parent)
    : QDialog(parent), m_defaults(defaults), m_bits(bits),
      m_stretch(FitsStretchFromProfile(
          ViewProfileInt(QStringLiteral("Settings"), QStringLiteral("FitsStretch"), 1)))
{
    setObjectName(QStringLiteral("IDD_IOPT"));
    setWindowTitle(QStringLiteral("FITS"));
    m_compression = new QComboBox(this);
    m_compression->addItems({QStringLiteral("None"), QStringLiteral("GZIP"), QStringLiteral("RICE"),
                             QStringLiteral("HCOMPRESS")});
    m_compression->setCurrentIndex(0);
    // The list is for show: compression() returns 0 whatever it holds.
    m_compression->setEnabled(false);
    m_stretchList = new QComboBox(this);
    m_stretchList->addItems(
        {i18n_string(QStringLiteral("ids_no")), i18n_string(QStringLiteral("ids_yes"))});
    // For 8 or 16 bits, for example, the list is fixed at "no" whatever the profile says; for 12
    // bits it starts from the stored choice.
    if (FitsStretchOffered(bits)) {
        m_stretchList->setCurrentIndex(m_stretch);
    } else {
        m_stretchList->setCurrentIndex(0);
        m_stretchList->setEnabled(false);
    }
    m_defaultsCheck = new QCheckBox(QStringLiteral("Save these settings as defaults"), this);
    // When the stored defaults themselves are edited, saving is the whole purpose, so the box is
    // ticked and cannot be cleared.
    if (defaults) {
        m_defaultsCheck->setChecked(true);
        m_defaultsCheck->setEnabled(false);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* reset =
        buttons->addButton(QStringLiteral("Defaults"), QDialogButtonBox::ResetRole);
    // A button with the reset role triggers neither accepted nor rejected, so it needs its own
    // connection and leaves the dialog open.
    connect(reset, &QPushButton::clicked, this, &CFitsDlg::OnDefaults);
    connect(buttons, &QDialogButtonBox::accepted, this, &CFitsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFitsDlg::reject);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Compression:"), m_compression);
    form->addRow(QStringLiteral("Stretch:"), m_stretchList);
    form->addRow(m_defaultsCheck);
    form->addRow(buttons);
    i18n_dialog(this, "IDD_IOPT");
}

// Changes only the controls; stretch() and the profile stay as they are until OK.
void CFitsDlg::OnDefaults()
{
    m_compression->setCurrentIndex(0);
    if (FitsStretchOffered(m_bits))
        m_stretchList->setCurrentIndex(0);
}

// Takes the stretch from the list, so a depth without the choice yields 0 even if the profile held
// 1.
void CFitsDlg::accept()
{
    m_stretch = m_stretchList->currentIndex() == 1 ? 1 : 0;
    // The depth is tested as well, so that pressing OK for an 8-bit image with the box ticked does
    // not overwrite the stored choice with the forced 0.
    if ((m_defaults || m_defaultsCheck->isChecked()) && FitsStretchOffered(m_bits))
        ViewWriteProfileInt(QStringLiteral("Settings"), QStringLiteral("FitsStretch"), m_stretch);
    QDialog::accept();
}
