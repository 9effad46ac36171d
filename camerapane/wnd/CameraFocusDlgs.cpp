// The focus panels: the focus slider of SDK and network cameras with its modes, steps and
// value dialogs, and the SDK focus motor's step buttons.
#include "camerapane/wnd/CameraFocusDlgs.h"

#include "camerapane/NetworkCameraRecord.h"
#include "camerapane/wnd/CameraPaneServices.h"
#include "camerapane/wnd/FocusButtons.h"
#include "camerapane/wnd/FocusPanelCommon.h"
#include "camerapane/wnd/FocusValueDlgs.h"
#include "ui/widgets/VisualManagerDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

namespace {

// The SDK's fourth focus mode.
constexpr int32_t ModeCalibration = 3;
// Model flag bit 23: the camera's focus has modes.
constexpr uint64_t FocusModesFlag = 0x800000;

} // namespace

// ---- autofocus panel ----

CCameraAfDlg::CCameraAfDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraBaseDlg(state, parent)
{
    SetTemplateSize(180, 128);
    m_auto = AddControl(new QRadioButton(QStringLiteral("Auto")), AfCtl::Auto, 7, 6, 60, 12);
    m_manual = AddControl(new QRadioButton(QStringLiteral("Manual")), AfCtl::Manual, 7, 21, 60, 12);
    m_once = AddControl(new QPushButton(QStringLiteral("Once")), AfCtl::Once, 7, 38, 70, 14);
    m_calibration = AddControl(new QPushButton(QStringLiteral("Conjugate Calibration")),
                               AfCtl::Calibration, 7, 56, 70, 14);
    m_calibration->setToolTip(m_calibration->text());
    m_topMm = AddControl(new QLabel(QStringLiteral("mm")), AfCtl::TopMillimetres, 88, 6, 46, 10);
    m_bottomMm =
        AddControl(new QLabel(QStringLiteral("mm")), AfCtl::BottomMillimetres, 88, 96, 46, 10);
    for (QLabel* l : {m_topMm, m_bottomMm})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_topSteps = AddControl(new QLabel(QStringLiteral("0")), AfCtl::TopSteps, 156, 6, 22, 10);
    m_bottomSteps =
        AddControl(new QLabel(QStringLiteral("0")), AfCtl::BottomSteps, 156, 96, 22, 10);
    m_slider = AddControl(new QSlider(Qt::Vertical), AfCtl::Slider, 140, 4, 14, 104);
    // Positions count down the slider: the largest at the top.
    m_slider->setInvertedAppearance(true);
    // The inverted appearance puts the lowest slider value at the top, and position() mirrors that
    // into the largest focus position. Inverting the controls as well makes keys and wheel follow
    // what the eye sees.
    m_slider->setInvertedControls(true);
    m_plus = AddControl(new CRepeatButton(QStringLiteral("+")), AfCtl::Plus, 114, 22, 22, 14);
    m_minus = AddControl(new CRepeatButton(QStringLiteral("-")), AfCtl::Minus, 114, 76, 22, 14);
    AddControl(new QLabel(QStringLiteral("C-Mount 0mm")), AfCtl::CMount, 88, 52, 50, 10);
    m_mmButton =
        AddControl(new CAfButton(Qt::AlignRight), AfCtl::MillimetreButton, 82, 110, 56, 13);
    m_stepButton = AddControl(new CAfButton(Qt::AlignLeft), AfCtl::StepButton, 141, 110, 36, 13);
    AddAnchors({{AfCtl::TopMillimetres, AnchorCode::KeepRight},
                {AfCtl::BottomMillimetres, AnchorCode::KeepRight},
                {AfCtl::Slider, AnchorCode::KeepRight},
                {AfCtl::Plus, AnchorCode::KeepRight},
                {AfCtl::Minus, AnchorCode::KeepRight},
                {AfCtl::CMount, AnchorCode::KeepRight},
                {AfCtl::MillimetreButton, AnchorCode::KeepRight},
                {AfCtl::StepButton, AnchorCode::KeepRight},
                {AfCtl::TopSteps, AnchorCode::KeepRight},
                {AfCtl::BottomSteps, AnchorCode::KeepRight},
                {AfCtl::Once, AnchorCode::LeftHalf},
                {AfCtl::Calibration, AnchorCode::LeftHalf}});

    connect(m_auto, &QRadioButton::clicked, this, [this] { OnAuto(); });
    connect(m_manual, &QRadioButton::clicked, this, [this] { OnManual(); });
    connect(m_once, &QPushButton::clicked, this, [this] { OnOnce(); });
    connect(m_calibration, &QPushButton::clicked, this, [this] { OnCalibration(); });
    connect(m_plus, &QPushButton::clicked, this, [this] { OnPlus(); });
    connect(m_minus, &QPushButton::clicked, this, [this] { OnMinus(); });
    // A drag writes one position, when the handle is let go, and not one for each value passed on
    // the way.
    connect(m_slider, &QSlider::sliderReleased, this, [this] { OnSliderReleased(); });
    connect(m_mmButton, &QPushButton::clicked, this, [this] { OnMillimetreButton(); });
    connect(m_stepButton, &QPushButton::clicked, this, [this] { OnStepButton(); });
}

