// Live stacking panel: the stacker's life follows "Enable"; frames are unhooked from the
// source before the stacker is stopped and deleted.
#include "camerapane/wnd/CameraLiveStackDlg.h"

#include "camerapane/wnd/CameraPaneServices.h"
#include "camerapane/wnd/UpDownControl.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "platform/pixolan/ZivaLiveStack.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/WindowMessages.h"
#include "ui/widgets/EditControls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>

namespace {

enum : uint32_t {
    IdDeepSky = 1029,
    IdNumber = 1039,
    IdEnable = 1059,
    IdAlign = 1066,
    IdInput = 1138,
    IdStatus = 1141,
    IdTypeGroup = 1145,
    IdStackSpin = 1149,
    IdNumberLabel = 1177,
    IdModeGroup = 1182,
    IdAdditive = 1197,
    IdPlanet = 1206,
    IdAverage = 1207,
    IdOutput = 1336,
};

// Both messages move work to the window's thread: a committed count from the edit, and a new
// status from the stacker's thread.
constexpr uint32_t MsgApplyNumber = 1174;
constexpr uint32_t MsgStatus = 1175;
constexpr int CounterPeriodMs = 1000;
constexpr int32_t NumberMin = 1, NumberMax = 99;

const QString Section = QStringLiteral("LiveStack");

} // namespace

// The unsigned comparison handles negative numbers as well: 0 gives 1, 10 stays 10, 100 gives 99,
// and -1 becomes a huge number and also gives 99.
int32_t LiveStackNumberFromProfile(int32_t stored)
{
    const auto n = uint32_t(stored);
    if (n == 0)
        return NumberMin;
    return n >= 100 ? NumberMax : int32_t(n);
}

// The keys are string literals, so StackerStatus can store the bare pointer and compare it with
// the last one. Null means a code that has no text, and the caller ignores it.
const char* LiveStackStatusKey(int32_t code)
{
    switch (code) {
    case ZivaLiveStack::Normal:
        return "ids_livestacknormal";
    case ZivaLiveStack::ValidationFailed:
        return "ids_livestackvalfail";
    case ZivaLiveStack::NoStars:
        return "ids_livestacknostars";
    case ZivaLiveStack::NoMatches:
        return "ids_livestacknomatches";
    default:
        return nullptr;
    }
}

