// CCameraTriggerDlg: video and trigger mode, the trigger-mode exposure and the software-trigger
// actions of SDK cameras with a trigger.
#include "camerapane/wnd/CameraTriggerDlg.h"

#include "camerapane/CameraControl.h"
#include "camerapane/CameraModelRecord.h"
#include "camerapane/ExposureScale.h"
#include "camerapane/ExposureTimeText.h"
#include "camerapane/TriggerRules.h"
#include "camerapane/wnd/CameraPane.h"
#include "camerapane/wnd/CameraPaneServices.h"
#include "camerapane/wnd/CameraPreviewDlg.h"
#include "camerapane/wnd/ExposureButton.h"
#include "camerapane/wnd/RecordButton.h"
#include "camerapane/wnd/ExposureValueDialogs.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/win/MessageBoxFlags.h"
#include "ui/widgets/SpinButtonCtrl.h"
#include "ui/widgets/ThemedControls.h"
#include "ui/widgets/VisualManagerDialog.h"
#include "video/LiveServices.h"
#include "video/SequencerPlan.h"
#include "video/TriggerState.h"

#include <QCheckBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include <algorithm>

namespace {

// Builds the panel that switches an SDK camera between video (mode 0) and triggered capture (mode
// 1 for software, mode 2 for another source), and runs its Single, Loop, Record and Sequence
// actions. Mode, run state and the ioTrigger flag live in the shared TriggerState; handlers change
// them first, then pass them on through PutTrigger and update the controls. An action sends a
// trigger, OnFrameArrived answers the frame with the next trigger or ends the action, and the
// watchdog sends another when a frame is overdue. m_filling marks changes made by code, so that
// handlers testing it do not write them back to the camera.
constexpr uint64_t FlagSoftwareTrigger = 0x80000;
constexpr uint64_t FlagExternalTrigger = 0x100000;
constexpr uint64_t FlagSingleFrameTrigger = 0x200000;
constexpr uint32_t StateTriggerChanged = 0x80;
constexpr uint32_t StateRecording = 0x1;
constexpr uint32_t OptionAutoExposurePolicy = 16;

QString Text(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// Counts milliseconds from the first call, which starts the clock. Only differences between two
// readings mean anything; the trigger watchdog uses them as elapsed time.
int64_t NowMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

TriggerState& Trigger()
{
    return TheTriggerState();
}

// Without a message box service nothing is shown and the caller carries on, so a refusal must not
// depend on the user having seen the text.
void Info(QWidget* owner, const QString& text)
{
    if (PaneServices().messageBox)
        PaneServices().messageBox(text, MsgBox::Ok | MsgBox::IconInformation, owner);
}

} // namespace

// Places the controls from top to bottom with a running y, then connects them. The simple form
// leaves out the snap size list, which is why m_snapResolution is tested before each use.
CCameraTriggerDlg::CCameraTriggerDlg(const CameraStateRefs& state, bool simple, QWidget* parent)
    : CCameraBaseDlg(state, parent), m_simple(simple)
{
    // Labels take consecutive ids in the order they are made, so a left-out label shifts the later
    // ones: "Format:" is 60102 in the full panel and 60101 in the simple one.
    uint32_t labelId = 60100;
    const auto label = [&](const QString& text, int x, int y, int w) {
        AddControl(new QLabel(text), labelId++, x, y + 2, w, 10);
    };
    int y = 4;
    m_video = AddControl(new QRadioButton(QStringLiteral("Video Mode")), TriggerCtl::VideoMode, 7,
                         y, 80, 12);
    m_trigger = AddControl(new QRadioButton(QStringLiteral("Trigger Mode")),
                           TriggerCtl::TriggerMode, 93, y, 80, 12);
    y += 16;
    label(simple ? QStringLiteral("Resolution:") : QStringLiteral("Live:"), 7, y, 50);
    m_resolution = AddControl(new CVisualManagerComboBox, TriggerCtl::Resolution, 60, y, 113, 14);
    y += 17;
    if (!simple) {
        label(QStringLiteral("Snap:"), 7, y, 50);
        m_snapResolution =
            AddControl(new CVisualManagerComboBox, TriggerCtl::SnapResolution, 60, y, 113, 14);
        y += 17;
    }
    label(QStringLiteral("Format:"), 7, y, 50);
    m_format = AddControl(new CVisualManagerComboBox, TriggerCtl::Format, 60, y, 113, 14);
    y += 18;
    m_snap = AddControl(new QPushButton(QStringLiteral("Snap")), TriggerCtl::Snap, 7, y, 80, 16);
    m_record =
        AddControl(new QPushButton(QStringLiteral("Record")), TriggerCtl::Record, 93, y, 80, 16);
    y += 20;
    m_auto = AddControl(new QCheckBox(QStringLiteral("Auto Exposure")), TriggerCtl::AutoExposure, 7,
                        y, 166, 12);
    y += 14;
    label(QStringLiteral("Target:"), 7, y, 40);
    m_target = AddControl(new QSlider(Qt::Horizontal), TriggerCtl::Target, 50, y, 95, 12);
    m_target->setRange(16, 220);
    m_targetValue =
        AddControl(new QLabel(QStringLiteral("120")), TriggerCtl::TargetValue, 148, y, 25, 12);
    y += 14;
    label(QStringLiteral("Exposure:"), 7, y, 40);
    m_exposure = AddControl(new QSlider(Qt::Horizontal), TriggerCtl::Exposure, 50, y, 75, 12);
    m_exposureButton = AddControl(new CExposureButton, TriggerCtl::ExposureButton, 127, y, 46, 12);
    y += 14;
    label(QStringLiteral("Gain:"), 7, y, 40);
    m_gain = AddControl(new QSlider(Qt::Horizontal), TriggerCtl::Gain, 50, y, 75, 12);
    m_gainButton = AddControl(new CExposureButton, TriggerCtl::GainButton, 127, y, 46, 12);
    y += 16;
    label(QStringLiteral("Trigger Source:"), 7, y, 60);
    m_source = AddControl(new CVisualManagerComboBox, TriggerCtl::Source, 70, y, 103, 14);
    y += 17;
    const uint32_t fieldIds[4] = {TriggerCtl::Minutes, TriggerCtl::Seconds,
                                  TriggerCtl::Milliseconds, TriggerCtl::Microseconds};
    const uint32_t unitIds[4] = {1484, 1486, 1488, 1490};
    const char* units[4] = {"m", "s", "ms", "us"};
    const uint32_t spinIds[4] = {1430, 1431, 1436, 1154};
    // Six characters leave room for decimals such as 59.999 in the first three fields;
    // microseconds are whole, so three digits reach 999.
    const int limits[4] = {6, 6, 6, 3};
    // These limits bind only the spin arrows. Typed text is checked against the camera's own range
    // in ParseTriggerExposure.
    const int32_t spinMax[4] = {60, 59, 999, 999};
    // Each unit takes a column 42 wide. For i = 2 the edit starts at 91, its spin button at 111
    // and the unit label at 120.
    for (int i = 0; i < 4; ++i) {
        auto* edit = AddControl(new QLineEdit, fieldIds[i], 7 + i * 42, y, 20, 14);
        edit->setMaxLength(limits[i]);
        m_fields[size_t(i)] = edit;
        auto* spin = AddControl(new CSpinButtonCtrl, spinIds[i], 27 + i * 42, y, 9, 14);
        spin->SetRange32(0, spinMax[i]);
        spin->SetBuddy(edit);
        m_spins[size_t(i)] = spin;
        AddControl(new QLabel(i == 3 ? Text("ids_us") : QString::fromLatin1(units[i])), unitIds[i],
                   36 + i * 42, y + 2, 12, 10);
        // textEdited fires for typing but not for setText, so ShowTriggerExposure can fill the
        // fields without starting an edit. Steps of the spin button report through their own
        // callback.
        connect(edit, &QLineEdit::textEdited, this, [this] { OnTriggerExposureEdited(); });
        spin->SetStepped([this] { OnTriggerExposureEdited(); });
    }
    y += 17;
    m_single =
        AddControl(new QPushButton(QStringLiteral("Single")), TriggerCtl::Single, 7, y, 80, 16);
    m_loop = AddControl(new QPushButton(QStringLiteral("Loop")), TriggerCtl::Loop, 93, y, 80, 16);
    y += 20;
    m_sequence =
        AddControl(new QPushButton(QStringLiteral("Sequence")), TriggerCtl::Sequence, 7, y, 52, 16);
    m_count = AddControl(new QLineEdit, TriggerCtl::Count, 63, y + 1, 52, 14);
    // Five digits are enough for 65534, the largest sequence count.
    m_count->setMaxLength(5);
    m_options = AddControl(new QPushButton(QStringLiteral("Options...")), TriggerCtl::Options, 121,
                           y, 52, 16);
    y += 20;
    SetTemplateSize(180, y);
    AddAnchors({{TriggerCtl::Resolution, 2},
                {TriggerCtl::Format, 2},
                {TriggerCtl::Source, 2},
                {TriggerCtl::Target, 2},
                {TriggerCtl::Exposure, 2},
                {TriggerCtl::Gain, 2}});
    if (m_snapResolution)
        AddAnchors({{TriggerCtl::SnapResolution, 2}});

    // The timer is only prepared here. Refresh starts it once a camera is usable and stops it when
    // there is none.
    m_watchdog = new QTimer(this);
    m_watchdog->setInterval(500);
    connect(m_watchdog, &QTimer::timeout, this, &CCameraTriggerDlg::OnWatchdog);
    // Single shot, because each wait belongs to one plan step; NextSequenceStep starts it again
    // for the next step that has a delay.
    m_planDelay = new QTimer(this);
    m_planDelay->setSingleShot(true);
    connect(m_planDelay, &QTimer::timeout, this, &CCameraTriggerDlg::OnPlanDelay);

    // The radio buttons are connected by clicked, which setChecked does not emit, so Refresh and
    // Reload can show the mode without switching it.
    connect(m_video, &QRadioButton::clicked, this, &CCameraTriggerDlg::OnVideoMode);
    connect(m_trigger, &QRadioButton::clicked, this, &CCameraTriggerDlg::OnTriggerMode);
    connect(m_single, &QPushButton::clicked, this, &CCameraTriggerDlg::OnSingle);
    connect(m_loop, &QPushButton::clicked, this, &CCameraTriggerDlg::OnLoop);
    connect(m_sequence, &QPushButton::clicked, this, &CCameraTriggerDlg::OnSequence);
    connect(m_record, &QPushButton::clicked, this, &CCameraTriggerDlg::OnRecord);
    connect(m_snap, &QPushButton::clicked, this, [] {
        if (PaneServices().sendCommand)
            PaneServices().sendCommand(CmdCaptureImage);
    });
    // The sheet opens only in trigger mode. In mode 1 it also waits until no action is running,
    // while mode 2 may open it at any time.
    connect(m_options, &QPushButton::clicked, this, [this] {
        if (Trigger().mode == 0 || (Trigger().mode == 1 && runState() != TriggerRun::Idle))
            return;
        PaneServices().openTriggerSheet();
    });
    connect(m_source, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling && Trigger().mode != 0)
            OnTriggerSourceChanged();
    });
    connect(m_resolution, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling || index < 0 || !PaneServices().postToMainFrame)
            return;
        // Both exposure times are handed to the camera before the size change is requested, so
        // that a time typed but not yet used is not lost with the change.
        StoreModeExposures();
        if (m_snapResolution && stillsAtLiveSize()) {
            const bool was = m_filling;
            // The snap list follows the live list here. Without the flag its own handler would
            // post a second change request, the one with 1 as its last argument.
            m_filling = true;
            m_snapResolution->setCurrentIndex(index);
            m_filling = was;
        }
        PaneServices().postToMainFrame(MsgChangeResolution, uintptr_t(index), 0);
    });
    if (m_snapResolution)
        connect(m_snapResolution, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (!m_filling && index >= 0 && PaneServices().postToMainFrame)
                PaneServices().postToMainFrame(MsgChangeResolution, uintptr_t(index), 1);
        });
    connect(m_format, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling)
            return;
        const int value = m_format->currentData().toInt();
        // A value outside 0 to 2, or an item without usable data, counts as format 0, so the
        // profile never receives a number that the constructor would reject.
        m_captureFormat = value >= 0 && value <= 2 ? value : 0;
        PaneServices().writeProfileInt(QStringLiteral("CameraTrigger"), QStringLiteral("eCapture"),
                                       m_captureFormat);
        if (kind() == CameraKind::Sdk)
            tesvik_put_capture(*this->state().captureHandle, m_captureFormat);
    });
    connect(m_auto, &QCheckBox::clicked, this, [this](bool on) {
        if (camera())
            camera()->put_AutoExpoEnable(on ? 1 : 0);
        UpdateAutoExposureControls();
    });
    // The number beside the slider follows every change, also those made while filling; only the
    // write to the camera is held back then.
    connect(m_target, &QSlider::valueChanged, this, [this](int v) {
        m_targetValue->setText(QString::number(v));
        if (!m_filling && camera())
            camera()->put_AutoExpoTarget(uint16_t(v));
    });
    connect(m_exposure, &QSlider::valueChanged, this, &CCameraTriggerDlg::OnExposureMoved);
    connect(m_gain, &QSlider::valueChanged, this, &CCameraTriggerDlg::OnGainMoved);
    connect(m_exposureButton, &QPushButton::clicked, this, &CCameraTriggerDlg::OnExposureButton);
    connect(m_gainButton, &QPushButton::clicked, this, &CCameraTriggerDlg::OnGainButton);

    // The stored format is checked only for its range here. Whether the connected camera offers it
    // is settled later in FillFormatCombo.
    int32_t stored =
        PaneServices().profileInt(QStringLiteral("CameraTrigger"), QStringLiteral("eCapture"), 0);
    m_captureFormat = stored >= 0 && stored <= 2 ? stored : 0;
}