void CCameraAfDlg::Init(const QString& dialogName)
{
    CCameraBaseDlg::Init(dialogName);
    for (CRepeatButton* b : {m_plus, m_minus})
        b->SetAutoRepeatDelay(1000);
    m_mmButton->setText(QString());
    m_stepButton->setText(QString());
}

// Picks how focus commands reach the camera; gates, writes and Refresh all branch on it. The
// network record is read only for a network camera and the model flags only for an SDK one. A
// camera without the focus capability gets None, just like no camera.
CCameraAfDlg::Road CCameraAfDlg::road() const
{
    if (!camera())
        return Road::None;
    if (kind() == CameraKind::Network &&
        (NetworkFlagWord(*state().networkInfo) & NetworkFlag::Autofocus))
        return Road::Network;
    if (kind() == CameraKind::Sdk && ModelBit(state().modelInfo->flags, ModelFlagBit::Focus))
        return Road::Sdk;
    return Road::None;
}

// Says whether a position may be written. An SDK camera with focus always passes; a network camera
// passes while its record does not mark the position entry disabled.
bool CCameraAfDlg::PositionGate() const
{
    switch (road()) {
    case Road::Sdk:
        return true;
    case Road::Network:
        return NetworkEntryOf(*state().networkInfo, FocusPanel::NetFocusPosition).disabled == 0;
    case Road::None:
        break;
    }
    return false;
}

bool CCameraAfDlg::ModeGate() const
{
    switch (road()) {
    case Road::Sdk:
        // An SDK camera can have a focus position without modes. It then passes PositionGate but
        // not this gate, and Auto, Manual and Once do nothing.
        return (state().modelInfo->flags & FocusModesFlag) != 0;
    case Road::Network:
        return NetworkEntryOf(*state().networkInfo, FocusPanel::NetFocusMode).disabled == 0;
    case Road::None:
        break;
    }
    return false;
}

bool CCameraAfDlg::CalibrationGate() const
{
    // Calibration is open to an SDK camera even without focus modes, while a network camera needs
    // its mode entry enabled.
    return road() == Road::Sdk || (road() == Road::Network && ModeGate());
}

int32_t CCameraAfDlg::position() const
{
    // The slider runs opposite to the focus position. With a range of 0 to 1000, slider value 200
    // means position 800. The formula is its own inverse, so SetSliderPosition uses it too; both
    // depend on m_range matching the slider's range.
    return m_range.maximum + m_range.minimum - m_slider->value();
}

QString CCameraAfDlg::millimetreText() const
{
    return m_mmButton->text();
}

QString CCameraAfDlg::stepText() const
{
    return m_stepButton->text();
}

void CCameraAfDlg::SetSliderPosition(int32_t p)
{
    FocusPanel::SetQuietly(m_slider, m_range.maximum + m_range.minimum - p);
}