CCameraLiveStackDlg::CCameraLiveStackDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraBaseDlg(state, parent)
{
    SetTemplateSize(180, 147);
    m_enable = AddControl(new QCheckBox(QStringLiteral("Enable")), IdEnable, 7, 6, 80, 12);
    // The count sits at the right edge with its label just left of it; the label never goes
    // left of the centre, so a wider pane keeps the three together.
    auto* numberLabel =
        AddControl(new QLabel(QStringLiteral("Number:")), IdNumberLabel, 90, 24, 44, 10);
    numberLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_number = AddControl(new CFocusEdit, IdNumber, 137, 22, 26, 14);
    m_spin = AddControl(new CUpDownControl, IdStackSpin, 163, 22, 10, 14);
    auto* mode = AddControl(new QGroupBox(QStringLiteral("Mode")), IdModeGroup, 7, 40, 166, 28);
    m_additive = AddControl(new QRadioButton(QStringLiteral("Additive")), IdAdditive, 16, 52, 70,
                            12);
    m_average = AddControl(new QRadioButton(QStringLiteral("Average")), IdAverage, 96, 52, 70, 12);
    auto* type = AddControl(new QGroupBox(QStringLiteral("Type")), IdTypeGroup, 7, 72, 166, 28);
    m_planet = AddControl(new QRadioButton(QStringLiteral("Planet")), IdPlanet, 16, 84, 70, 12);
    m_deepSky = AddControl(new QRadioButton(QStringLiteral("DeepSky")), IdDeepSky, 96, 84, 70, 12);
    m_align = AddControl(new QCheckBox(QStringLiteral("Align Frames")), IdAlign, 7, 104, 100, 12);
    AddControl(new QLabel(QStringLiteral("Input:")), 0, 7, 121, 32, 10);
    m_input = AddControl(new QLabel, IdInput, 40, 121, 44, 10);
    AddControl(new QLabel(QStringLiteral("Output:")), 0, 90, 121, 34, 10);
    m_output = AddControl(new QLabel, IdOutput, 126, 121, 47, 10);
    AddControl(new QLabel(QStringLiteral("Status:")), 0, 7, 134, 32, 10);
    m_status = AddControl(new QLabel, IdStatus, 40, 134, 133, 10);
    // The boxes are moved below their siblings, so that they do not cover the radio buttons placed
    // inside their area.
    mode->lower();
    type->lower();
    // The two choices are separate: one button of each group is checked.
    auto* modes = new QButtonGroup(this);
    modes->addButton(m_additive);
    modes->addButton(m_average);
    auto* types = new QButtonGroup(this);
    types->addButton(m_planet);
    types->addButton(m_deepSky);
    AddAnchors({{IdEnable, 32},
                {IdAlign, 32},
                {IdStackSpin, 2},
                {IdNumber, 2},
                {IdModeGroup, 1},
                {IdTypeGroup, 1},
                {IdNumberLabel, 128},
                {IdAverage, 128},
                {IdDeepSky, 128}});

    m_spin->setBuddy(m_number, true);
    m_spin->onStep = [this](int64_t) { ApplyNumber(); };
    // Posted instead of called, so the edit finishes its own commit first; ApplyNumber may move
    // the focus and open a message box.
    m_number->setPostCommit([this] { PostMessage(handle(), MsgApplyNumber, 0, 0); });
    messages()->onMessage(MsgApplyNumber, [this](WindowMessage&) {
        ApplyNumber();
        return intptr_t(0);
    });
    messages()->onMessage(MsgStatus, [this](WindowMessage&) {
        ShowStatus();
        return intptr_t(0);
    });
    // The clicked signal comes from the user only. The setChecked calls in Init, Refresh and
    // OnEnable therefore neither start nor stop stacking.
    connect(m_enable, &QCheckBox::clicked, this, [this] { OnEnable(); });
    connect(m_align, &QCheckBox::clicked, this, [this] { OnAlign(); });
    // Mode and type are only stored here. The stacker takes them when it is created, and
    // UpdateControlStates disables these buttons while one is running.
    connect(m_additive, &QRadioButton::clicked, this,
            [] { PaneServices().writeProfileInt(Section, "Mode", 0); });
    connect(m_average, &QRadioButton::clicked, this,
            [] { PaneServices().writeProfileInt(Section, "Mode", 1); });
    connect(m_planet, &QRadioButton::clicked, this,
            [] { PaneServices().writeProfileInt(Section, "Type", 0); });
    connect(m_deepSky, &QRadioButton::clicked, this,
            [] { PaneServices().writeProfileInt(Section, "Type", 1); });
    m_timer = new QTimer(this);
    m_timer->setInterval(CounterPeriodMs);
    connect(m_timer, &QTimer::timeout, this, [this] { ShowCounters(); });
}

CCameraLiveStackDlg::~CCameraLiveStackDlg()
{
    // The frames must stop reaching this panel before it goes.
    StopStacking();
}

void CCameraLiveStackDlg::Init(const QString&)
{
    CCameraBaseDlg::Init(QStringLiteral("IDD_CAMERALIVESTACK"));
    m_number->setMaxLength(2);
    m_spin->setRange(NumberMin, NumberMax);
    const int32_t number =
        LiveStackNumberFromProfile(PaneServices().profileInt(Section, "Number", 10));
    m_number->setText(QString::number(number));
    m_spin->setPosition(number);
    const bool average = PaneServices().profileInt(Section, "Mode", 0) != 0;
    (average ? m_average : m_additive)->setChecked(true);
    const bool deepSky = PaneServices().profileInt(Section, "Type", 0) != 0;
    (deepSky ? m_deepSky : m_planet)->setChecked(true);
    m_align->setChecked(PaneServices().profileInt(Section, "Align", 1) != 0);
    UpdateControlStates();
    // Runs from here on whether or not stacking is active; ShowCounters returns at once when there
    // is nothing to count.
    m_timer->start();
}

// Takes the mutex itself, so it is asked before the lock is taken and not under it, as ApplyNumber
// does.
bool CCameraLiveStackDlg::stacking() const
{
    std::lock_guard lock(m_stackerMutex);
    return m_stacker != nullptr;
}

void CCameraLiveStackDlg::Refresh()
{
    if (!camera()) {
        StopStacking();
        m_enable->setChecked(false);
    }
    EnableWindowThemed(m_enable, camera() != nullptr);
    UpdateControlStates();
}