// The captions are read after the base class has set up the dialog, so the text put back after an
// action is the one the buttons carry at that point. Actions overwrite it with the stop caption.
void CCameraTriggerDlg::Init(const QString& dialogName)
{
    CCameraBaseDlg::Init(dialogName);
    m_singleCaption = m_single->text();
    m_loopCaption = m_loop->text();
    m_sequenceCaption = m_sequence->text();
    // A stored count is forced into the range StartSequence accepts: 0 becomes 1 and 70000 becomes
    // 65534.
    m_count->setText(QString::number(std::clamp(
        PaneServices().profileInt(QStringLiteral("CameraTrigger"), QStringLiteral("SeqNum"), 1), 1,
        65534)));
}

int32_t CCameraTriggerDlg::runState() const
{
    return Trigger().secondary;
}

// When this is true, camera() is not null and the capture handle is not zero. The action handlers
// rely on it and then use both without further tests.
bool CCameraTriggerDlg::sdkCamera() const
{
    return kind() == CameraKind::Sdk && camera() && *state().captureHandle != 0;
}

bool CCameraTriggerDlg::externalCamera() const
{
    return (state().modelInfo->flags & FlagExternalTrigger) != 0;
}

// True makes Loop ask for each frame with Trigger(1); false lets a single Trigger(0xffff) cover
// the whole run, unless a sequencer mode is set. Without a camera object only the model flag
// decides.
bool CCameraTriggerDlg::oneFramePerTrigger() const
{
    // A model with the single-frame trigger flag refuses Trigger(0xffff): on such a camera a
    // Loop or a triggered recording sent it once and then waited for frames that never came.
    return (camera() && camera()->query_TransportCapB() == 0) ||
           (state().modelInfo->flags & FlagSingleFrameTrigger) != 0;
}

bool CCameraTriggerDlg::resolutionFree() const
{
    // A recording keeps one frame size from its first frame to its last.
    return m_resolution->count() > 0 && !(stateFlags() & CameraStateFlags::Recording);
}

bool CCameraTriggerDlg::formatFree() const
{
    // A recording keeps the sample format of its first frame to its last.
    return (stateFlags() & (CameraStateFlags::TimeLapse | CameraStateFlags::Recording)) == 0;
}

// Tells whether this panel may send triggers itself: in mode 1, and in mode 2 only while ioTrigger
// is set. In plain mode 2 the frames come from the outside source, and the Single, Loop and Record
// handlers return early.
bool CCameraTriggerDlg::softwareOrMix() const
{
    return Trigger().mode == 1 || Trigger().ioTrigger;
}

