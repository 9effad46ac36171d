// The pixel-scale dialog.
#include "ui/widgets/ResDlg.h"

#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "platform/win/RegistryProfile.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Lets the user set a resolution either by typing it in a chosen unit or by picking a
// magnification entry. m_resolution holds the value in pixels per metre, and showValue writes it
// into the field for the current unit. Picking an entry replaces m_resolution at once, whereas
// typed text is parsed in accept. The OK button follows the same split: in custom mode it waits
// for an edit, with an entry it is available straight away.
constexpr int MaxMagnifications = 1024;
const QString Section = QStringLiteral("Settings");
const QString ComboEntry = QStringLiteral("ResDlgCombo");

} // namespace

CResDlg::CResDlg(double resolution, ResDlgSetup setup, QWidget* parent)
    : QDialog(parent), m_resolution(resolution), m_setup(std::move(setup))
{
    setWindowTitle(QStringLiteral("Resolution"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_magnification = new QComboBox(this);
    SetControlId(m_magnification, 1147);
    m_value = new QLineEdit(this);
    SetControlId(m_value, 1039);
    m_label = new QLabel(this);
    SetControlId(m_label, 1138);
    m_unit = new QComboBox(this);
    SetControlId(m_unit, 1143);
    auto* valueRow = new QHBoxLayout;
    valueRow->addWidget(m_value, 1);
    valueRow->addWidget(m_label);
    valueRow->addWidget(m_unit, 1);
    auto* magnificationLabel = new QLabel(QStringLiteral("Magnification:"), this);
    magnificationLabel->setObjectName(QStringLiteral("magnification"));
    SetControlId(magnificationLabel, IDC_STATIC);
    auto* valueLabel = new QLabel(QStringLiteral("Resolution:"), this);
    valueLabel->setObjectName(QStringLiteral("resolution"));
    SetControlId(valueLabel, IDC_STATIC);
    form->addRow(magnificationLabel, m_magnification);
    form->addRow(valueLabel, valueRow);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    SetControlId(m_ok, IDOK);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CResDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Initialisation.
    i18n_dialog(this, QStringLiteral("IDD_RES"));
    m_unit->addItems(ResUnitItems(m_setup.units));
    // accept stores the unit combo's zero-based position under this entry, so the number read back
    // is a combo position and not an index into the unit table, which is one higher.
    const int32_t stored = m_setup.profile ? m_setup.profile->getInt(Section, ComboEntry, 3) : 3;
    m_unit->setCurrentIndex(ResInitialUnitItem(stored, m_unit->count()));
    // Item 0 is the custom choice, so entry i of the magnifications sits at item i + 1. The other
    // methods rely on this when they read item - 1.
    m_magnification->addItem(i18n_string(QStringLiteral("ids_custom")));
    // The loop stops at the first empty name instead of skipping it: a skipped entry would shift
    // the later items and break the item - 1 lookup.
    for (size_t i = 0; i < m_setup.magnifications.size() && i < MaxMagnifications; ++i) {
        if (m_setup.magnifications[i].name.isEmpty())
            break;
        m_magnification->addItem(m_setup.magnifications[i].name);
    }
    m_magnification->setCurrentIndex(0);
    m_label->setText(QStringLiteral("%1 /").arg(i18n_string(QStringLiteral("ids_px"))));
    m_ok->setEnabled(false);
    showValue();

    // These connections come after the combos and the field are filled, so that the filling itself
    // does not run the handlers.
    connect(m_unit, &QComboBox::currentIndexChanged, this, [this] { showValue(); });
    connect(m_magnification, &QComboBox::currentIndexChanged, this,
            [this] { onMagnificationChanged(); });
    // Text the user types enables OK; text that showValue puts in does not, as m_showing is set
    // during its setText.
    connect(m_value, &QLineEdit::textChanged, this, [this] {
        if (!m_showing)
            m_ok->setEnabled(true);
    });
}

// Combo item 0 stands for table index 1, so item 2 reads units[3]. With no unit selected the index
// is -1, unit becomes 0 and fails the test, and the result is 0, as it is for an index past the
// table's end.
double CResDlg::unitsPerMetre() const
{
    const int unit = m_unit->currentIndex() + 1;
    return unit >= 1 && size_t(unit) < m_setup.units.size()
               ? m_setup.units[size_t(unit)].unitsPerMetre
               : 0;
}

// Rewrites the field from m_resolution, for example after a change of unit. The text in the field
// is not read here, so an edit that was not yet accepted is replaced.
void CResDlg::showValue()
{
    if (m_unit->currentIndex() < 0) {
        m_ok->setEnabled(false);
        return;
    }
    // setText emits textChanged before it returns, so the flag has to be up around the call.
    m_showing = true;
    m_value->setText(FormatPixelsPerUnit(m_resolution, unitsPerMetre(), m_setup.precision));
    m_showing = false;
    // In custom mode the field now shows the held value again, so OK waits for a new edit. With an
    // entry picked, OK keeps its state.
    if (m_magnification->currentIndex() == 0)
        m_ok->setEnabled(false);
}

void CResDlg::onMagnificationChanged()
{
    const int item = m_magnification->currentIndex();
    if (item >= 1) {
        m_resolution = m_setup.magnifications[size_t(item - 1)].resolution;
        showValue();
        // Custom mode may have left OK disabled, and an entry needs no typing, so it is enabled
        // here, after showValue. The field is locked because its value now comes from the entry.
        m_ok->setEnabled(true);
        m_value->setEnabled(false);
    } else {
        // Back in custom mode, the field still shows the last entry's value as a starting point,
        // and OK stays off until that text is edited.
        m_value->setEnabled(true);
        m_ok->setEnabled(false);
    }
}

void CResDlg::accept()
{
    if (m_unit->currentIndex() < 0) {
        m_ok->setEnabled(false);
        return;
    }
    if (m_setup.profile)
        m_setup.profile->writeInt(Section, ComboEntry, m_unit->currentIndex());
    const int item = m_magnification->currentIndex();
    if (item >= 1) {
        // The value is taken from the table and not from the field, whose text was formatted with
        // the set precision and may be rounded.
        m_resolution = m_setup.magnifications[size_t(item - 1)].resolution;
    } else {
        const ResParse parsed = ParseCustomResolution(m_value->text(), unitsPerMetre());
        if (parsed.result != ResInput::Ok) {
            // A refused value leaves m_resolution alone and the dialog open, with the focus back
            // in the field. Text that is not a number gets a message built from that text; any
            // other refusal is reported as out of range.
            m_value->setFocus();
            ShowDialogMessage(this, MsgIcon::Stop,
                              parsed.result == ResInput::NotANumber
                                  ? RefusedNumberText(m_value->text(),
                                                      i18n_string(QStringLiteral("ids_inputv")))
                                  : i18n_string(QStringLiteral("ids_outofrange")));
            return;
        }
        m_resolution = parsed.resolution;
    }
    if (m_setup.profile)
        m_setup.profile->writeInt(Section, ComboEntry, m_unit->currentIndex());
    QDialog::accept();
}