void CCameraLiveStackDlg::DetachCallbacks()
{
    if (!stacking())
        return;
    StopStacking();
    m_enable->setChecked(false);
    UpdateControlStates();
}

void CCameraLiveStackDlg::OnCameraStateChanged(bool, uint32_t bits)
{
    // Unhooks while the source is only closing, so the handle kept in m_hookedHandle can still be
    // used for it.
    if (bits & CameraStateFlags::SourceClosing)
        DetachCallbacks();
}

void CCameraLiveStackDlg::UpdateControlStates()
{
    const bool idle = camera() && !stacking();
    for (QWidget* w : std::initializer_list<QWidget*>{m_additive, m_average, m_planet, m_deepSky,
                                                      m_number, m_spin})
        EnableWindowThemed(w, idle);
    // The alignment may change while stacking runs.
    EnableWindowThemed(m_align, camera() != nullptr);
    // The status key is cleared along with the texts. If it were kept, a new run starting with the
    // same status as the last one would see no change and show nothing.
    if (!stacking()) {
        m_input->clear();
        m_output->clear();
        m_status->clear();
        m_statusKey = nullptr;
    }
}

void CCameraLiveStackDlg::OnEnable()
{
    if (stacking())
        StopStacking();
    else if (camera())
        StartStacking();
    // The box shows the outcome, not the click: if the stacker could not be created, it goes back
    // to unchecked.
    m_enable->setChecked(stacking());
    UpdateControlStates();
}

// The order matters: create the stacker, set it up, publish it in m_stacker, start it, and only
// then hook the source. By the time the first frame comes in, there is a running stacker to take
// it.
void CCameraLiveStackDlg::StartStacking()
{
    m_inputCount = 0;
    m_outputCount = 0;
    SetCameraStateFlags(true, CameraStateFlags::LiveStack);
    void* stacker = ziva_livestack_new(
        m_additive->isChecked() ? ZivaLiveStack::Additive : ZivaLiveStack::Average,
        m_planet->isChecked() ? ZivaLiveStack::Planet : ZivaLiveStack::DeepSky,
        &CCameraLiveStackDlg::StackerStatus, this);
    if (!stacker) {
        // The flag was raised before the attempt, so a failure has to take it back.
        SetCameraStateFlags(false, CameraStateFlags::LiveStack);
        return;
    }
    // No lock is needed yet, as the pointer is still known to this method alone.
    ziva_livestack_setalign(stacker, m_align->isChecked() ? 1 : 0);
    {
        std::lock_guard lock(m_stackerMutex);
        m_stacker = stacker;
    }
    // Works only after m_stacker is set, because ApplyNumber returns early while stacking() is
    // false.
    ApplyNumber();
    ziva_livestack_start(stacker);
    void* returned[2] = {nullptr, nullptr};
    // Kept so that StopStacking unhooks this very source even if the pane's capture handle has
    // changed by then.
    m_hookedHandle = *state().captureHandle;
    tesvik_frame_inout(m_hookedHandle, &CCameraLiveStackDlg::FrameIn, this, returned);
    // The source hands back its function for finished pictures and the context to call it with.
    // StackerStatus passes a picture on only when it finds both.
    m_frameReturn[0] = returned[0];
    m_frameReturn[1] = returned[1];
}

void CCameraLiveStackDlg::StopStacking()
{
    m_inputCount = 0;
    m_outputCount = 0;
    // The mutex must not be held here: the call waits for a frame in progress, and that frame may
    // itself be waiting for the mutex in FrameIn, so neither would go on.
    if (m_hookedHandle != 0) {
        // Waits for a frame in progress: afterwards the source gives this panel nothing more.
        tesvik_frame_inout(m_hookedHandle, nullptr, nullptr, nullptr);
        m_hookedHandle = 0;
    }
    m_frameReturn[0] = nullptr;
    m_frameReturn[1] = nullptr;
    void* stacker = nullptr;
    {
        // A source that could not be unhooked (already closed) still finds no stacker.
        std::lock_guard lock(m_stackerMutex);
        // Taking the pointer out under the lock means that FrameIn finds either a live stacker or
        // none, and stop and delete then work on one no frame can reach.
        std::swap(stacker, m_stacker);
    }
    // Calls with nothing running end here, such as from the destructor or from Refresh without a
    // camera, so a stacker is deleted just once.
    if (!stacker)
        return;
    ziva_livestack_stop(stacker);
    ziva_livestack_delete(stacker);
    SetCameraStateFlags(false, CameraStateFlags::LiveStack);
}