void CCameraTriggerDlg::SetRunState(int32_t s)
{
    Trigger().secondary = s;
}

// Sends the mode and run state as they stand, so SetRunState and any mode change must come before
// this call.
void CCameraTriggerDlg::PutTrigger()
{
    tesvik_put_trigger(*state().captureHandle, Trigger().mode, runState());
    RememberTriggerMode();
}

void CCameraTriggerDlg::RememberTriggerMode()
{
    // Only the hidden mode opens a camera in the mode it was left in.
    if (TheLiveServices().hiddenMode)
        PaneServices().writeProfileInt(QStringLiteral("CameraTrigger"), QStringLiteral("Trigger"),
                                       Trigger().mode);
}

// Writes the trigger option for the current mode and, if the camera's sequencer is in use, its
// program. Call it after the mode and ioTrigger are final, since both go into the option value.
void CCameraTriggerDlg::ApplyTriggerOptions()
{
    CameraControl* c = camera();
    if (!c)
        return;
    const bool sequencer = PaneServices().sequencerSupported();
    int32_t value = Trigger().mode;
    // Mode 2 becomes option value 3 when ioTrigger is set and the sequencer is supported. Without
    // sequencer support it stays 2, and modes 0 and 1 pass through unchanged.
    if (value == 2 && sequencer)
        value = Trigger().ioTrigger ? 3 : 2;
    c->put_Option(TriggerOption::Trigger, value);
    if (!sequencer || Trigger().mode == 0)
        return;
    const int32_t planMode = PaneServices().sequencerMode();
    // Only sequencer mode 2 runs inside the camera. Mode 1 is stepped by NextSequenceStep, so the
    // camera's sequencer is switched off explicitly for it and for mode 0.
    c->put_Option(TriggerOption::SequencerOnOff, planMode == 2 ? 1 : 0);
    if (planMode != 2)
        return;
    const SequencerProgram p = ProgramSequencer(PaneServices().sequencerSteps());
    // Zero means that the program has no first exposure or no first gain; the camera then keeps
    // the value it has.
    if (p.firstExposure)
        c->put_ModeExpoTime(true, p.firstExposure);
    if (p.firstGain)
        c->put_ExpoAGain(uint16_t(p.firstGain));
    for (const auto& [option, v] : p.options)
        c->put_Option(option, v);
}

// Reads the exposure and gain limits that the other methods check and scale against. They are
// zeroed first, so a failed read leaves zeros and not the limits of an earlier camera.
void CCameraTriggerDlg::ReadRanges()
{
    CameraControl* c = camera();
    m_expMin = m_expMax = m_expDefault = 0;
    m_gainMin = m_gainMax = m_gainDefault = 0;
    if (!c)
        return;
    c->get_ExpTimeRange(&m_expMin, &m_expMax, &m_expDefault);
    c->get_ExpoAGainRange(&m_gainMin, &m_gainMax, &m_gainDefault);
    // The slider ends at 5000000 us, which is 5 s, even if the camera allows more. A camera with a
    // 60 s maximum thus has a 5 s slider, while the trigger fields still accept up to 60 s.
    m_maxSlider = std::min<uint32_t>(m_expMax, 5000000);
    const ExposureSliderRange r = ExposureSliderRangeOf(m_expMin, m_maxSlider);
    // The old flag is put back instead of being cleared, because Refresh calls this while it is
    // filling itself. A new range can move a slider and emit valueChanged, which would otherwise
    // reach the camera.
    const bool was = m_filling;
    m_filling = true;
    m_exposure->setRange(int(r.lo), int(r.hi));
    m_gain->setRange(m_gainMin, m_gainMax);
    m_filling = was;
}

// Moves the slider with the flag set, so OnExposureMoved does not replace the exact time with the
// one that belongs to the slider position. The button shows the time itself, even when it lies
// outside the slider's range.
void CCameraTriggerDlg::ShowVideoExposure(uint32_t us)
{
    const bool was = m_filling;
    m_filling = true;
    m_exposure->setValue(int(ExposureToSliderPos(us, m_expMin, m_maxSlider)));
    m_filling = was;
    m_exposureButton->setText(FormatExposureTime(us));
}

void CCameraTriggerDlg::ShowGain(uint16_t gain)
{
    const bool was = m_filling;
    m_filling = true;
    m_gain->setValue(gain);
    m_filling = was;
    // The gain is shown relative to the smallest one. Gain 500 with a minimum of 200 gives 500 *
    // 100 / 200 = 250%, or 2.5 as a factor in the astronomy layout. A minimum of 0 shows the plain
    // number and avoids a division by zero.
    if (ownerPane && ownerPane->config().astronomy)
        m_gainButton->setText(m_gainMin ? FormatDecimal(double(gain) / m_gainMin, 2)
                                        : QString::number(gain));
    else
        m_gainButton->setText(m_gainMin
                                  ? QStringLiteral("%1%").arg(uint32_t(gain) * 100 / m_gainMin)
                                  : QStringLiteral("%1%").arg(gain));
}

// Brings the video controls in line with the camera. Each value is taken over on its own, so one
// that cannot be read leaves its control as it was and does not stop the others.
void CCameraTriggerDlg::ReadVideoValues()
{
    CameraControl* c = camera();
    if (!c)
        return;
    const bool was = m_filling;
    m_filling = true;
    int32_t ae = 0;
    if (Succeeded(c->get_AutoExpoEnable(&ae)))
        m_auto->setChecked(ae != 0);
    // 120 is what the slider shows if the camera does not deliver a target.
    uint16_t target = 120;
    c->get_AutoExpoTarget(&target);
    m_target->setValue(target);
    m_targetValue->setText(QString::number(target));
    uint32_t us = 0;
    // In trigger mode the exposure in force may be the trigger time, so the stored video time is
    // read instead. In video mode the real exposure is read, because auto exposure may have moved
    // it.
    const bool read = Trigger().mode != 0 ? Succeeded(c->get_ModeExpoTime(false, &us))
                                          : Succeeded(c->get_RealExpoTime(&us));
    if (read) {
        // The old value is kept for the comparison below; without it each watchdog tick would
        // restart the countdown. The countdown gets tenths of a second: 2500000 us / 100000 = 25.
        const uint32_t previous = m_videoExposure;
        m_videoExposure = us;
        ShowVideoExposure(us);
        // Auto exposure chose another time: the countdown starts over with it.
        if (Trigger().mode == 0 && us != previous)
            PaneServices().exposureProgress(us / 100000, 1);
    }
    uint16_t gain = 0;
    if (Succeeded(c->get_ExpoAGain(&gain)))
        ShowGain(gain);
    m_filling = was;
}

// True when the camera lists no separate still sizes, so that a snap has the live size. Without a
// camera the answer is false.
bool CCameraTriggerDlg::stillsAtLiveSize() const
{
    CameraControl* c = camera();
    return c && c->get_StillResolutionNumber() <= 0;
}

// Needs a camera, since the control object is used untested; Refresh calls it only after its own
// check. Both lists are built from the live sizes.
void CCameraTriggerDlg::FillResolutionLists()
{
    CameraControl* c = camera();
    const bool was = m_filling;
    m_filling = true;
    m_resolution->clear();
    if (m_snapResolution)
        m_snapResolution->clear();
    const auto size = [](int32_t w, int32_t h) {
        return QStringLiteral("%1 %2 %3").arg(w).arg(i18n_string(QStringLiteral("ids_mul"))).arg(h);
    };
    const int32_t n = c->get_ResolutionNumber();
    for (int32_t i = 0; i < n; ++i) {
        int32_t w = 0, h = 0;
        if (Succeeded(c->get_Resolution(uint32_t(i), &w, &h))) {
            // Each item carries the camera's index for its size, and the current size is looked up
            // by that index. A size that cannot be read is left out, so rows and indices need not
            // agree.
            m_resolution->addItem(size(w, h), i);
            if (m_snapResolution)
                m_snapResolution->addItem(size(w, h), i);
        }
    }
    uint32_t current = 0;
    if (Succeeded(c->get_eSize(&current)))
        m_resolution->setCurrentIndex(m_resolution->findData(int(current)));
    EnableWindowThemed(m_resolution, resolutionFree());
    if (m_snapResolution) {
        uint32_t still = 0;
        // With no still sizes of its own the camera snaps at the live size, so the snap list
        // repeats the live choice and is greyed.
        if (stillsAtLiveSize()) {
            m_snapResolution->setCurrentIndex(m_resolution->currentIndex());
            EnableWindowThemed(m_snapResolution, false);
        } else {
            if (Succeeded(c->get_eStillSize(&still)))
                m_snapResolution->setCurrentIndex(m_snapResolution->findData(int(still)));
            EnableWindowThemed(m_snapResolution, m_snapResolution->count() > 0);
        }
    }
    m_filling = was;
    // The formats are filled last, with the flag already restored; FillFormatCombo sets and
    // restores it for itself.
    FillFormatCombo();
}

