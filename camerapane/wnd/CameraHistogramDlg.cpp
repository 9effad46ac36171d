// CCameraHistogramDlg: histogram delivery from the camera, level modes and level edits.
#include "camerapane/wnd/CameraHistogramDlg.h"

#include "camerapane/CameraControl.h"
#include "camerapane/wnd/CameraPane.h"
#include "camerapane/wnd/CameraPaneServices.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/WindowMessages.h"
#include "ui/widgets/EditControls.h"
#include "ui/widgets/FieldRefusal.h"
#include "ui/widgets/SpinButtonCtrl.h"
#include "ui/widgets/ThemedControls.h"

#include <QLabel>

namespace {

enum : uint32_t {
    IdGraph = 1060,
    IdLevelMode = 1053,
    IdChannel = 1106,
    IdScale = 1072,
    IdLowLabel = 1141,
    IdLowEdit = 1039,
    IdLowSpin = 1149,
    IdHighLabel = 1177,
    IdHighEdit = 1041,
    IdHighSpin = 1167,
};

// Model flag bit 41: the camera applies the level range itself and has the mode word.
constexpr uint64_t HardwareLevelRangeFlag = 0x20000000000ull;

// Writes a number into an edit only when its text says something else, so that an edit being
// typed in keeps its caret.
void SetDlgItemUIntIfChanged(QLineEdit* edit, uint32_t value)
{
    const QString text = QString::number(value);
    // The texts are compared, not the numbers: an edit holding 007 is rewritten to 7, while one
    // already holding 7 is left alone.
    if (!edit->text().isEmpty() && edit->text() == text)
        return;
    edit->setText(text);
}

} // namespace

// Builds the controls and ties them to the handlers. Work that starts on a camera thread or with
// Return in an edit comes in as a message of this panel; picks in the lists and spin steps call
// their handlers directly.
CCameraHistogramDlg::CCameraHistogramDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraBaseDlg(state, parent)
{
    // Taken before a callback can be registered, so a camera thread finds the target set and need
    // not ask the widget for it.
    m_postTo = handle();
    SetTemplateSize(180, 144);
    m_graph = AddControl(new CHistogramGraph(8, this), IdGraph, 7, 7, 166, 84);
    m_levelModeList = AddControl(new CVisualManagerComboBox, IdLevelMode, 7, 95, 54, 14);
    m_channelList = AddControl(new CVisualManagerComboBox, IdChannel, 63, 95, 54, 14);
    m_scaleList = AddControl(new CVisualManagerComboBox, IdScale, 119, 95, 54, 14);
    AddControl(new QLabel(QStringLiteral("Left:")), IdLowLabel, 7, 116, 24, 10);
    m_lowEdit = AddControl(new CMFCEditWithReturn, IdLowEdit, 33, 114, 30, 14);
    m_lowSpin = AddControl(new CSpinButtonCtrl, IdLowSpin, 63, 114, 10, 14);
    // A spin step takes the same path as Return in the edit: the text is parsed, applied to the
    // levels, sent and shown again. True stands for the low edit, false for the high one.
    m_lowSpin->SetStepped([this] { ApplyLevelEdit(true); });
    AddControl(new QLabel(QStringLiteral("Right:")), IdHighLabel, 95, 116, 28, 10);
    m_highEdit = AddControl(new CMFCEditWithReturn, IdHighEdit, 125, 114, 30, 14);
    m_highSpin = AddControl(new CSpinButtonCtrl, IdHighSpin, 155, 114, 10, 14);
    m_highSpin->SetStepped([this] { ApplyLevelEdit(false); });
    m_lowSpin->SetBuddy(m_lowEdit);
    m_highSpin->SetBuddy(m_highEdit);
    AddAnchors({{IdGraph, 1},
                {IdLevelMode, 32},
                {IdChannel, 32},
                {IdScale, 32},
                {IdLowLabel, 128},
                {IdLowEdit, 2},
                {IdLowSpin, 2},
                {IdHighLabel, 128},
                {IdHighEdit, 2},
                {IdHighSpin, 2}});

    auto send = [this](uint32_t message) {
        WindowMessage m{message, 0, 0, {}};
        messages()->dispatch(m);
    };
    m_lowEdit->setReturnMessage(HistogramMsg::LowReturn, send);
    m_highEdit->setReturnMessage(HistogramMsg::HighReturn, send);
    messages()->onMessage(HistogramMsg::LowReturn, [this](WindowMessage&) {
        ApplyLevelEdit(true);
        return intptr_t(0);
    });
    messages()->onMessage(HistogramMsg::HighReturn, [this](WindowMessage&) {
        ApplyLevelEdit(false);
        return intptr_t(0);
    });
    messages()->onMessage(HistogramMsg::Ready, [this](WindowMessage& m) {
        OnHistogramReady(int(m.wParam));
        return intptr_t(0);
    });
    // Handled as a message so that the lists and the graph are changed on the window's thread and
    // not on the camera's.
    messages()->onMessage(HistogramMsg::ChromeChanged, [this](WindowMessage&) {
        OnChromeChanged();
        return intptr_t(0);
    });
    // Clearing and refilling a list also changes its current index. Code that fills a list sets
    // m_filling around it, or the refill would be taken for a pick by the user.
    connect(m_channelList, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            OnChannelSelected();
    });
    connect(m_scaleList, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            OnScaleSelected();
    });
    // A pick in the list is a selection change followed by the list closing; "once" acts on
    // every close, so choosing it again repeats it.
    connect(m_levelModeList, &QComboBox::activated, this, [this](int) {
        if (m_filling)
            return;
        // The two handlers share the rows between them: the first acts on 0, 1 and 3 and passes
        // over 2, the second acts on 2 alone. One pick therefore takes effect once.
        OnLevelModeSelected();
        OnLevelModeCloseUp();
    });
}

