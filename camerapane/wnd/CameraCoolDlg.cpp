// Cooling and heating panels: they offer only what the model's flag word says the camera has.
#include "camerapane/wnd/CameraCoolDlg.h"

#include "camerapane/CameraControl.h"
#include "camerapane/CameraModelRecord.h"
#include "camerapane/CoolingValues.h"
#include "camerapane/wnd/CameraPane.h"
#include "camerapane/wnd/CameraPaneServices.h"
#include "camerapane/wnd/CameraTaskGroup.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "platform/win/MessageWindow.h"
#include "ui/widgets/EditControls.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

#include <algorithm>

namespace {

// Control ids: AddAnchors refers by id to the controls that AddControl places, so both calls must
// use the same one. The "Off" labels beside the sliders pass 0 and have no anchor.
enum : uint32_t {
    IdTargetEdit = 1039,
    IdApply = 1092,
    IdOff = 1140,
    IdTecGroup = 1141,
    IdFanGroup = 1177,
    IdCaption = 1182,
    IdPercent = 1184,
    IdPowerLabel = 1190,
    IdOn = 1215,
    IdHigh = 1314,
    IdSlider = 1409,
};

// Return in the target edit.
constexpr uint32_t MsgApplyTarget = 1125;
constexpr int PowerPeriodMs = 2000;

// FlagTec alone means a cooler that cannot be switched, shown as on and at 100%. FlagTecSwitch is
// what unlocks the radios, the target and the measured power.
constexpr uint64_t FlagTec = 0x80;
constexpr uint64_t FlagFan = 0x10000;
constexpr uint64_t FlagTecSwitch = 0x20000;

// The range stays 0..0 until Refresh has the camera's maximum, so until then the thumb cannot move
// and no level is written.
QSlider* TickedSlider()
{
    auto* s = new QSlider(Qt::Horizontal);
    s->setTickPosition(QSlider::TicksAbove);
    s->setTickInterval(1);
    s->setRange(0, 0);
    return s;
}

} // namespace

// ---- cooling ----