// Rebuilds the format list from what the camera can deliver and settles on one entry. Without a
// control object or capture handle the list stays as it is.
void CCameraTriggerDlg::FillFormatCombo()
{
    CameraControl* c = camera();
    if (!c || !state().captureHandle || !*state().captureHandle)
        return;
    const bool was = m_filling;
    m_filling = true;
    // Capture formats: RGB24, and RAW and RGB48 for a Bayer or grey raw format.
    m_format->clear();
    m_format->addItem(QStringLiteral("RGB24"), CaptureFormat::Rgb24);
    bool raw = false, rgb48 = false;
    uint32_t fourcc = 0, depth = 0;
    if (kind() == CameraKind::Sdk && Succeeded(c->get_RawFormat(&fourcc, &depth)) &&
        IsRawFourCc(fourcc)) {
        raw = true;
        m_format->addItem(QStringLiteral("RAW"), CaptureFormat::Raw);
        // RGB48 is offered only for more than 8 bits per sample: a 12-bit raw format gives three
        // entries, an 8-bit one gives RGB24 and RAW.
        if (depth > 8) {
            rgb48 = true;
            m_format->addItem(QStringLiteral("RGB48"), CaptureFormat::Rgb48);
        }
    }
    m_captureFormat =
        ChooseCaptureFormat(raw, rgb48, m_captureFormat,
                            PaneServices().profileInt(QStringLiteral("Settings"),
                                                      QStringLiteral("CaptureRGB48"), 1) != 0);
    // If the chosen format is not in the list, the first entry, RGB24, is taken, so the combo and
    // m_captureFormat cannot disagree.
    int item = m_format->findData(m_captureFormat);
    if (item < 0) {
        item = 0;
        m_captureFormat = 0;
    }
    m_format->setCurrentIndex(item);
    EnableWindowThemed(m_format, formatFree());
    // The combo's handler is silent while filling, so the settled format has to be sent from here.
    tesvik_put_capture(*state().captureHandle, m_captureFormat);
    m_filling = was;
}

// Rebuilds the whole panel for the current camera, or empties and greys it if there is none.
// m_filling stays set across the rebuild, because clearing and filling the lists emits the same
// signals as a user's choice.
void CCameraTriggerDlg::Refresh()
{
    m_filling = true;
    if (!sdkCamera()) {
        for (QWidget* w : std::initializer_list<QWidget*>{
                 m_auto,       m_target,   m_exposure, m_gain,      m_exposureButton,
                 m_gainButton, m_snap,     m_record,   m_video,     m_trigger,
                 m_single,     m_loop,     m_sequence, m_count,     m_options,
                 m_resolution, m_format,   m_source,   m_fields[0], m_fields[1],
                 m_fields[2],  m_fields[3]})
            EnableWindowThemed(w, false);
        if (m_snapResolution) {
            EnableWindowThemed(m_snapResolution, false);
            m_snapResolution->clear();
        }
        // Without a camera the shared state goes back to video and idle, so no other user of it
        // finds a trigger run that can no longer end.
        Trigger().mode = 0;
        SetRunState(TriggerRun::Idle);
        Trigger().ioTrigger = false;
        // The saved captions are empty until Init has run; the button then keeps the text it has.
        m_single->setText(m_singleCaption.isEmpty() ? m_single->text() : m_singleCaption);
        m_loop->setText(m_loopCaption.isEmpty() ? m_loop->text() : m_loopCaption);
        m_sequence->setText(m_sequenceCaption.isEmpty() ? m_sequence->text() : m_sequenceCaption);
        m_resolution->clear();
        m_format->clear();
        m_source->clear();
        // Both timers stop here, because their handlers exist to serve a running camera.
        m_watchdog->stop();
        m_planDelay->stop();
        m_filling = false;
        return;
    }
    CameraControl* c = camera();
    // Trigger sources: the IO lines and software, or software and external.
    m_source->clear();
    // The number of IO lines decides the list and with it the place of the software entry: index 5
    // of six with IO lines, index 0 of two without.
    const bool io = state().modelInfo->ioCount > 0;
    if (io)
        for (const char* key : {"ids_ioctrlii", "ids_ioctrlg0", "ids_ioctrlg1", "ids_ioctrlco",
                                "ids_ioctrlpw", "ids_sw"})
            m_source->addItem(Text(key));
    else
        for (const char* key : {"ids_sw", "ids_extrigger"})
            m_source->addItem(Text(key));
    // The two lists store their choice under separate names, because the same index means a
    // different source in each.
    const int stored =
        PaneServices().profileInt(QStringLiteral("CameraTrigger"),
                                  io ? QStringLiteral("IoSource") : QStringLiteral("Source"), 0);
    // The stored index may lie outside the list: 7 becomes 5 in the long list and 1 in the short
    // one.
    m_source->setCurrentIndex(std::clamp(stored, 0, m_source->count() - 1));
    EnableWindowThemed(m_source, externalCamera());
    // The ranges come before the trigger time: its default, the minutes field and the parser all
    // depend on them.
    ReadRanges();
    uint32_t t = 0;
    // A time that cannot be read, or reads as 0, is replaced by the camera's default so that the
    // fields start with a usable value.
    if (!Succeeded(c->get_ModeExpoTime(true, &t)) || t == 0)
        t = m_expDefault;
    ShowTriggerExposure(t);
    Trigger().ioTrigger = false;
    // The mode is taken from the shared state and not reset, so a refresh with a camera present
    // shows the mode that was already set.
    m_video->setChecked(Trigger().mode == 0);
    m_trigger->setChecked(Trigger().mode != 0);
    for (QWidget* w : std::initializer_list<QWidget*>{m_video, m_trigger, m_snap, m_record, m_auto})
        EnableWindowThemed(w, true);
    ReadVideoValues();
    FillResolutionLists();
    UpdateModeControls();
    m_filling = false;
    // A long video exposure counts down from the first frame on.
    if (Trigger().mode == 0)
        PaneServices().exposureProgress(m_videoExposure / 100000, 1);
    // The fields may show the default instead of the camera's own time, so in trigger mode the
    // shown time is written back. Then the camera and m_triggerExposure agree with what the user
    // sees.
    if (Trigger().mode != 0)
        if (const uint32_t v = ParseTriggerExposure(true)) {
            c->put_ModeExpoTime(true, v);
            m_triggerExposure = v;
        }
    m_watchdog->start();
}

// With factory at 0 only the values are read again. Otherwise the panel first returns to video
// mode, so that Refresh rebuilds it from there.
void CCameraTriggerDlg::Reload(int factory)
{
    if (!factory || !sdkCamera()) {
        ReadVideoValues();
        return;
    }
    Trigger().mode = 0;
    SetRunState(TriggerRun::Idle);
    Trigger().ioTrigger = false;
    m_video->setChecked(true);
    SetCameraStateFlags(false, StateTriggerChanged);
    tesvik_put_trigger(*state().captureHandle, 0, 0);
    Refresh();
}