// The pane detaches the camera's callbacks before it lets a camera go; the camera state may
// already be gone when the panel is destroyed, so nothing is asked of it here.
CCameraHistogramDlg::~CCameraHistogramDlg() = default;

void CCameraHistogramDlg::Init(const QString& dialogName)
{
    // Three characters are enough for 255, the top of the spin range, but 999 fits as well, so the
    // length alone does not bound a level.
    m_lowEdit->setMaxLength(3);
    m_highEdit->setMaxLength(3);
    m_lowSpin->SetRange32(0, 255);
    m_highSpin->SetRange32(0, 255);
    // Held until the stored scale is selected; otherwise OnScaleSelected would write the profile
    // while it is still being read.
    m_filling = true;
    m_scaleList->addItem(i18n_string("ids_linear"));
    m_scaleList->addItem(i18n_string("ids_log"));
    const int32_t type = PaneServices().profileInt("CameraHistogram", "Type", 0);
    m_graph->linear = type == 0;
    m_graph->update();
    // Zero is linear and any other stored number is logarithmic, so a stored 5 selects row 1 just
    // as a stored 1 does.
    m_scaleList->setCurrentIndex(type != 0 ? 1 : 0);
    m_filling = false;
    CCameraBaseDlg::Init(dialogName);
}

// The gate most handlers pass first. True means an SDK camera that is present, so code behind it
// uses camera() without another test; every other kind gets false even with a camera open.
bool CCameraHistogramDlg::levelCapable() const
{
    if (kind() == CameraKind::Sdk)
        return camera() != nullptr;
    return false;
}

// Does not test the camera itself, so callers make sure of it before they act on the answer. The
// kind is compared first, and the model record is read for SDK cameras alone.
bool CCameraHistogramDlg::hardwareLevelRange() const
{
    return kind() == CameraKind::Sdk && (state().modelInfo->flags & HardwareLevelRangeFlag);
}

// Both callbacks carry a plain pointer to this panel, so they have to be taken back while the
// camera and the panel both still exist.
void CCameraHistogramDlg::DetachCallbacks()
{
    if (kind() == CameraKind::Sdk && camera()) {
        camera()->put_ChromeCallback(nullptr, nullptr);
        camera()->put_HistogramCallback(nullptr, nullptr, 0);
    }
}