CCameraCoolDlg::CCameraCoolDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraBaseDlg(state, parent)
{
    SetTemplateSize(180, 135);
    auto* tec = AddControl(new QGroupBox(QStringLiteral("TEC")), IdTecGroup, 7, 4, 166, 66);
    m_on = AddControl(new QRadioButton(QStringLiteral("On")), IdOn, 16, 17, 50, 12);
    m_off = AddControl(new QRadioButton(QStringLiteral("Off")), IdOff, 80, 17, 50, 12);
    m_caption = AddControl(new QLabel(QStringLiteral("Target Temperature:")), IdCaption, 16, 35,
                           150, 10);
    m_targetEdit = AddControl(new CMFCEditWithReturn, IdTargetEdit, 92, 48, 34, 14);
    m_apply = AddControl(new QPushButton(QStringLiteral("Apply")), IdApply, 128, 48, 38, 14);
    auto* fan = AddControl(new QGroupBox(QStringLiteral("Fan")), IdFanGroup, 7, 74, 166, 40);
    AddControl(new QLabel(QStringLiteral("Off")), 0, 16, 88, 20, 10);
    m_fan = AddControl(TickedSlider(), IdSlider, 38, 85, 104, 16);
    AddControl(new QLabel(QStringLiteral("High")), IdHigh, 144, 88, 24, 10);
    // "Power:" keeps to the left half, the read-out to the right one.
    AddControl(new QLabel(QStringLiteral("Power:")), IdPowerLabel, 52, 119, 36, 10);
    m_power = AddControl(new QLabel, IdPercent, 92, 119, 50, 10);
    // The group frames stay behind the controls they enclose.
    tec->lower();
    fan->lower();
    AddAnchors({{IdTecGroup, 1},
                {IdOn, 1},
                {IdOff, 1},
                {IdCaption, 1},
                {IdTargetEdit, 128},
                {IdApply, 2},
                {IdFanGroup, 1},
                {IdSlider, 1},
                {IdHigh, 2},
                {IdPowerLabel, 32},
                {IdPercent, 128}});

    // Return is sent through the panel's own message dispatch and ends in ApplyTecTarget, the same
    // path as the Apply button.
    m_targetEdit->setReturnMessage(MsgApplyTarget, [this](uint32_t message) {
        WindowMessage m{message, 0, 0, {}};
        messages()->dispatch(m);
    });
    messages()->onMessage(MsgApplyTarget, [this](WindowMessage&) {
        ApplyTecTarget();
        return intptr_t(0);
    });
    // These use clicked, which setChecked does not emit. Refresh and OnFanMoved can therefore set
    // the radios from the camera's state without switching the cooler.
    connect(m_on, &QRadioButton::clicked, this, [this] { OnOn(); });
    connect(m_off, &QRadioButton::clicked, this, [this] { OnOff(); });
    connect(m_apply, &QPushButton::clicked, this, [this] { ApplyTecTarget(); });
    // Only what the user types makes the target dirty, not the panel showing the camera's.
    connect(m_targetEdit, &QLineEdit::textEdited, this, [this] {
        m_targetDirty = true;
        if (m_on->isChecked())
            EnableWindowThemed(m_apply, true);
    });
    // valueChanged also fires when code moves the slider, so whatever shows the camera's fan speed
    // has to block the slider's signals or OnFanMoved would write it back.
    connect(m_fan, &QSlider::valueChanged, this, [this](int v) { OnFanMoved(v); });
    m_timer = new QTimer(this);
    m_timer->setInterval(PowerPeriodMs);
    connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

// The caption is saved before UpdateTemperatureUnit adds a unit to it. Later unit changes build on
// this saved text, so units do not pile up in the label.
void CCameraCoolDlg::Init(const QString& dialogName)
{
    CCameraBaseDlg::Init(dialogName);
    EnableWindowThemed(m_apply, false);
    m_targetCaption = m_caption->text();
    UpdateTemperatureUnit();
    m_timer->start();
}

bool CCameraCoolDlg::sdkCamera() const
{
    return kind() == CameraKind::Sdk && camera();
}

// Reads modelInfo without a null test; callers check sdkCamera() or camera() first.
uint64_t CCameraCoolDlg::modelFlags() const
{
    return state().modelInfo->flags;
}

// Read from the profile on each call, so a changed setting counts from the next use. Without an
// entry the unit is Celsius.
bool CCameraCoolDlg::celsius() const
{
    return PaneServices().profileInt(QStringLiteral("Settings"), QStringLiteral("Centigrade"), 1) !=
           0;
}

QString CCameraCoolDlg::powerText() const
{
    return m_power->text();
}

QString CCameraCoolDlg::captionText() const
{
    return m_caption->text();
}

// A failed read counts as on: the target stays editable and the power read-out is not forced to
// 0%. Needs a camera.
int32_t CCameraCoolDlg::ReadTecState() const
{
    int32_t on = 1;
    if (!Succeeded(camera()->get_Option(CameraOption::Tec, &on)))
        return 1;
    return on;
}

// Shows the camera's own fan speed after a cooler switch. The blocked signal keeps OnFanMoved from
// sending it back, and the slider clamps it to the range Refresh set.
void CCameraCoolDlg::ReadFanIntoSlider()
{
    int32_t speed = 0;
    camera()->get_Option(CameraOption::Fan, &speed);
    const QSignalBlocker block(m_fan);
    m_fan->setValue(speed);
}

// Rebuilds the panel from the camera. Without an SDK camera the flags count as 0, so the fan, the
// radios and the target edit all end up disabled by the same code.
void CCameraCoolDlg::Refresh()
{
    const bool sdk = sdkCamera();
    const uint64_t f = sdk ? modelFlags() : 0;
    if (sdk && (f & FlagFan)) {
        int32_t speed = 0;
        camera()->get_Option(CameraOption::Fan, &speed);
        const QSignalBlocker block(m_fan);
        // The range has to come before the value, because a slider clamps: speed 3 set while the
        // range is still 0..0 would show as 0. Both calls can emit valueChanged, hence the blocker
        // above.
        m_fan->setRange(0, std::max(0, camera()->get_FanMaxSpeed()));
        m_fan->setValue(speed);
        EnableWindowThemed(m_fan, true);
    } else {
        EnableWindowThemed(m_fan, false);
    }
    // Three outcomes: a switchable cooler shows its real state with live radios, a fixed one shows
    // On with dead radios, and no cooler shows Off with dead radios.
    int32_t tecState = 0;
    bool radios = false;
    if (sdk && (f & FlagTec) && (f & FlagTecSwitch)) {
        camera()->get_Option(CameraOption::Tec, &tecState);
        ShowTecTarget();
        radios = true;
    } else if (sdk && (f & FlagTec)) {
        tecState = 1; // a cooler that cannot be switched is always on
    }
    m_on->setChecked(tecState != 0);
    m_off->setChecked(tecState == 0);
    EnableWindowThemed(m_on, radios);
    EnableWindowThemed(m_off, radios);
    EnableWindowThemed(m_targetEdit, radios && tecState != 0);
    if (!radios)
        m_targetEdit->clear();
    EnableWindowThemed(m_apply, false);
    ShowTecPower();
}

// setText does not emit textEdited, so showing the camera's target does not mark it dirty. When
// the read fails the edit keeps its text.
void CCameraCoolDlg::ShowTecTarget()
{
    if (!sdkCamera())
        return;
    int32_t tenths = 0;
    if (!Succeeded(camera()->get_Option(CameraOption::TecTarget, &tenths)))
        return;
    m_targetEdit->setText(TecTargetText(tenths, celsius()));
}

void CCameraCoolDlg::UpdateTemperatureUnit()
{
    // Only a caption with a colon is rewritten; any other is left as it stands.
    if (m_targetCaption.contains(QLatin1Char(':')))
        m_caption->setText(CaptionWithUnit(
            m_targetCaption, i18n_string(celsius() ? "ids_ucelsius" : "ids_ufahrenheit")));
    // A camera whose target cannot be set shows none.
    if (sdkCamera() && (modelFlags() & FlagTecSwitch))
        ShowTecTarget();
}

// Off reads 0%, and a switchable cooler that is on shows its voltage against the maximum. When one
// of those readings fails, the last text stays instead of flickering to blank.
void CCameraCoolDlg::ShowTecPower()
{
    if (!camera()) {
        m_power->clear();
        return;
    }
    const uint64_t f = modelFlags();
    if (f & FlagTecSwitch) {
        if (ReadTecState() == 0) {
            m_power->setText(QStringLiteral("0%"));
            return;
        }
        int32_t maximum = 0, voltage = 0;
        camera()->get_Option(CameraOption::TecVoltageMax, &maximum);
        // The maximum is the base of the percentage, so without a positive one there is nothing to
        // compute.
        if (maximum <= 0)
            return;
        if (!Succeeded(camera()->get_Option(CameraOption::TecVoltage, &voltage)))
            return;
        if (const std::optional<QString> text = TecPowerText(voltage, maximum))
            m_power->setText(*text);
    } else if (f & FlagTec) {
        m_power->setText(QStringLiteral("100%"));
    } else {
        m_power->clear();
    }
}

// Only for a switchable cooler. After the write the panel reads back the fan and the power instead
// of assuming them.
void CCameraCoolDlg::OnOn()
{
    if (!sdkCamera() || !(modelFlags() & FlagTecSwitch))
        return;
    camera()->put_Option(CameraOption::Tec, m_on->isChecked() ? 1 : 0);
    EnableWindowThemed(m_targetEdit, true);
    // A target typed but not applied before the cooler was switched off is still marked dirty, so
    // Apply becomes available again here.
    if (m_targetDirty)
        EnableWindowThemed(m_apply, true);
    // The camera may change its fan with its cooler.
    if (modelFlags() & FlagFan)
        ReadFanIntoSlider();
    ShowTecPower();
}

// The target cannot be edited while the cooler is off. The dirty mark is left alone, which lets
// OnOn offer Apply again.
void CCameraCoolDlg::OnOff()
{
    if (!sdkCamera() || !(modelFlags() & FlagTecSwitch))
        return;
    camera()->put_Option(CameraOption::Tec, m_off->isChecked() ? 0 : 1);
    EnableWindowThemed(m_targetEdit, false);
    EnableWindowThemed(m_apply, false);
    if (modelFlags() & FlagFan)
        ReadFanIntoSlider();
    ShowTecPower();
}

// Reached from Apply and from Return. An empty edit changes nothing, not even the dirty mark. A
// refused or accepted entry disables Apply and clears the mark, and the next keystroke sets both
// again.
void CCameraCoolDlg::ApplyTecTarget()
{
    if (!sdkCamera() || !(modelFlags() & (FlagTec | FlagTecSwitch)))
        return;
    // Read once, so that parsing and the limits quoted in the message use the same unit.
    const bool inCelsius = celsius();
    const TecTargetInput input = ParseTecTarget(m_targetEdit->text(), inCelsius);
    switch (input.state) {
    case TecTargetInput::State::Empty:
        return;
    case TecTargetInput::State::Invalid:
        m_targetEdit->setFocus();
        PaneServices().messageBox(
            RefusedNumberText(m_targetEdit->text(), i18n_string("ids_inputv")),
            MsgBox::IconExclamation, this);
        break;
    case TecTargetInput::State::OutOfRange:
        // The limits are quoted in the unit the user typed in, and nothing is written to the
        // camera.
        m_targetEdit->setFocus();
        PaneServices().messageBox(i18n_string("ids_tecoutofrange")
                                      .arg(FormatGeneral(TecLimitLow(inCelsius)),
                                           FormatGeneral(TecLimitHigh(inCelsius))),
                                  MsgBox::IconExclamation, this);
        break;
    case TecTargetInput::State::Ok:
        camera()->put_Option(CameraOption::TecTarget, input.tenths);
        break;
    }
    EnableWindowThemed(m_apply, false);
    m_targetDirty = false;
}

// Runs for each slider step, so dragging writes the speed continuously. The cooler state is read
// only after the write, to catch a change the fan caused.
void CCameraCoolDlg::OnFanMoved(int position)
{
    if (!camera())
        return;
    camera()->put_Option(CameraOption::Fan, uint16_t(position));
    // The camera may switch its cooler with its fan.
    if (modelFlags() & FlagTecSwitch) {
        const int32_t on = ReadTecState();
        // setChecked does not emit clicked, so this does not run OnOn or OnOff and write the state
        // back.
        m_on->setChecked(on != 0);
        m_off->setChecked(on == 0);
        EnableWindowThemed(m_targetEdit, on != 0);
    }
}

// While the panel's group is collapsed the camera is not polled. A negative group index does not
// stop the polling, but an index past the last group does.
void CCameraCoolDlg::OnTimer()
{
    if (ownerPane) {
        const int index = ownerPane->ownGroupIndex(QStringLiteral("CCameraCoolDlg"));
        if (index >= ownerPane->groupCount() ||
            (index >= 0 && ownerPane->group(index)->collapsed()))
            return;
    }
    // Only a switchable cooler has a power that varies; the other models keep the fixed text
    // Refresh gave them.
    if (camera() && (modelFlags() & FlagTecSwitch))
        ShowTecPower();
}

// ---- heating ----

CCameraHeatDlg::CCameraHeatDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraBaseDlg(state, parent)
{
    SetTemplateSize(180, 46);
    AddControl(new QLabel(QStringLiteral("Off")), 0, 7, 18, 20, 10);
    m_slider = AddControl(TickedSlider(), IdSlider, 30, 14, 112, 16);
    AddControl(new QLabel(QStringLiteral("High")), IdHigh, 146, 18, 24, 10);
    AddAnchors({{IdSlider, 1}, {IdHigh, 2}});
    // Writes the heater level on each value change, which is why Refresh blocks the slider's
    // signals while it loads the camera's level.
    connect(m_slider, &QSlider::valueChanged, this, [this](int v) {
        if (camera())
            camera()->put_Option(CameraOption::Heat, uint16_t(v));
    });
}

// Without an SDK camera that has a heater the slider is only disabled; its range and position stay
// as they were.
void CCameraHeatDlg::Refresh()
{
    const bool on = camera() && kind() == CameraKind::Sdk &&
                    ModelBit(state().modelInfo->flags, ModelFlagBit::Heat);
    EnableWindowThemed(m_slider, on);
    if (!on)
        return;
    // A failed read counts as 0. With an unreadable maximum the range becomes 0..0, so the slider
    // cannot send a level.
    int32_t maximum = 0, level = 0;
    if (!Succeeded(camera()->get_Option(CameraOption::HeatMax, &maximum)))
        maximum = 0;
    if (!Succeeded(camera()->get_Option(CameraOption::Heat, &level)))
        level = 0;
    const QSignalBlocker block(m_slider);
    // Range before value, as the slider would clamp the level to the old range.
    m_slider->setRange(0, std::max(0, maximum));
    m_slider->setValue(level);
}
