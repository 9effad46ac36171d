// Export-option dialogs.
#include "ui/widgets/ExportOptionsDlg.h"

#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "ui/DialogRules.h"
#include "ui/widgets/DialogLayout.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

// Runs a dialog that picks a font zoom in percent and a weight, both read from the profile at
// opening and written back only on OK. The two classes at the end supply just the base size, the
// profile keys and the label style. A slider move updates the zoom, the effective size and the
// labels at once, while a weight picked in the combo reaches its member only in accept. Cancel
// leaves the profile alone but does not undo the slider's changes to the members, so the getters
// hold the confirmed choice only after OK.
CExportOptionsBase::CExportOptionsBase(int32_t baseSize, Keys keys, const RegistryProfile* profile,
                                       QWidget* parent)
    : QDialog(parent), m_keys(keys), m_profile(profile), m_base(baseSize)
{
    const QString section = QString::fromLatin1(keys.section);
    m_zoom = ClampExportZoom(profile ? profile->getInt(section, QString::fromLatin1(keys.zoom), 100)
                                     : 100);
    m_effective = EffectiveFontSize(m_zoom, m_base);
    m_weight = ClampExportWeight(
        profile ? profile->getInt(section, QString::fromLatin1(keys.weight), 1) : 1);

    setWindowTitle(QStringLiteral("Export Options"));
    auto* grid = new QGridLayout(this);
    // These labels share the id IDC_STATIC, so the object name is what tells them apart.
    const auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        SetControlId(l, IDC_STATIC);
        return l;
    };
    grid->addWidget(label("size", QStringLiteral("Font size:")), 0, 0);
    m_baseLabel = new QLabel(this);
    SetControlId(m_baseLabel, 1141);
    grid->addWidget(m_baseLabel, 0, 1);
    m_trackbar = new QSlider(Qt::Horizontal, this);
    SetControlId(m_trackbar, 1409);
    grid->addWidget(m_trackbar, 0, 2);
    // In percent mode this label is never made and its pointer stays null; showSizes tests the
    // same flag before using it.
    if (!keys.percentLabel) {
        m_effectiveLabel = new QLabel(this);
        SetControlId(m_effectiveLabel, 1177);
        grid->addWidget(m_effectiveLabel, 0, 3);
    }
    grid->addWidget(label("weight", QStringLiteral("Font weight:")), 1, 0);
    m_weightCombo = new QComboBox(this);
    SetControlId(m_weightCombo, 1156);
    grid->addWidget(m_weightCombo, 1, 1, 1, 2);
    auto* defaults = new QPushButton(QStringLiteral("Defaults"), this);
    SetControlId(defaults, 1092);
    grid->addWidget(defaults, 1, 3);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    SetControlId(buttons->button(QDialogButtonBox::Ok), IDOK);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
    grid->addWidget(buttons, 2, 0, 1, 4);
    connect(buttons, &QDialogButtonBox::accepted, this, &CExportOptionsBase::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(defaults, &QPushButton::clicked, this, &CExportOptionsBase::OnDefaults);

    i18n_dialog(this, QStringLiteral("IDD_EXPORTOPTIONS"));
    // The range must come before the value: a new QSlider ends at 99 and would cut a zoom of 100.
    m_trackbar->setRange(ExportZoomMin, ExportZoomMax);
    m_trackbar->setTickInterval(25);
    m_trackbar->setTickPosition(QSlider::TicksBelow);
    m_trackbar->setValue(m_zoom);
    // The order of the items is the stored weight: index 0 normal, 1 bold, 2 heavy.
    for (const char* key : {"ids_fontweightnormal", "ids_fontweightbold", "ids_fontweightheavy"})
        m_weightCombo->addItem(i18n_string(QString::fromLatin1(key)));
    m_weightCombo->setCurrentIndex(m_weight);
    showSizes();
    // Connected after the first setValue, so opening the dialog does not run it; the call to
    // showSizes above fills the labels instead.
    connect(m_trackbar, &QSlider::valueChanged, this, [this](int value) {
        m_zoom = value;
        m_effective = EffectiveFontSize(m_zoom, m_base);
        showSizes();
    });
}

void CExportOptionsBase::showSizes()
{
    if (m_keys.percentLabel) {
        m_baseLabel->setText(QStringLiteral("%1%").arg(m_effective));
    } else {
        m_baseLabel->setText(QString::number(m_base));
        m_effectiveLabel->setText(QString::number(m_effective));
    }
}

// Changes only the controls and members; the profile keeps its old values until accept. The
// members and labels are set here directly because setValue sends no valueChanged when the slider
// already stands at 100.
void CExportOptionsBase::OnDefaults()
{
    m_trackbar->setRange(ExportZoomMin, ExportZoomMax);
    m_trackbar->setValue(100);
    m_zoom = 100;
    m_effective = m_base;
    showSizes();
    m_weight = 1;
    m_weightCombo->setCurrentIndex(1);
}

void CExportOptionsBase::accept()
{
    // The combo has no change handler, so its index is read here; it is -1 when nothing is
    // selected, hence the clamp.
    m_weight = ClampExportWeight(m_weightCombo->currentIndex());
    m_zoom = m_trackbar->value();
    m_effective = EffectiveFontSize(m_zoom, m_base);
    // Without a profile the choice is not stored, but the getters still return it.
    if (m_profile) {
        const QString section = QString::fromLatin1(m_keys.section);
        m_profile->writeInt(section, QString::fromLatin1(m_keys.zoom), m_zoom);
        m_profile->writeInt(section, QString::fromLatin1(m_keys.weight), m_weight);
    }
    QDialog::accept();
}

// The base class keeps the key pointers and reads them again in accept, so they must outlive the
// dialog, as literals do.
CExportOptionsDlg::CExportOptionsDlg(int32_t argument, const RegistryProfile* profile,
                                     QWidget* parent)
    : CExportOptionsBase(ExportOptionsBaseSize(argument),
                         {"ExportOptions", "fontzoom", "fontweight", false}, profile, parent)
{
}

// With an argument of 1024 the base size is 100, so after Defaults the label reads "100%".
CManualCountExportDlg::CManualCountExportDlg(int32_t argument, const RegistryProfile* profile,
                                             QWidget* parent)
    : CExportOptionsBase(ManualCountExportBaseSize(argument),
                         {"ManualCountExport", "zoom", "weight", true}, profile, parent)
{
}