// Carries the second half of a triggered recording. OnRecord only asks for the recording; the
// trigger run starts here once the recording flag is set, and ends here once it is cleared.
void CCameraTriggerDlg::OnCameraStateChanged(bool set, uint32_t bits)
{
    CCameraBaseDlg::OnCameraStateChanged(set, bits);
    if (bits & StateRecording) {
        const bool recording = (stateFlags() & StateRecording) != 0;
        ShowRecordingState(m_record, recording);
        if (Trigger().mode != 0 && softwareOrMix()) {
            // m_recordPending shows that the recording was requested by this panel. A recording
            // started elsewhere leaves the run state idle.
            if (recording && runState() == TriggerRun::Idle && m_recordPending) {
                // The recording began: the camera now runs on triggers.
                SetRunState(TriggerRun::Record);
                PutTrigger();
                const int32_t planMode = PaneServices().sequencerMode();
                // In sequencer mode 2 exposure and gain come from the camera's program, so the
                // panel's values are not written over them.
                if (planMode != 2 && camera()) {
                    camera()->put_ExpoAGain(uint16_t(m_gain->value()));
                    camera()->put_ModeExpoTime(true, m_triggerExposure);
                }
                SendTrigger(oneFramePerTrigger() ? 1 : 0xffff);
            } else if (!recording && runState() == TriggerRun::Record) {
                SetRunState(TriggerRun::Idle);
                PutTrigger();
            }
        }
        // Cleared on each report about the recording bit, also when the recording ended or no
        // trigger run began, so that the Record button accepts the next press.
        m_recordPending = false;
        UpdateModeControls();
    }
    // When the source closes, the shared state returns to video and both exposure times are given
    // to the camera while a control object may still be there.
    if (bits & CameraStateFlags::SourceClosing) {
        Trigger().mode = 0;
        SetRunState(TriggerRun::Idle);
        Trigger().ioTrigger = false;
        StoreModeExposures();
    }
    UpdateRecordButton();
}

// Joins the four fields into one time in microseconds, or returns 0 if they hold no time within
// the camera's range. Callers take 0 as a refusal and must not write it to the camera. silent
// leaves out the messages and the focus change, for calls that do not follow from a user's action.
uint32_t CCameraTriggerDlg::ParseTriggerExposure(bool silent)
{
    const TriggerExposureFields f{m_fields[0]->text(), m_fields[1]->text(), m_fields[2]->text(),
                                  m_fields[3]->text()};
    const TriggerExposureParse r = ::ParseTriggerExposure(f, m_expMin, m_expMax);
    if (r.error == TriggerExposureParse::Error::Invalid) {
        if (!silent) {
            // Minutes, seconds and milliseconds may have decimals; microseconds are whole.
            QLineEdit* field = m_fields[size_t(r.invalidField)];
            field->setFocus();
            const QString invalid = Text("ids_exptimeinvalid");
            Info(this, r.invalidField == 3 ? RefusedWholeNumberText(field->text(), invalid)
                                           : RefusedNumberText(field->text(), invalid));
        }
        return 0;
    }
    if (r.error == TriggerExposureParse::Error::OutOfRange) {
        if (!silent && r.allDetailed && PaneServices().messageBox) {
            const QString text =
                Text("ids_exptimeoutofrange")
                    .arg(FormatExposureTime(m_expMin), FormatExposureTime(m_expMax));
            // OK replaces the typed time with the nearer limit but still returns 0. With a maximum
            // of 5 s, a typed 8 s turns into 5 s in the fields and the user has to start the
            // action again.
            if (PaneServices().messageBox(text, MsgBox::OkCancel | MsgBox::IconInformation, this) ==
                MsgBox::IdOk)
                ShowTriggerExposure(r.total < m_expMin ? m_expMin : m_expMax);
        }
        return 0;
    }
    return r.value;
}

void CCameraTriggerDlg::StoreModeExposures()
{
    // The camera keeps both mode times for as long as it lives and in its settings store: a
    // trigger time typed and not yet used by an action is kept too, so that it is what the
    // fields show when the camera comes back (another size, or opened again).
    if (!camera())
        return;
    camera()->put_ModeExpoTime(false, m_videoExposure);
    // Fields that hold no valid time leave the camera's trigger time and m_triggerExposure
    // untouched.
    if (const uint32_t t = ParseTriggerExposure(true)) {
        camera()->put_ModeExpoTime(true, t);
        m_triggerExposure = t;
    }
}

void CCameraTriggerDlg::ShowTriggerExposure(uint32_t us)
{
    // 60000000 us is one minute. UpdateTriggerEditControls enables the minutes field by the same
    // test, so a time is split into minutes only where they can be edited.
    const TriggerExposureFields f = SplitTriggerExposure(us, m_expMax >= 60000000u);
    m_fields[0]->setText(f.minutes);
    m_fields[1]->setText(f.seconds);
    m_fields[2]->setText(f.milliseconds);
    m_fields[3]->setText(f.microseconds);
}

void CCameraTriggerDlg::SendTrigger(uint16_t count)
{
    // Every trigger restarts the watchdog's waiting time, also one the watchdog sent itself, so a
    // lost frame leads to one new trigger per timeout and not one per tick.
    m_lastTriggerTick = NowMs();
    if (camera())
        camera()->Trigger(count);
}

void CCameraTriggerDlg::OnVideoMode()
{
    if (Trigger().mode == 0 || !sdkCamera())
        return;
    // A waiting plan step is dropped and a running action is stopped with Trigger(0) before the
    // mode changes. Otherwise the camera could go on with triggered frames after the switch to
    // video.
    m_planDelay->stop();
    if (runState() != TriggerRun::Idle)
        camera()->Trigger(0);
    Trigger().mode = 0;
    SetRunState(TriggerRun::Idle);
    Trigger().ioTrigger = false;
    SetCameraStateFlags(false, StateTriggerChanged);
    tesvik_put_trigger(*state().captureHandle, 0, 0);
    RememberTriggerMode();
    // The trigger actions have set their own exposure, so the video time is given back to the
    // camera here.
    camera()->put_ModeExpoTime(false, m_videoExposure);
    // In mode 0 this writes the trigger option as 0 and returns before it touches the sequencer.
    ApplyTriggerOptions();
    UpdateModeControls();
    PaneServices().exposureProgress(m_videoExposure / 100000, 1);
}

// Enters mode 2 if the model has an external trigger and another source than software is selected,
// and mode 1 otherwise. The run state starts at idle in both cases.
void CCameraTriggerDlg::OnTriggerMode()
{
    if (Trigger().mode != 0 || !sdkCamera())
        return;
    SetRunState(TriggerRun::Idle);
    // The video exposure is stored under the video mode, so it is still known to the camera after
    // trigger times have been used.
    camera()->put_ModeExpoTime(false, m_videoExposure);
    const bool io = state().modelInfo->ioCount > 0;
    const int softwareItem = io ? 5 : 0;
    if (externalCamera() && m_source->currentIndex() != softwareItem) {
        Trigger().mode = 2;
        // The source handler does the rest of the external set-up, including the start of a
        // sequence. The software branch needs none of that and only writes the exposure.
        OnTriggerSourceChanged();
    } else {
        Trigger().mode = 1;
        Trigger().ioTrigger = false;
        if (const uint32_t t = ParseTriggerExposure(true)) {
            camera()->put_ModeExpoTime(true, t);
            m_triggerExposure = t;
        }
    }
    SetCameraStateFlags(false, StateTriggerChanged);
    PutTrigger();
    ApplyTriggerOptions();
    UpdateModeControls();
    PaneServices().exposureProgress(0, 0);
}

// Switches between mode 1 and mode 2 by the selected source and saves the choice. Any run state is
// dropped to idle first, because an action of the old source does not carry over to the new one.
void CCameraTriggerDlg::OnTriggerSourceChanged()
{
    const bool io = state().modelInfo->ioCount > 0;
    const int index = m_source->currentIndex();
    PaneServices().writeProfileInt(QStringLiteral("CameraTrigger"),
                                   io ? QStringLiteral("IoSource") : QStringLiteral("Source"),
                                   index);
    const bool software = index == (io ? 5 : 0);
    Trigger().mode = software ? 1 : 2;
    SetRunState(TriggerRun::Idle);
    if (!software) {
        // ioTrigger needs both sequencer support and the TriggerMix setting. It lets the buttons
        // of this panel send triggers beside those of the outside source.
        Trigger().ioTrigger = PaneServices().sequencerSupported() &&
                              PaneServices().profileInt(QStringLiteral("Settings"),
                                                        QStringLiteral("TriggerMix"), 0) != 0;
        // An action that was running may have left the stop caption on these buttons.
        m_single->setText(m_singleCaption);
        m_loop->setText(m_loopCaption);
        if (state().modelInfo->flags & FlagSingleFrameTrigger)
            m_count->setText(QStringLiteral("1"));
    } else {
        Trigger().ioTrigger = false;
    }
    // In sequencer mode 1 the software source runs the step list, so the button carries the plan
    // caption. An external source does not use that list.
    m_sequence->setText(software && PaneServices().sequencerMode() == 1 ? Text("ids_plan")
                                                                        : m_sequenceCaption);
    PutTrigger();
    ApplyTriggerOptions();
    if (io && camera())
        camera()->IoControl(0, 14, index, nullptr);
    // An external source is made ready at once, since its frames may come without a button being
    // pressed; false keeps StartSequence from sending a trigger. The software source waits for a
    // button, so only the controls are updated.
    if (!software)
        StartSequence(false);
    else
        UpdateTriggerEditControls();
}