void CCameraAfDlg::ShowPosition(int32_t p)
{
    m_stepButton->setText(QString::number(p));
    // Without known microns the millimetre text is left alone, as there is nothing to compute it
    // from.
    if (m_micronsKnown)
        m_mmButton->setText(FocusMillimetreText(m_range, p));
}

void CCameraAfDlg::ShowRangeLabels()
{
    m_topSteps->setText(QString::number(m_range.maximum));
    m_bottomSteps->setText(QString::number(m_range.minimum));
    if (m_micronsKnown) {
        m_topMm->setText(MillimetreText(m_range.maximumMicrons));
        m_bottomMm->setText(MillimetreText(m_range.minimumMicrons));
    } else {
        m_topMm->setText(QStringLiteral("mm"));
        m_bottomMm->setText(QStringLiteral("mm"));
    }
    // setRange may pull the current value into the new range and emit valueChanged; the blocker
    // keeps that silent.
    const QSignalBlocker block(m_slider);
    m_slider->setRange(m_range.minimum, m_range.maximum);
}

// Covers what is usable while the user steers the focus, Once included. The two mode buttons and
// calibration are enabled separately, so Manual stays reachable while autofocus runs.
void CCameraAfDlg::SetManualControls(bool on)
{
    for (QWidget* w : {static_cast<QWidget*>(m_slider), static_cast<QWidget*>(m_plus),
                       static_cast<QWidget*>(m_minus), static_cast<QWidget*>(m_mmButton),
                       static_cast<QWidget*>(m_stepButton), static_cast<QWidget*>(m_once)})
        EnableWindowThemed(w, on);
}

void CCameraAfDlg::SetModeChecks(bool automatic)
{
    // Qt refuses to uncheck the checked button of an exclusive set; checking the other one clears
    // it. Making both calls therefore reaches the wanted pair whichever button was on before.
    const QSignalBlocker a(m_auto), m(m_manual);
    m_auto->setChecked(automatic);
    m_manual->setChecked(!automatic);
}

void CCameraAfDlg::DisableAll()
{
    m_mmButton->setText(QString());
    m_stepButton->setText(QString());
    m_topMm->setText(QStringLiteral("mm"));
    m_bottomMm->setText(QStringLiteral("mm"));
    m_topSteps->setText(QStringLiteral("0"));
    m_bottomSteps->setText(QStringLiteral("0"));
    // Only the enabling and the texts are reset; the mode checks and the slider's range keep their
    // last state.
    SetManualControls(false);
    for (QWidget* w : {static_cast<QWidget*>(m_calibration), static_cast<QWidget*>(m_auto),
                       static_cast<QWidget*>(m_manual)})
        EnableWindowThemed(w, false);
}