void CCameraLiveStackDlg::OnAlign()
{
    const bool on = m_align->isChecked();
    // Stored even when nothing is running; the next start reads the check box, while a running
    // stacker is told at once.
    PaneServices().writeProfileInt(Section, "Align", on ? 1 : 0);
    std::lock_guard lock(m_stackerMutex);
    if (m_stacker)
        ziva_livestack_setalign(m_stacker, on ? 1 : 0);
}

// Reached from a spin step, a committed edit and StartStacking. While idle it does nothing, so a
// count changed then is checked and stored at the next start.
void CCameraLiveStackDlg::ApplyNumber()
{
    if (!stacking())
        return;
    const std::optional<int64_t> n = ParseWholeNumber(m_number->text());
    // Text that is no whole number, and numbers such as 0 or 100, are refused with a message; the
    // profile and the stacker keep what they had.
    if (!n || *n < NumberMin || *n > NumberMax) {
        m_number->setFocus();
        PaneServices().messageBox(
            RefusedWholeNumberText(m_number->text(),
                                   i18n_string("ids_intminmax").arg(NumberMin).arg(NumberMax)),
            MsgBox::IconExclamation, this);
        return;
    }
    PaneServices().writeProfileInt(Section, "Number", int32_t(*n));
    std::lock_guard lock(m_stackerMutex);
    // Tested again because stacking() has released the mutex since it answered.
    if (m_stacker)
        ziva_livestack_setnum(m_stacker, int32_t(*n));
}

void CCameraLiveStackDlg::FrameIn(void* context, const void* pixels, int32_t width,
                                  int32_t height)
{
    // Capture thread: count and pass the frame on, nothing more.
    auto* self = static_cast<CCameraLiveStackDlg*>(context);
    // Held until the stacker has taken the frame, so StopStacking cannot delete it in the middle
    // of the call.
    std::lock_guard lock(self->m_stackerMutex);
    if (!self->m_stacker)
        return;
    ++self->m_inputCount;
    ziva_livestack_add(self->m_stacker, pixels, width, height);
}

void CCameraLiveStackDlg::StackerStatus(void* context, const void* pixels, int32_t width,
                                        int32_t height, int32_t code, const void* result)
{
    // Stacker thread: count, hand the picture back, and tell the panel of a new status.
    auto* self = static_cast<CCameraLiveStackDlg*>(context);
    if (code == ZivaLiveStack::Normal) {
        // A normal report without a result is passed over completely: no count, no picture and no
        // change of status.
        if (!result)
            return;
        auto* out = reinterpret_cast<TesvikFrameOut>(self->m_frameReturn[0].load());
        void* outContext = self->m_frameReturn[1].load();
        // The source gets the picture directly on this thread; the window's thread has no part in
        // it.
        if (out && outContext)
            out(outContext, pixels, width, height, result);
        // Counts the finished pictures, including one for which no receiver was found above.
        ++self->m_outputCount;
    }
    const char* key = LiveStackStatusKey(code);
    if (!key)
        return;
    // The exchange stores the new key and gives the old one in a single step, so a message is
    // posted only when the status changes and not for each picture.
    if (self->m_statusKey.exchange(key) != key)
        PostMessage(self->handle(), MsgStatus, 0, 0);
}

// Reads the key when the message is handled, so several waiting messages all show the latest
// status. After a stop the key is null and the cleared text stays empty.
void CCameraLiveStackDlg::ShowStatus()
{
    if (const char* key = m_statusKey.load())
        m_status->setText(i18n_string(QString::fromLatin1(key)));
}

// Called by the timer once a second, so the labels are not redrawn for every frame however fast
// the source is.
void CCameraLiveStackDlg::ShowCounters()
{
    if (!stacking())
        return;
    m_input->setText(QString::number(m_inputCount.load()));
    m_output->setText(QString::number(m_outputCount.load()));
}

QString CCameraLiveStackDlg::inputText() const
{
    return m_input->text();
}

QString CCameraLiveStackDlg::outputText() const
{
    return m_output->text();
}

QString CCameraLiveStackDlg::statusText() const
{
    return m_status->text();
}