void CCameraHistogramDlg::Refresh()
{
    const bool capable = levelCapable();
    for (uint32_t id :
         {IdLowEdit, IdHighEdit, IdLowSpin, IdHighSpin, IdChannel, IdScale, IdLevelMode})
        if (QWidget* c = Control(id))
            EnableWindowThemed(c, capable);
    // A one-shot still pending is forgotten here, so a late OnLevelRangeDone does not enable the
    // edits on its account.
    autoOncePending = false;
    if (!capable) {
        m_graph->editable = false;
        m_graph->hasData = false;
        m_graph->update();
        return;
    }
    // Rebuilt on each refresh because the fourth row depends on the model. Reload and the level
    // mode handlers use the row numbers: 0 off, 1 manual, 2 once, 3 continuous. A change of order
    // has to be made there too.
    m_filling = true;
    m_levelModeList->clear();
    m_levelModeList->addItem(i18n_string("ids_dis"));
    m_levelModeList->addItem(i18n_string("ids_mau"));
    m_levelModeList->addItem(i18n_string("ids_once"));
    if (hardwareLevelRange())
        m_levelModeList->addItem(i18n_string("ids_cont"));
    // Left without a selection until Reload, at the end of this method, picks the row that matches
    // the camera.
    m_levelModeList->setCurrentIndex(-1);
    m_filling = false;
    camera()->put_ChromeCallback(&CCameraHistogramDlg::ChromeCallback, this);
    // Goes through the visibility path, so a camera opened while the group is collapsed does not
    // start delivering histograms.
    OnGroupVisibilityChanged();
    Reload(0);
}

void CCameraHistogramDlg::Reload(int)
{
    if (!levelCapable())
        return;
    m_filling = true;
    if (hardwareLevelRange()) {
        uint16_t mode = 0;
        uint16_t low[4] = {}, high[4] = {};
        camera()->get_LevelRangeV2(&mode, low, high);
        // Continuous (2) becomes row 3 and Off (0xFFFE) row 0. Everything else becomes row 1,
        // including Once, which has no lasting row of its own; the edits are then enabled only if
        // the word is really Manual (0).
        m_levelModeList->setCurrentIndex(mode == LevelRangeMode::Continuous ? 3
                                         : mode == LevelRangeMode::Off      ? 0
                                                                            : 1);
        m_filling = false;
        EnableLevelControls(mode == LevelRangeMode::Manual);
    } else {
        // No mode is read from a camera without the hardware range: it is shown as manual and its
        // edits stay usable.
        m_levelModeList->setCurrentIndex(1);
        m_filling = false;
        EnableLevelControls(true);
    }
    m_graph->hasData = true;
    // The colour state comes before the channel list and the levels, because FillChannelList reads
    // the graph's mono and channel, and ShowLevelRange picks the pair to show by that channel.
    SetColourState(ReadChrome());
    m_graph->SetCounts(HistogramCounts{}.data());
    FillChannelList();
    // Read into a copy, so a failed call cannot leave half-read numbers in levels.
    LevelRange read = levels;
    if (ReadLevelRange(read)) {
        levels = read;
        ShowLevelRange(levels);
    }
}

// Gives 1, meaning grey, unless the pane is in colour mode with a camera. In colour mode the value
// is preset to 0, so it counts as colour if the camera does not fill it in.
int32_t CCameraHistogramDlg::ReadChrome()
{
    int32_t chrome = 1;
    if (colorMode() == 1 && camera()) {
        chrome = 0;
        camera()->get_Chrome(&chrome);
    }
    return chrome;
}

// Also resets the channel: coming back to colour selects all channels again, whichever single one
// was shown before.
void CCameraHistogramDlg::SetColourState(int32_t chrome)
{
    m_graph->mono = chrome != 0;
    m_graph->channel = chrome != 0 ? HC_GREY : HC_ALL;
}

void CCameraHistogramDlg::FillChannelList()
{
    m_filling = true;
    m_channelList->clear();
    if (m_graph->mono) {
        m_channelList->addItem(i18n_string("ids_gray"));
        m_channelList->setCurrentIndex(0);
    } else {
        for (const char* key : {"ids_blue", "ids_green", "ids_red", "ids_rgb"})
            m_channelList->addItem(i18n_string(key));
        // The channel number doubles as the row for blue, green and red (0, 1, 2); HC_ALL has to
        // be mapped to row 3. OnChannelSelected does the reverse.
        m_channelList->setCurrentIndex(m_graph->channel == HC_ALL ? 3 : m_graph->channel);
    }
    m_filling = false;
}

void CCameraHistogramDlg::OnChannelSelected()
{
    if (m_graph->mono) {
        m_graph->channel = HC_GREY;
    } else {
        const int i = m_channelList->currentIndex();
        // An empty selection is reported as -1 and must not become a channel number.
        if (i < 0)
            return;
        m_graph->channel = i < 3 ? i : HC_ALL;
    }
    m_graph->update();
}

void CCameraHistogramDlg::OnScaleSelected()
{
    const int item = m_scaleList->currentIndex();
    // Stores the row itself, 0 for linear and 1 for logarithmic, which is how Init reads it back.
    PaneServices().writeProfileInt("CameraHistogram", "Type", item);
    m_graph->linear = item == 0;
    m_graph->update();
}