void CCameraAfDlg::Refresh()
{
    // Everything remembered from the previous camera is dropped before the new one is read, so a
    // camera without focus leaves an empty range and unknown microns.
    m_busy = false;
    m_range = {};
    m_micronsKnown = false;
    CameraControl* c = camera();
    switch (road()) {
    case Road::Network: {
        const NetworkInfo& info = *state().networkInfo;
        const NetworkParamEntry pos = NetworkEntryOf(info, FocusPanel::NetFocusPosition);
        m_range.minimum = pos.minimum;
        m_range.maximum = pos.maximum;
        m_range.defaultValue = pos.defaultValue;
        // The range has to be on the slider before SetSliderPosition runs further down, because a
        // QSlider clamps each value to the range it has at that moment.
        ShowRangeLabels();
        // The record's default is the starting value and stands if the read delivers nothing; the
        // position below is read the same way.
        int32_t mode = NetworkEntryOf(info, FocusPanel::NetFocusMode).defaultValue;
        c->get_Para(FocusPanel::NetFocusMode, &mode);
        const bool automatic = mode == FocusPanel::ModeAuto;
        SetManualControls(!automatic);
        SetModeChecks(automatic);
        for (QWidget* w : {static_cast<QWidget*>(m_calibration), static_cast<QWidget*>(m_auto),
                           static_cast<QWidget*>(m_manual)})
            EnableWindowThemed(w, true);
        int32_t p = pos.defaultValue;
        c->get_Para(FocusPanel::NetFocusPosition, &p);
        SetSliderPosition(p);
        ShowPosition(p);
        break;
    }
    case Road::Sdk: {
        AfParam param{};
        c->get_AfParam(&param);
        m_range = {param.minimum, param.maximum, param.defaultValue, param.minimumMicrons,
                   param.maximumMicrons};
        // Set before ShowRangeLabels and ShowPosition, which both look at it to decide whether
        // millimetres can be shown. On the network road it stays false, so the labels read a bare
        // "mm" and the millimetre dialog doesn't open.
        m_micronsKnown = true;
        ShowRangeLabels();
        if (ModeGate()) {
            int32_t mode = -1;
            // Any result other than ModeAuto, including the initial -1, is shown as manual.
            c->get_Option(CameraOption::FocusMotor, &mode);
            const bool automatic = mode == FocusPanel::ModeAuto;
            SetManualControls(!automatic);
            SetModeChecks(automatic);
            EnableWindowThemed(m_auto, true);
        } else {
            SetManualControls(true);
            // Must follow SetManualControls(true), which enables Once along with the others. A
            // camera without modes keeps the slider and the steps but shows a fixed Manual with
            // Auto greyed.
            EnableWindowThemed(m_once, false);
            SetModeChecks(false);
            EnableWindowThemed(m_auto, false);
        }
        EnableWindowThemed(m_manual, true);
        EnableWindowThemed(m_calibration, true);
        int32_t p = m_range.defaultValue;
        c->get_Option(CameraOption::FocusPosition, &p);
        SetSliderPosition(p);
        ShowPosition(p);
        break;
    }
    case Road::None:
        DisableAll();
        break;
    }
}

// Does not test the gate itself: callers check PositionGate first. With no road it writes nothing.
// The result of the write is not looked at, so the panel shows the position asked for.
void CCameraAfDlg::WritePosition(int32_t p)
{
    if (road() == Road::Sdk)
        camera()->put_Option(CameraOption::FocusPosition, p);
    else if (road() == Road::Network)
        camera()->put_Para(FocusPanel::NetFocusPosition, p);
}

void CCameraAfDlg::WriteMode(int32_t mode)
{
    if (road() == Road::Sdk)
        camera()->put_Option(CameraOption::FocusMotor, mode);
    else if (road() == Road::Network)
        camera()->put_Para(FocusPanel::NetFocusMode, mode);
}

void CCameraAfDlg::ShowFocusOverlay()
{
    // The service is optional, so it is tested before the call.
    if (PaneServices().showFocusZone)
        PaneServices().showFocusZone();
}

void CCameraAfDlg::OnAuto()
{
    if (!ModeGate())
        return;
    // The click has already checked the radio button, so only the mode and the dependent controls
    // are left to change.
    WriteMode(FocusPanel::ModeAuto);
    m_busy = true;
    SetManualControls(false);
    ShowFocusOverlay();
}

void CCameraAfDlg::OnManual()
{
    if (!ModeGate())
        return;
    WriteMode(FocusPanel::ModeManual);
    m_busy = false;
    SetManualControls(true);
}

void CCameraAfDlg::OnOnce()
{
    if (!ModeGate())
        return;
    // An SDK camera has no one-shot focus to start: the panel only shows the zone.
    if (road() == Road::Network)
        WriteMode(FocusPanel::ModeOnce);
    ShowFocusOverlay();
}

void CCameraAfDlg::OnCalibration()
{
    if (!CalibrationGate())
        return;
    WriteMode(ModeCalibration);
    // Without focus modes the command is sent but the panel stays as it is. Going on would enable
    // Once through SetManualControls, which Refresh keeps greyed for such a camera.
    if (road() == Road::Sdk && !ModeGate())
        return;
    m_busy = true;
    // Calibration is shown as manual mode with the position controls live, even if Auto was
    // checked before.
    SetModeChecks(false);
    SetManualControls(true);
}