// Takes one frame, or stops if a single run is already waiting for its frame. OnFrameArrived ends
// the run when the frame comes.
void CCameraTriggerDlg::OnSingle()
{
    if (!sdkCamera())
        return;
    if (runState() == TriggerRun::Single) {
        camera()->Trigger(0);
        EndAction();
        return;
    }
    if (!softwareOrMix() || runState() != TriggerRun::Idle)
        return;
    const int32_t planMode = PaneServices().sequencerMode();
    uint32_t t = 0;
    // The fields are read before anything changes, so a refused time leaves the panel idle.
    // Sequencer mode 2 has its own times and skips the fields.
    if (planMode != 2 && (t = ParseTriggerExposure(false)) == 0)
        return;
    // The run state comes first, because both UpdateModeControls and PutTrigger read it.
    SetRunState(TriggerRun::Single);
    m_single->setText(Text("ids_stop"));
    UpdateModeControls();
    PutTrigger();
    if (planMode == 2) {
        PaneServices().exposureProgress(0, 0);
    } else {
        // OnGainMoved does not send the gain in mode 1, so the slider's value reaches the camera
        // only when an action starts.
        camera()->put_ExpoAGain(uint16_t(m_gain->value()));
        camera()->put_ModeExpoTime(true, t);
        m_triggerExposure = t;
        // The second argument tells the kinds of countdown apart: 1 is passed for a video
        // exposure, 2 for a trigger exposure, 3 for a plan delay and 0 for none. Here 1500000 us
        // gives 15 tenths of a second.
        PaneServices().exposureProgress(t / 100000, 2);
    }
    // The trigger goes out last, when the camera already has its mode, gain and exposure for this
    // frame.
    SendTrigger(1);
}

// Takes frames until the button is pressed again. It starts like a single run, but its state stays
// Loop after a frame arrives.
void CCameraTriggerDlg::OnLoop()
{
    if (!sdkCamera())
        return;
    if (runState() == TriggerRun::Loop) {
        camera()->Trigger(0);
        EndAction();
        return;
    }
    if (!softwareOrMix() || runState() != TriggerRun::Idle)
        return;
    const int32_t planMode = PaneServices().sequencerMode();
    uint32_t t = 0;
    if (planMode != 2 && (t = ParseTriggerExposure(false)) == 0)
        return;
    SetRunState(TriggerRun::Loop);
    m_loop->setText(Text("ids_stop"));
    UpdateModeControls();
    PutTrigger();
    if (planMode == 2) {
        PaneServices().exposureProgress(0, 0);
        SendTrigger(1);
        return;
    }
    camera()->put_ExpoAGain(uint16_t(m_gain->value()));
    camera()->put_ModeExpoTime(true, t);
    m_triggerExposure = t;
    PaneServices().exposureProgress(t / 100000, 2);
    // With one trigger per frame OnFrameArrived sends the next one after each frame. Otherwise a
    // single 0xffff covers the run, and further triggers are not needed.
    const bool perFrame = planMode != 0 || oneFramePerTrigger();
    SendTrigger(perFrame ? 1 : 0xffff);
}

// In video mode this only toggles the recording. In trigger mode it asks for a recording and
// leaves the first trigger to OnCameraStateChanged, so no frame is requested before there is a
// recording to take it.
void CCameraTriggerDlg::OnRecord()
{
    if (Trigger().mode == 0) {
        // A second press is ignored until the recording bit has been reported, as it would toggle
        // the recording straight back.
        if (!m_recordPending && PaneServices().sendCommand) {
            m_recordPending = true;
            StoreModeExposures();
            PaneServices().sendCommand(CmdToggleRecording);
        }
        return;
    }
    if (!sdkCamera())
        return;
    if (runState() == TriggerRun::Record) {
        // The triggers stop before the recording is told to end.
        camera()->Trigger(0);
        if (PaneServices().sendCommand)
            PaneServices().sendCommand(CmdToggleRecording);
        return; // the recording flag ends the action
    }
    if (!softwareOrMix() || runState() != TriggerRun::Idle || m_recordPending)
        return;
    if (PaneServices().sequencerMode() != 2) {
        const uint32_t t = ParseTriggerExposure(false);
        if (!t)
            return;
        m_triggerExposure = t;
    }
    // Set before the command is sent, because OnCameraStateChanged needs it even if the recording
    // flag changes during that call.
    m_recordPending = true;
    if (PaneServices().sendCommand)
        PaneServices().sendCommand(CmdToggleRecording);
}

void CCameraTriggerDlg::OnSequence()
{
    StartSequence(true);
}

// Prepares a run of m_sequenceCount frames and, if start is true and the panel may trigger, sends
// its first trigger. With false it only makes the count, numbering and exposure ready for an
// outside source. During a running sequence the call stops it instead.
void CCameraTriggerDlg::StartSequence(bool start)
{
    if (Trigger().mode == 0 || !sdkCamera())
        return;
    if (runState() == TriggerRun::Sequence && softwareOrMix()) {
        m_planDelay->stop();
        camera()->Trigger(0);
        EndAction();
        return;
    }
    // In mode 1 one action runs at a time. A running sequence was handled above, so this refuses
    // only when Single, Loop or Record is active.
    if (Trigger().mode == 1 && runState() != TriggerRun::Idle)
        return;
    // The count must be a whole number from 1 to 65534. A refused one puts the focus into the
    // field and leaves the previous sequence data unchanged.
    const SequenceCountParse count = ParseSequenceCount(m_count->text());
    if (count.error != SequenceCountParse::Error::None) {
        m_count->setFocus();
        Info(this, count.error == SequenceCountParse::Error::Invalid
                       ? Text("ids_integerinvalid")
                       : Text("ids_intminmax").arg(1).arg(65534));
        return;
    }
    const bool external = Trigger().mode == 2;
    // A model with the single-frame flag takes one frame per outside trigger, so a longer count is
    // not started in external mode.
    if (external && (state().modelInfo->flags & FlagSingleFrameTrigger) && count.value > 1)
        return;
    if (external && state().modelInfo->ioCount > 0)
        camera()->IoControl(0, 18, count.value, nullptr);
    PaneServices().writeProfileInt(QStringLiteral("CameraTrigger"), QStringLiteral("SeqNum"),
                                   count.value);
    m_sequenceCount = count.value;
    // Saved frames are numbered from the sequence start on.
    const int32_t first =
        PaneServices().profileInt(QStringLiteral("Sequence"), QStringLiteral("SeqStart"), 1);
    // Holds one less than the first number: start 10 stores 9. Start 0 wraps to 4294967295, and
    // adding one brings it back to 0.
    Trigger().sequenceCounter = uint32_t(first) - 1;
    ++Trigger().savedRun;
    // With a plain external source the run state stays idle even after a press of the button, and
    // OnFrameArrived then neither counts frames nor sends triggers.
    const bool running = start && softwareOrMix();
    if (running) {
        SetRunState(TriggerRun::Sequence);
        m_sequence->setText(Text("ids_stop"));
    }
    UpdateModeControls();
    // The sequence is announced before the first trigger goes out, so the count is known when the
    // first frame arrives.
    PaneServices().startTriggerSequence(count.value);
    PutTrigger();
    // The counter also selects the plan step, so it must be 0 before NextSequenceStep is called.
    m_framesCounted = 0;
    const int32_t planMode = PaneServices().sequencerMode();
    // With a step list in mode 1 the steps bring their own exposure and gain, so the values of the
    // panel are not sent.
    if (Trigger().mode == 1 && planMode == 1 && running &&
        !PaneServices().sequencerSteps().empty()) {
        NextSequenceStep();
        return;
    }
    if (planMode == 2) {
        PaneServices().exposureProgress(0, 0);
    } else if (const uint32_t t = ParseTriggerExposure(true)) {
        // Only a software trigger has a known start, so mode 1 counts down the exposure. In mode 2
        // the next trigger can come at any time and no countdown is shown.
        PaneServices().exposureProgress(Trigger().mode == 1 ? t / 100000 : 0,
                                        Trigger().mode == 1 ? 2 : 0);
        camera()->put_ModeExpoTime(true, t);
        m_triggerExposure = t;
    }
    camera()->put_ExpoAGain(uint16_t(m_gain->value()));
    if (running)
        SendTrigger(1);
}