bool CCameraHistogramDlg::groupCollapsed() const
{
    // Without a pane (a panel on its own) the histogram counts as shown.
    if (!ownerPane)
        return false;
    // A negative cached index counts as collapsed, so no histograms are asked for when the group
    // has no place in the pane.
    return ownerPane->cachedGroupIndex(GroupCacheSlot::Histogram) < 0 ||
           ownerPane->cachedCollapsed(GroupCacheSlot::Histogram);
}

void CCameraHistogramDlg::OnGroupVisibilityChanged()
{
    StartHistogramDelivery();
}

// Registers or removes the callback by the group's present state, so it can be called again at any
// time. Refresh, a change of the group and some camera state changes all end here.
void CCameraHistogramDlg::StartHistogramDelivery()
{
    if (!levelCapable())
        return;
    if (groupCollapsed())
        camera()->put_HistogramCallback(nullptr, nullptr, 0);
    else
        camera()->put_HistogramCallback(&CCameraHistogramDlg::HistogramCallback, this, 3);
}

void CCameraHistogramDlg::HistogramCallback(const float* const blocks[4], void* context)
{
    // Camera thread: only the hand-over and a post.
    auto* self = static_cast<CCameraHistogramDlg*>(context);
    const int slot = self->m_handoff.store(blocks);
    // A negative slot means the hand-over did not take this histogram, and it is dropped without a
    // message. Otherwise the slot stays occupied until OnHistogramReady releases it.
    if (slot >= 0)
        PostMessage(self->m_postTo, HistogramMsg::Ready, uintptr_t(slot), 0);
}

// Carries no value: OnChromeChanged asks the camera when the message arrives, so after several
// quick changes the panel ends with the latest state.
void CCameraHistogramDlg::ChromeCallback(void* context)
{
    auto* self = static_cast<CCameraHistogramDlg*>(context);
    PostMessage(self->m_postTo, HistogramMsg::ChromeChanged, 0, 0);
}

void CCameraHistogramDlg::OnHistogramReady(int slot)
{
    m_graph->SetCounts(m_handoff.slot(slot).data());
    // Released only after the graph has been given the counts; earlier, the camera thread could
    // store a new histogram in the slot while it is being read.
    m_handoff.release(slot);
}

void CCameraHistogramDlg::OnChromeChanged()
{
    if (!levelCapable())
        return;
    SetColourState(ReadChrome());
    m_graph->SetCounts(HistogramCounts{}.data());
    FillChannelList();
    // The levels are not read again. They are only shown anew, since the channel that decides
    // which pair appears may have changed.
    ShowLevelRange(levels);
}

void CCameraHistogramDlg::EnableLevelControls(bool on)
{
    for (uint32_t id : {IdLowEdit, IdHighEdit, IdLowSpin, IdHighSpin})
        if (QWidget* c = Control(id))
            EnableWindowThemed(c, on);
    // The graph follows the edits, so the range is not open to change there while the edits are
    // locked.
    m_graph->editable = on;
}

void CCameraHistogramDlg::OnVendorPropertyChanged(uint32_t)
{
    if (kind() != CameraKind::DirectShow || !(*state().vendorFlags & DirectShowVendorFlags::Sam))
        return;
    if (LevelRange read; ReadLevelRange(read)) {
        levels = read;
        ShowLevelRange(levels);
    }
}

void CCameraHistogramDlg::ShowLevelRange(const LevelRange& range)
{
    const auto [low, high] = ShownLevels(range, m_graph->channel);
    SetDlgItemUIntIfChanged(m_lowEdit, low);
    SetDlgItemUIntIfChanged(m_highEdit, high);
}

// Gives false for other kinds and without a camera. The mode word is read along with a hardware
// range but thrown away here; Reload is the one that uses it.
bool CCameraHistogramDlg::ReadLevelRange(LevelRange& range)
{
    if (kind() != CameraKind::Sdk || !camera())
        return false;
    if (hardwareLevelRange()) {
        uint16_t mode = 0;
        return Succeeded(camera()->get_LevelRangeV2(&mode, range.low.data(), range.high.data()));
    }
    return Succeeded(camera()->get_LevelRange(range.low.data(), range.high.data()));
}