void CCameraAfDlg::OnSliderReleased()
{
    if (!PositionGate())
        return;
    m_busy = false;
    // The drag has already put the slider where it belongs, so the position is only read from it,
    // written and shown.
    const int32_t p = position();
    WritePosition(p);
    ShowPosition(p);
}

void CCameraAfDlg::OnPlus()
{
    m_plus->Accelerate();
    // The slider's minimum is the largest focus position. With a range of 0 to 1000, slider value
    // 0 is position 1000 and plus stops; at slider value 1 the position goes from 999 to 1000.
    if (!PositionGate() || m_slider->value() <= m_slider->minimum())
        return;
    m_busy = false;
    const int32_t p = position() + 1;
    WritePosition(p);
    SetSliderPosition(p);
    ShowPosition(p);
}

void CCameraAfDlg::OnMinus()
{
    m_minus->Accelerate();
    // The mirror of OnPlus: the slider's maximum is the smallest position, so minus ends there.
    if (!PositionGate() || m_slider->value() >= m_slider->maximum())
        return;
    m_busy = false;
    const int32_t p = position() - 1;
    WritePosition(p);
    SetSliderPosition(p);
    ShowPosition(p);
}

void CCameraAfDlg::OnMillimetreButton()
{
    if (!PositionGate() || !m_micronsKnown)
        return;
    m_busy = false;
    const int32_t current = MicronsOfPosition(m_range, position());
    // The dialog gets the number as the button shows it, without its unit, next to the value
    // computed from the position.
    QString shown = m_mmButton->text();
    shown.remove(QStringLiteral("mm"));
    CAf1Dlg dialog(m_range.maximumMicrons, m_range.minimumMicrons, current, shown, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The accepted text is shown even when the value is unchanged; in that case nothing is written
    // to the camera.
    m_mmButton->setText(dialog.text());
    if (dialog.value() == current)
        return;
    const int32_t p = PositionOfMicrons(m_range, dialog.value());
    SetSliderPosition(p);
    WritePosition(p);
    // Only the step text is set. ShowPosition would also recompute the millimetres from the step
    // position and replace the text just accepted.
    m_stepButton->setText(QString::number(p));
}

void CCameraAfDlg::OnStepButton()
{
    if (!PositionGate())
        return;
    m_busy = false;
    const int32_t current = position();
    CAf2Dlg dialog(m_range.maximum, m_range.minimum, current, this);
    // Cancelling or confirming the same step leaves the camera and the display untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.value() == current)
        return;
    SetSliderPosition(dialog.value());
    WritePosition(dialog.value());
    ShowPosition(dialog.value());
}

void CCameraAfDlg::OnNetworkParameter(int32_t id, int32_t value)
{
    // Each road has its own id for a moved focus: the position parameter for a network camera, the
    // focus event for an SDK one. Other ids are ignored.
    const bool ours = (road() == Road::Network && id == int32_t(FocusPanel::NetFocusPosition)) ||
                      (road() == Road::Sdk && id == SdkFocusEvent);
    // While the user holds the handle, reports are dropped so that the slider isn't pulled away;
    // the release then writes the user's position.
    if (!ours || m_slider->isSliderDown())
        return;
    // The SDK's focus event only says the position changed: the camera tells where it is.
    if (road() == Road::Sdk &&
        (!camera() || !Succeeded(camera()->get_Option(CameraOption::FocusPosition, &value))))
        return;
    // A report of the position already shown changes nothing, which also keeps a millimetre text
    // accepted from the dialog from being recomputed.
    if (value == position())
        return;
    SetSliderPosition(value);
    ShowPosition(value);
}

// ---- focus motor panel ----

CCameraMotorDlg::CCameraMotorDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraBaseDlg(state, parent)
{
    using namespace MotorCtl;
    SetTemplateSize(180, 76);
    m_slider = AddControl(new QSlider(Qt::Horizontal), MotorCtl::Slider, 7, 6, 166, 14);
    struct Row {
        const char* caption;
        uint32_t plus, minus;
        int32_t step; // what "-" adds; "+" takes it away
    };
    const Row rows[] = {{"Coarse:", CoarsePlus, CoarseMinus, 10},
                        {"Medium:", MediumPlus, MediumMinus, 3},
                        {"Fine:", FinePlus, FineMinus, 1}};
    int y = 26;
    for (const Row& r : rows) {
        AddControl(new QLabel(QString::fromLatin1(r.caption)), 0, 7, y + 2, 50, 10);
        auto* plus = AddControl(new CRepeatButton(QStringLiteral("+")), r.plus, 60, y, 30, 14);
        auto* minus = AddControl(new CRepeatButton(QStringLiteral("-")), r.minus, 95, y, 30, 14);
        const int32_t step = r.step;
        // Here plus lowers the focus position and minus raises it, the reverse of the autofocus
        // panel. Button and step are captured by value because both are locals of the loop.
        connect(plus, &QPushButton::clicked, this, [this, plus, step] { StepFocus(-step, plus); });
        connect(minus, &QPushButton::clicked, this,
                [this, minus, step] { StepFocus(step, minus); });
        m_buttons.push_back(plus);
        m_buttons.push_back(minus);
        y += 16;
    }
    AddAnchors({{MotorCtl::Slider, AnchorCode::KeepRight}});
    connect(m_slider, &QSlider::sliderReleased, this, [this] {
        // This slider is not mirrored: its value is the focus position itself.
        if (Gate())
            camera()->put_Option(CameraOption::FocusPosition, m_slider->value());
    });
}

void CCameraMotorDlg::Init(const QString& dialogName)
{
    CCameraBaseDlg::Init(dialogName);
    for (CRepeatButton* b : m_buttons)
        b->SetAutoRepeatDelay(1000);
}

bool CCameraMotorDlg::Gate() const
{
    // Only SDK cameras with the focus capability get this panel. The order of the tests keeps the
    // model flags from being read for other kinds.
    return kind() == CameraKind::Sdk && camera() &&
           ModelBit(state().modelInfo->flags, ModelFlagBit::Focus);
}

void CCameraMotorDlg::Refresh()
{
    m_param = {};
    const bool on = Gate();
    EnableWindowThemed(m_slider, on);
    for (CRepeatButton* b : m_buttons)
        EnableWindowThemed(b, on);
    if (!on)
        return;
    camera()->get_AfParam(&m_param);
    {
        // The range comes before the position, which would otherwise be clamped to the old limits.
        // The blocker hides a valueChanged caused by the new range.
        const QSignalBlocker block(m_slider);
        m_slider->setRange(m_param.minimum, m_param.maximum);
    }
    int32_t p = -1;
    camera()->get_Option(CameraOption::FocusPosition, &p);
    FocusPanel::SetQuietly(m_slider, p);
}

void CCameraMotorDlg::StepFocus(int32_t d, CRepeatButton* button)
{
    // Runs before the gate, so the button is told of each click even when no step follows.
    if (button)
        button->Accelerate();
    if (!Gate())
        return;
    // The step starts from the slider and not from a fresh camera read, so quick repeats add up
    // without waiting for the motor to arrive.
    const int32_t target =
        MotorStepTarget(m_slider->value(), d, m_slider->minimum(), m_slider->maximum());
    // A step that leads nowhere, as at the end of the range, sends no command.
    if (target == m_slider->value())
        return;
    FocusPanel::SetQuietly(m_slider, target);
    camera()->put_Option(CameraOption::FocusPosition, target);
}

void CCameraMotorDlg::OnNetworkParameter(int32_t id, int32_t value)
{
    // The motor went somewhere: follow it unless the user holds the slider.
    if (id != SdkFocusEvent || !Gate() || m_slider->isSliderDown())
        return;
    int32_t position = value;
    // The event's own value is not used as the position: if the read fails, the slider stays where
    // it is.
    if (Succeeded(camera()->get_Option(CameraOption::FocusPosition, &position)))
        FocusPanel::SetQuietly(m_slider, position);
}