// Requests the next frame of a sequence, either by the step list or, without one, with a plain
// trigger at the current exposure.
void CCameraTriggerDlg::NextSequenceStep()
{
    const std::vector<SequencerStep> steps = PaneServices().sequencerSteps();
    if (Trigger().mode == 1 && PaneServices().sequencerMode() == 1 && !steps.empty()) {
        // The list repeats until the count is reached: three steps and seven frames use steps 0,
        // 1, 2, 0, 1, 2, 0.
        const size_t i = m_framesCounted % steps.size();
        if (steps[i].delay) {
            // The step waits first and OnPlanDelay applies it afterwards. The delay is in
            // milliseconds and unsigned, so it is capped at what the timer's int can hold.
            m_planDelay->start(int(std::min<uint32_t>(steps[i].delay, INT32_MAX)));
            // Milliseconds divided by 100 are again tenths of a second: 2500 ms gives 25.
            PaneServices().exposureProgress(steps[i].delay / 100, 3);
        } else {
            ApplyPlanEntry(i);
        }
        return;
    }
    SendTrigger(1);
}

// Sets the exposure and gain of one step and triggers its frame. Zero in a step means that the
// earlier value stays.
void CCameraTriggerDlg::ApplyPlanEntry(size_t index)
{
    const std::vector<SequencerStep> steps = PaneServices().sequencerSteps();
    if (index >= steps.size() || !camera())
        return;
    uint32_t exposure = 0;
    // Finds the time in force at this step for the countdown. With exposures 20000, 0, 50000 step
    // 1 still counts 20000, since its own entry is 0.
    for (size_t k = 0; k <= index; ++k)
        if (steps[k].exposureTime)
            exposure = steps[k].exposureTime;
    PaneServices().exposureProgress(exposure / 100000, 2);
    if (steps[index].exposureTime) {
        camera()->put_ModeExpoTime(true, steps[index].exposureTime);
        m_triggerExposure = steps[index].exposureTime;
    }
    if (steps[index].gain)
        camera()->put_ExpoAGain(uint16_t(steps[index].gain));
    SendTrigger(1);
}

// Mode, run state and step list can change during the wait, so everything is tested again. If the
// sequence was stopped or switched, no trigger is sent.
void CCameraTriggerDlg::OnPlanDelay()
{
    PaneServices().exposureProgress(0, 0);
    const std::vector<SequencerStep> steps = PaneServices().sequencerSteps();
    if (Trigger().mode == 1 && runState() == TriggerRun::Sequence &&
        PaneServices().sequencerMode() == 1 && !steps.empty() && m_framesCounted < m_sequenceCount)
        ApplyPlanEntry(m_framesCounted % steps.size());
}

// Returns to idle after the last frame or after a stop. It does not stop the camera, so a caller
// that ends an action early sends Trigger(0) first.
void CCameraTriggerDlg::EndAction()
{
    SetRunState(TriggerRun::Idle);
    m_single->setText(m_singleCaption);
    m_loop->setText(m_loopCaption);
    m_sequence->setText(Trigger().mode == 1 && PaneServices().sequencerMode() == 1
                            ? Text("ids_plan")
                            : m_sequenceCaption);
    PutTrigger();
    UpdateModeControls();
    PaneServices().exposureProgress(0, 0);
}

// Drives the running action from frame to frame. counted tells whether the frame belongs to the
// action; one that does not has used up its trigger and must be requested again.
void CCameraTriggerDlg::OnFrameArrived(bool counted)
{
    if (Trigger().mode == 0 || !sdkCamera())
        return;
    const int32_t planMode = PaneServices().sequencerMode();
    const bool perFrame = planMode != 0 || oneFramePerTrigger();
    const int32_t run = runState();
    if (!counted) {
        if (!softwareOrMix())
            return;
        // A loop or recording on 0xffff is left out, because its one trigger goes on delivering
        // frames without help.
        if (run == TriggerRun::Single ||
            ((run == TriggerRun::Loop || run == TriggerRun::Record) && perFrame) ||
            (run == TriggerRun::Sequence && m_framesCounted < m_sequenceCount))
            SendTrigger(1);
        return;
    }
    switch (run) {
    case TriggerRun::Single:
        EndAction();
        break;
    case TriggerRun::Loop:
    case TriggerRun::Record:
        // The next exposure is under way, so the countdown starts again with the same time.
        if (m_triggerExposure)
            PaneServices().exposureProgress(m_triggerExposure / 100000, 2);
        if (perFrame)
            SendTrigger(1);
        break;
    case TriggerRun::Sequence:
        // With a count of 3, the first two frames lead to the next step and the third ends the
        // action.
        ++m_framesCounted;
        if (m_framesCounted < m_sequenceCount)
            NextSequenceStep();
        else
            EndAction();
        break;
    default:
        break;
    }
}

// Follows auto exposure in video mode and repeats lost triggers in trigger mode. A lost trigger
// brings no frame, so OnFrameArrived would not run and the action would stand still.
void CCameraTriggerDlg::OnWatchdog()
{
    if (!isVisible() || !sdkCamera())
        return;
    if (Trigger().mode == 0) {
        // Video mode: auto exposure moves exposure and gain by itself; the panel follows.
        if (m_auto->isChecked() && !m_exposure->isSliderDown() && !m_gain->isSliderDown())
            ReadVideoValues();
        return;
    }
    // A plain external source has no deadline, as its trigger may come at any time.
    if (!softwareOrMix())
        return;
    // 0x200000 is the bit of FlagSingleFrameTrigger, so a model with at least one of the three
    // trigger flags is watched.
    if (!(state().modelInfo->flags & (FlagSoftwareTrigger | FlagExternalTrigger | 0x200000)))
        return;
    const int32_t planMode = PaneServices().sequencerMode();
    const bool perFrame = planMode != 0 || oneFramePerTrigger();
    const int32_t run = runState();
    // Watched are the runs where each frame needs its own trigger, and sequences without a
    // sequencer mode. A run on 0xffff is left alone.
    const bool watched =
        ((run == TriggerRun::Single || run == TriggerRun::Loop || run == TriggerRun::Record) &&
         perFrame) ||
        (run == TriggerRun::Sequence && m_framesCounted < m_sequenceCount && planMode == 0);
    // During a plan delay no trigger is outstanding, so a missing frame means nothing.
    if (!watched || m_planDelay->isActive())
        return;
    // These values hold if the camera does not replace them with its own.
    int32_t percent = 102, addMs = 4000, minExtraMs = 8000;
    camera()->get_TriggerTiming(&percent, &addMs, &minExtraMs);
    // The timeout depends on the current trigger exposure. The timer ticks each 500 ms, so an
    // overdue frame is noticed up to half a second later.
    if (NowMs() - m_lastTriggerTick >
        TriggerWatchdogTimeout(m_triggerExposure, percent, addMs, minExtraMs)) {
        if (m_triggerExposure)
            PaneServices().exposureProgress(m_triggerExposure / 100000, 2);
        SendTrigger(1);
    }
}

void CCameraTriggerDlg::UpdateRecordButton()
{
    bool enable = sdkCamera();
    const uint32_t flags = stateFlags();
    // A running recording is tested first, so that it can be stopped whatever the mode or the
    // other flags say.
    if (flags & StateRecording)
        enable = true;
    else if (flags & 0x1c)
        enable = false;
    else if (Trigger().mode == 2 && !Trigger().ioTrigger)
        enable = false;
    else if (Trigger().mode != 0)
        enable = enable && (runState() == TriggerRun::Idle || runState() == TriggerRun::Record);
    // The camera is tested once more, because the recording branch above enables the button
    // without looking at it.
    EnableWindowThemed(m_record, enable && sdkCamera());
}