// Only a hardware range has an off mode. For other cameras the flag has no effect and the range
// passed in is written, which for row 0 is a default LevelRange.
void CCameraHistogramDlg::ApplyLevelRange(const LevelRange& range, bool off)
{
    if (kind() != CameraKind::Sdk || !camera())
        return;
    if (hardwareLevelRange())
        camera()->put_LevelRangeV2(off ? LevelRangeMode::Off : LevelRangeMode::Manual,
                                   range.low.data(), range.high.data());
    else
        camera()->put_LevelRange(range.low.data(), range.high.data());
}

void CCameraHistogramDlg::ApplyLevelEdit(bool low)
{
    if (!levelCapable())
        return;
    QLineEdit* edit = low ? m_lowEdit : m_highEdit;
    const std::optional<uint16_t> value = ParseLevelText(edit->text());
    if (!value) {
        // A level typed with a separator or an exponent is refused with a word, never read as
        // another level: the edit shows the level it stands for again.
        if (IsNumberWithSeparatorOrExponent(edit->text())) {
            ShowLevelRange(levels);
            SayNotAWholeNumber(edit);
        }
        // Other text that gives no level is left as typed, and nothing is sent to the camera.
        return;
    }
    const LevelRange before = levels;
    ::ApplyLevelEdit(levels, m_graph->channel, low, *value);
    ApplyLevelRange(levels, false);
    // Shown from levels and not from the typed text, so the edits end up with what was really
    // stored.
    ShowLevelRange(levels);
    if (!(levels == before))
        m_graph->update();
}

void CCameraHistogramDlg::GetRange(uint16_t low[4], uint16_t high[4])
{
    std::copy(levels.low.begin(), levels.low.end(), low);
    std::copy(levels.high.begin(), levels.high.end(), high);
}

// The graph's way in: both arrays must hold four values. The range is kept, shown and sent as a
// manual one, like a level typed into an edit.
void CCameraHistogramDlg::SetRange(const uint16_t low[4], const uint16_t high[4])
{
    std::copy(low, low + 4, levels.low.begin());
    std::copy(high, high + 4, levels.high.begin());
    ShowLevelRange(levels);
    ApplyLevelRange(levels, false);
}

void CCameraHistogramDlg::OnLevelModeSelected()
{
    if (!levelCapable())
        return;
    switch (m_levelModeList->currentIndex()) {
    case 0:
        EnableLevelControls(false);
        // The member levels is not touched, so choosing row 1 later sends the former manual levels
        // again.
        ApplyLevelRange(LevelRange{}, true);
        break;
    case 1:
        EnableLevelControls(true);
        ApplyLevelRange(levels, false);
        break;
    case 3:
        EnableLevelControls(false);
        // Only the mode is given; the null arrays mean that no levels go with it.
        if (hardwareLevelRange())
            camera()->put_LevelRangeV2(LevelRangeMode::Continuous, nullptr, nullptr);
        break;
    default:
        break;
    }
}

void CCameraHistogramDlg::OnLevelModeCloseUp()
{
    if (!levelCapable() || m_levelModeList->currentIndex() != 2)
        return;
    if (hardwareLevelRange()) {
        camera()->put_LevelRangeV2(LevelRangeMode::Once, nullptr, nullptr);
        // The result comes later. Until OnLevelRangeDone reports it, the edits stay locked and
        // this flag remembers to unlock them.
        autoOncePending = true;
        EnableLevelControls(false);
        return;
    }
    // Without the hardware range nothing is left pending: the new levels are read back at once and
    // the edits are enabled again.
    camera()->LevelRangeAuto();
    LevelRange read = levels;
    if (ReadLevelRange(read)) {
        levels = read;
        ShowLevelRange(levels);
    }
    m_graph->update();
    EnableLevelControls(true);
}

// Shows the levels the camera has arrived at and redraws only if they differ. The edits are
// unlocked only for a one-shot started here, so a notice during continuous mode leaves them
// locked.
void CCameraHistogramDlg::OnLevelRangeDone()
{
    LevelRange read = levels;
    if (ReadLevelRange(read) && !(read == levels)) {
        levels = read;
        ShowLevelRange(levels);
        m_graph->update();
    }
    if (autoOncePending) {
        autoOncePending = false;
        EnableLevelControls(true);
    }
}

void CCameraHistogramDlg::OnCameraStateChanged(bool, uint32_t bits)
{
    // The first argument is ignored, so delivery is set up again both when one of these states
    // begins and when it ends.
    if (levelCapable() && (bits & (CameraStateFlags::Recording | CameraStateFlags::VideoResized)))
        StartHistogramDelivery();
}
