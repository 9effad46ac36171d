// CCapturePage: the capture preferences, read from the profile and the capture library's
// overlay switch, written back on Apply.
#include "app/CapturePage.h"

#include "platform/i18n/I18n.h"
#include "platform/tesvik/MarkerSettings.h"
#include "platform/win/RegistryProfile.h"
#include "ui/widgets/FieldRefusal.h"
#include "ui/widgets/WrappingCheckBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const QString CapturePageSection = QStringLiteral("Settings");

// Without a profile the fallback is shown, so the page can be built without stored settings; Write
// then does nothing.
int32_t Read(const RegistryProfile* profile, const char* entry, int32_t fallback)
{
    return profile ? profile->getInt(CapturePageSection, QString::fromLatin1(entry), fallback)
                   : fallback;
}

void Write(const RegistryProfile* profile, const char* entry, int32_t value)
{
    if (profile)
        profile->writeInt(CapturePageSection, QString::fromLatin1(entry), value);
}

QCheckBox* Check(QWidget* parent, const QString& text, const char* name, bool on)
{
    // Long option texts wrap: the page stays narrow enough for small and scaled screens.
    auto* box = new WrappingCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(on);
    return box;
}

} // namespace

CCapturePage::CCapturePage(const PreferencesContext& context, CapturePageHooks hooks,
                           QWidget* parent)
    : CPreferencesPage(parent), m_profile(context.profile), m_astro(context.astro),
      m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("IDD_CAPTURE"));
    m_dpi = new QLineEdit(QString::number(Read(m_profile, "CaptureDPI", 0)), this);
    m_dpi->setObjectName(QStringLiteral("DpiEdit"));
    // Ten digits are enough for the largest accepted value, 2147483647.
    m_dpi->setMaxLength(10);
    m_measurement = new QComboBox(this);
    m_measurement->setObjectName(QStringLiteral("MeasurementList"));
    // The position in this list is the stored value: 0 merge, 1 yes, 2 no. Reordering the items
    // would change the meaning of settings already saved.
    m_measurement->addItems({i18n_string(QStringLiteral("ids_merge")),
                             i18n_string(QStringLiteral("ids_yes")),
                             i18n_string(QStringLiteral("ids_no"))});
    m_measurement->setCurrentIndex(Read(m_profile, "CaptureWithMeasurement", 1));
    // This switch is held by the marker library and not by the page's profile section, so it is
    // read and written through the library's own calls.
    m_marker = Check(this, QStringLiteral("Capture with Marker and Watermark"), "MarkerCheck",
                     marker_get_captureafter() != 0);
    m_grid = Check(this, QStringLiteral("Capture with grids"), "GridCheck",
                   Read(m_profile, "CaptureWithGrid", 0) != 0);
    // The entry name is spelled this way here and in OnApply; the two must stay the same for the
    // setting to be found again.
    m_focusNew = Check(this, i18n_string(QStringLiteral("ids_fnew")), "FocusNewCheck",
                       Read(m_profile, "FousNew", 1) != 0);
    m_mono = Check(this,
                   QStringLiteral("Save captured images of monochrome cameras as single channel "
                                  "(gray scale image) files"),
                   "MonoCheck", Read(m_profile, "CaptureMono", 1) != 0);
    m_rgb48 = Check(this,
                    QStringLiteral("Automatically set the capture format to RGB48 when the "
                                   "bitdepth is greater than 8"),
                    "Rgb48Check", Read(m_profile, "CaptureRGB48", 1) != 0);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("DPI:"), m_dpi);
    auto* measurementLabel = new QLabel(QStringLiteral("Capture with measurement:"), this);
    form->addRow(measurementLabel, m_measurement);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    for (QCheckBox* box : {m_marker, m_grid, m_focusNew, m_mono, m_rgb48})
        layout->addWidget(box);
    layout->addStretch(1);
    // Measurements and grids are burnt in by the microscope edition only; astronomy cameras
    // have no separate monochrome file choice.
    measurementLabel->setVisible(!m_astro);
    m_measurement->setVisible(!m_astro);
    m_grid->setVisible(!m_astro);
    m_mono->setVisible(!m_astro);

    // textEdited and activated fire for the user's own changes alone. The boxes use toggled, which
    // also fires from code, so it is connected after their stored states are set and opening the
    // page does not mark it modified.
    connect(m_dpi, &QLineEdit::textEdited, this, [this] { SetModified(); });
    connect(m_measurement, &QComboBox::activated, this, [this] { SetModified(); });
    for (QCheckBox* box : {m_marker, m_grid, m_focusNew, m_mono, m_rgb48})
        connect(box, &QCheckBox::toggled, this, [this] { SetModified(); });
}

bool CCapturePage::OnApply()
{
    // The DPI is the one input that can be refused, so it is checked before anything is written: a
    // refusal leaves all settings as they were and the page still modified.
    const QString typed = m_dpi->text().trimmed();
    const QString refusal = WholeNumberRefusal(typed, 0, INT32_MAX,
                                               i18n_string(QStringLiteral("ids_integerinvalid")));
    if (!refusal.isEmpty()) {
        m_dpi->setFocus();
        if (m_hooks.refuse)
            m_hooks.refuse(refusal);
        return false;
    }
    // The range ends at INT32_MAX, so an accepted number fits an int.
    const int dpi = typed.toInt();
    Write(m_profile, "CaptureDPI", dpi);
    marker_set_captureafter(m_marker->isChecked() ? 1 : 0);
    // With nothing selected the index is -1, which is stored as 0.
    if (!m_astro)
        Write(m_profile, "CaptureWithMeasurement", std::max(0, m_measurement->currentIndex()));
    // In the astronomy edition the hidden grid and mono boxes still hold what the constructor
    // read, so their settings are written back as 0 or 1 with the same meaning.
    Write(m_profile, "CaptureWithGrid", m_grid->isChecked() ? 1 : 0);
    Write(m_profile, "FousNew", m_focusNew->isChecked() ? 1 : 0);
    Write(m_profile, "CaptureMono", m_mono->isChecked() ? 1 : 0);
    Write(m_profile, "CaptureRGB48", m_rgb48->isChecked() ? 1 : 0);
    // Called after the last write, so a listener that reads the settings again finds the new
    // values.
    if (m_hooks.applied)
        m_hooks.applied();
    SetModified(false);
    return true;
}

void RegisterCapturePage(CapturePageHooks hooks)
{
    // The factory keeps a copy of the hooks and hands a copy to each page it makes, so the
    // caller's own object may go away.
    RegisterPreferencesPage("CCapturePage", [hooks](const PreferencesContext& context) {
        return new CCapturePage(context, hooks);
    });
}