// Decides which action buttons can be pressed. In mode 0 none can; in mode 2 Single and Loop
// depend on ioTrigger.
void CCameraTriggerDlg::UpdateTriggerControls()
{
    const int32_t run = runState();
    if (Trigger().mode == 0) {
        for (QWidget* w : {static_cast<QWidget*>(m_single), static_cast<QWidget*>(m_loop),
                           static_cast<QWidget*>(m_sequence)})
            EnableWindowThemed(w, false);
        return;
    }
    if (Trigger().mode == 2) {
        EnableWindowThemed(m_single, Trigger().ioTrigger);
        EnableWindowThemed(m_loop, Trigger().ioTrigger);
        EnableWindowThemed(m_sequence, !((state().modelInfo->flags & FlagSingleFrameTrigger) &&
                                         !Trigger().ioTrigger));
        return;
    }
    // A running action keeps its own button enabled, since that button now stops it, and greys the
    // other two.
    EnableWindowThemed(m_single, run == TriggerRun::Idle || run == TriggerRun::Single);
    EnableWindowThemed(m_loop, run == TriggerRun::Idle || run == TriggerRun::Loop);
    EnableWindowThemed(m_sequence, run == TriggerRun::Idle || run == TriggerRun::Sequence);
}

void CCameraTriggerDlg::OnTriggerExposureEdited()
{
    // External mode without the sequencer takes a new time at once.
    if (Trigger().mode == 2 && !PaneServices().sequencerSupported()) {
        // In the other cases a typed time waits for the next action, which reads the fields
        // itself.
        if (const uint32_t t = ParseTriggerExposure(false); t && camera()) {
            camera()->put_ModeExpoTime(true, t);
            m_triggerExposure = t;
        }
    }
}

// Sets the trigger-mode controls for the current run state, then the action and record buttons.
// UpdateModeControls calls it for each trigger mode.
void CCameraTriggerDlg::UpdateTriggerEditControls()
{
    const bool idle = runState() == TriggerRun::Idle;
    EnableWindowThemed(m_fields[0], m_expMax >= 60000000u && idle);
    if (externalCamera())
        EnableWindowThemed(m_source, true);
    // A software action locks the inputs until it ends, so its exposure, gain, count and size do
    // not change midway. Mode 2 leaves them open.
    const bool edits = Trigger().mode == 2 || idle;
    for (int i = 1; i < 4; ++i)
        EnableWindowThemed(m_fields[size_t(i)], edits);
    EnableWindowThemed(m_count, edits);
    EnableWindowThemed(m_options, edits);
    EnableWindowThemed(m_gain, edits);
    EnableWindowThemed(m_gainButton, edits);
    EnableWindowThemed(m_resolution, edits && resolutionFree());
    // Such a model gives one frame per outside trigger, so the count is fixed at 1 here after the
    // general rule above has enabled the field.
    if (Trigger().mode == 2 && (state().modelInfo->flags & FlagSingleFrameTrigger)) {
        m_count->setText(QStringLiteral("1"));
        EnableWindowThemed(m_count, false);
    }
    if (!externalCamera()) {
        m_source->setCurrentIndex(0);
        EnableWindowThemed(m_source, false);
    }
    UpdateTriggerControls();
    UpdateRecordButton();
    SetCameraStateFlags(false, StateTriggerChanged);
}

// With auto exposure off, both exposure and gain are free. With it on, policy 2 leaves the
// exposure to the user, policy 0 leaves the gain, and other values lock both.
void CCameraTriggerDlg::UpdateAutoExposureControls()
{
    CameraControl* c = camera();
    if (!c || Trigger().mode != 0)
        return;
    // If the option cannot be read, 1 stays and both controls are locked while auto exposure is
    // on.
    int32_t policy = 1;
    c->get_Option(OptionAutoExposurePolicy, &policy);
    const bool ae = m_auto->isChecked();
    EnableWindowThemed(m_target, ae);
    EnableWindowThemed(m_exposure, !ae || policy == 2);
    EnableWindowThemed(m_exposureButton, !ae || policy == 2);
    EnableWindowThemed(m_gain, !ae || policy == 0);
    EnableWindowThemed(m_gainButton, !ae || policy == 0);
}

// Enables and labels the controls for the current mode. It reads mode and run state from the
// shared state, so both must be set before the call.
void CCameraTriggerDlg::UpdateModeControls()
{
    if (!sdkCamera())
        return;
    if (Trigger().mode == 0)
        m_sequence->setText(m_sequenceCaption);
    EnableWindowThemed(m_snap, true);
    EnableWindowThemed(m_format, formatFree());
    if (Trigger().mode != 0) {
        for (QWidget* w :
             std::initializer_list<QWidget*>{m_auto, m_target, m_exposure, m_exposureButton})
            EnableWindowThemed(w, false);
        UpdateTriggerEditControls();
        return;
    }
    // Back in video mode the panel takes the exposure the camera really uses, which need not be
    // the last one requested.
    uint32_t us = 0;
    if (Succeeded(camera()->get_RealExpoTime(&us))) {
        m_videoExposure = us;
        ShowVideoExposure(us);
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_single, m_loop, m_sequence, m_count, m_options, m_source,
                                         m_fields[0], m_fields[1], m_fields[2], m_fields[3]})
        EnableWindowThemed(w, false);
    EnableWindowThemed(m_auto, true);
    UpdateAutoExposureControls();
    UpdateRecordButton();
    // An action ended by a change of mode does not pass through EndAction, so its stop caption is
    // replaced here.
    m_single->setText(m_singleCaption);
    m_loop->setText(m_loopCaption);
    EnableWindowThemed(m_resolution, resolutionFree());
    EnableWindowThemed(m_format, formatFree());
}

// In a sequencer mode the count field shows the given number of steps; without one the count typed
// by the user stays.
void CCameraTriggerDlg::SetSequenceProgress(uint32_t steps)
{
    if (PaneServices().sequencerMode() != 0)
        m_count->setText(QString::number(steps));
    m_sequence->setText(Trigger().mode == 1 && PaneServices().sequencerMode() == 1
                            ? Text("ids_plan")
                            : m_sequenceCaption);
}

void CCameraTriggerDlg::OnExposureMoved(int position)
{
    // Changes made while filling come from the camera and are not sent back. In trigger mode the
    // slider has no say over the exposure.
    if (m_filling || !camera() || Trigger().mode != 0)
        return;
    const uint32_t t = SliderPosToExposure(uint32_t(position), m_expMin, m_maxSlider);
    const uint32_t previous = m_videoExposure;
    m_videoExposure = t;
    camera()->put_ModeExpoTime(false, t);
    m_exposureButton->setText(FormatExposureTime(t));
    ShowVideoExposureProgress(previous);
}

// The countdown restarts only if the camera's real exposure differs from the one before the
// change, so a slider move without effect does not disturb it.
void CCameraTriggerDlg::ShowVideoExposureProgress(uint32_t previous)
{
    uint32_t real = 0;
    if (camera() && Succeeded(camera()->get_RealExpoTime(&real)) && real != previous)
        PaneServices().exposureProgress(real / 100000, 1);
}

void CCameraTriggerDlg::OnGainMoved(int position)
{
    if (m_filling || !camera())
        return;
    ShowGain(uint16_t(position));
    // In mode 1 the gain is only shown and goes to the camera with the next action. In video mode
    // and mode 2 it is sent at once.
    if (Trigger().mode != 1)
        camera()->put_ExpoAGain(uint16_t(position));
}

void CCameraTriggerDlg::OnExposureButton()
{
    if (!camera() || Trigger().mode != 0)
        return;
    // The dialog has the same upper limit as the slider, so any accepted time can also be shown
    // there.
    CExposureTimeDlg dlg(m_expMin, m_maxSlider, m_videoExposure, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const uint32_t previous = m_videoExposure;
    m_videoExposure = dlg.chosen();
    camera()->put_ModeExpoTime(false, m_videoExposure);
    ShowVideoExposure(m_videoExposure);
    ShowVideoExposureProgress(previous);
}

void CCameraTriggerDlg::OnGainButton()
{
    if (!camera())
        return;
    CGainDlg dlg(m_gainMin, m_gainMax, uint16_t(m_gain->value()), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // ShowGain moves the slider silently and OnGainMoved does not act on it, so the gain has to be
    // sent from here, under the same rule for mode 1.
    ShowGain(dlg.chosen());
    if (Trigger().mode != 1)
        camera()->put_ExpoAGain(dlg.chosen());
}
