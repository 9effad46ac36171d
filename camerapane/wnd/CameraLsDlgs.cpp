// Anti-flicker panels: each path numbers 50 Hz, 60 Hz and DC its own way.
#include "camerapane/wnd/CameraLsDlgs.h"

#include "camerapane/CameraControl.h"
#include "camerapane/CameraPaneLayout.h"
#include "camerapane/NetworkCameraRecord.h"
#include "camerapane/wnd/CameraExposureDlg.h"
#include "camerapane/wnd/CameraPane.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/win/WindowMessages.h"

#include <QLabel>
#include <QRadioButton>

#include <algorithm>

namespace {

// Shows which mains frequency the camera is set for and writes the user's pick back. A shared base
// owns the three radio buttons: a click becomes OnChoice, where each panel turns the choice into
// the path's own number with MainsValueOf, and Refresh goes the other way through MainsChoiceOf
// and Check. Reading and writing must agree on the path, or the same number would mean another
// frequency. After some writes a message is posted to the panel that shows exposure, which
// ExposureTarget finds.
enum : uint32_t {
    IdDescription = 1104,
    IdDc = 1121,
    Id50 = 1124,
    Id60 = 1127,
};

constexpr intptr_t ReReadExposure = 1;
constexpr intptr_t AutoExposureOn = 2;
constexpr uint32_t NetParamMains = 14;
constexpr int32_t FbsMains = 6;
constexpr int32_t HisMains = 27;

const char* const Description =
    "The anti-flicker function can remove side-effects that caused by the power-frequency of "
    "illumination used during imaging, including the flicker-bar exhibited by rolling shutter "
    "sensor, and blinking issue for global shutter sensor. Exposure time will be limited only "
    "to multiples of 10ms for 50HZ, and multiples of (1000/120) ms for 60HZ.";

} // namespace

// The same number changes meaning with the path: 1 is 50 Hz for Sdk but 60 Hz for Fbs, and 0 is 60
// Hz for Sdk, 50 Hz for Fbs and DC for Device.
MainsChoice MainsChoiceOf(MainsPath path, int32_t value)
{
    switch (path) {
    case MainsPath::Sdk:
    case MainsPath::Network:
        // A number outside 0..2, say 7, gives None, and Check then leaves all three buttons off.
        return value == 1 ? MainsChoice::Ac50 : value == 0 ? MainsChoice::Ac60
                                            : value == 2   ? MainsChoice::Dc
                                                           : MainsChoice::None;
    case MainsPath::Fbs:
        // Fbs and His take whatever is not 0 or 1 as DC, so these two paths do not yield None.
        return value == 0 ? MainsChoice::Ac50 : value == 1 ? MainsChoice::Ac60 : MainsChoice::Dc;
    case MainsPath::His:
        return value == 1 ? MainsChoice::Ac50 : value == 0 ? MainsChoice::Ac60 : MainsChoice::Dc;
    case MainsPath::Device:
        return value == 1 ? MainsChoice::Ac50 : value == 2 ? MainsChoice::Ac60
                                            : value == 0   ? MainsChoice::Dc
                                                           : MainsChoice::None;
    }
    return MainsChoice::None;
}

// The inverse of MainsChoiceOf for the three real choices. The tables have three entries, so the
// choice must be one that has a button.
int32_t MainsValueOf(MainsPath path, MainsChoice choice)
{
    // The enum's order is the index into the tables below; reordering MainsChoice means reordering
    // them too.
    const int c = int(choice); // 50 Hz, 60 Hz, DC
    switch (path) {
    case MainsPath::Sdk:
    case MainsPath::Network:
    case MainsPath::His:
        // For 60 Hz the index is 1 and the value 0, which MainsChoiceOf reads back as 60 Hz on
        // these three paths.
        return std::array<int32_t, 3>{1, 0, 2}[size_t(c)];
    case MainsPath::Fbs:
        return std::array<int32_t, 3>{0, 1, 2}[size_t(c)];
    case MainsPath::Device:
        // Here 60 Hz (index 1) becomes 2 and DC (index 2) becomes 0.
        return std::array<int32_t, 3>{1, 2, 0}[size_t(c)];
    }
    return 0;
}

CCameraMainsDlg::CCameraMainsDlg(const CameraStateRefs& state, int height, QWidget* parent)
    : CCameraBaseDlg(state, parent)
{
    SetTemplateSize(182, height);
    // The buttons are stored in MainsChoice order, since the loops here cast the array index
    // straight to a choice.
    m_buttons[0] = AddControl(new QRadioButton(QStringLiteral("AC (50 Hz)")), Id50, 7, 8, 80, 12);
    m_buttons[1] = AddControl(new QRadioButton(QStringLiteral("AC (60 Hz)")), Id60, 7, 22, 80, 12);
    m_buttons[2] = AddControl(new QRadioButton(QStringLiteral("DC")), IdDc, 7, 36, 80, 12);
    // The clicked signal comes from the user only; setChecked in Check does not raise it, so
    // showing a value never writes it to the camera.
    for (size_t i = 0; i < m_buttons.size(); ++i)
        connect(m_buttons[i], &QRadioButton::clicked, this,
                [this, i] { OnChoice(MainsChoice(i)); });
}

MainsChoice CCameraMainsDlg::checked() const
{
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i]->isChecked())
            return MainsChoice(i);
    return MainsChoice::None;
}

void CCameraMainsDlg::Check(MainsChoice choice)
{
    // Radio buttons of one parent keep one checked; none is left checked for an unknown value.
    for (QRadioButton* b : m_buttons)
        b->setAutoExclusive(false);
    // None has the value 3 and matches no index, so it clears every button. That works only while
    // auto-exclusion is off, as an exclusive group refuses to uncheck its last button.
    for (size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setChecked(MainsChoice(i) == choice);
    // Exclusion comes back so that the user's next click unchecks the other two.
    for (QRadioButton* b : m_buttons)
        b->setAutoExclusive(true);
}

void CCameraMainsDlg::EnableButtons(bool on)
{
    for (QRadioButton* b : m_buttons)
        EnableWindowThemed(b, on);
}

// ---- SDK cameras ----

CCameraLsDlg::CCameraLsDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraMainsDlg(state, 120, parent)
{
    auto* text = AddControl(new QLabel, IdDescription, 7, 52, 168, 64);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // The text wraps inside the pane's width, whatever that is.
    AddAnchors({{IdDescription, AnchorCode::Stretch}});
}

void CCameraLsDlg::Init(const QString& dialogName)
{
    // The localisation may replace it.
    ControlAs<QLabel>(IdDescription)->setText(QString::fromLatin1(Description));
    CCameraBaseDlg::Init(dialogName);
    // Fitted after the base Init because a replaced text can need a different number of lines.
    FitDescription();
}

void CCameraLsDlg::Relayout()
{
    // The base lays out first: the fit depends on the width the note has been given.
    CCameraBaseDlg::Relayout();
    FitDescription();
}

void CCameraLsDlg::FitDescription()
{
    auto* text = ControlAs<QLabel>(IdDescription);
    if (!text)
        return;
    // A narrow pane (the default width) wraps the note onto more lines than the template's
    // height holds: the note and the panel take the height the lines need.
    const int needed = std::max(text->heightForWidth(text->width()), DialogUnitsY(64));
    // Resized only on a difference, and only in height; the width belongs to the layout.
    if (needed != text->height())
        text->resize(text->width(), needed);
    // bottom() is the last row inside the note, so + 1 gives the first row below it, followed by a
    // margin of 4 units. With the template's note that is 52 + 64 + 4 = 120 units, the panel's
    // starting height, which is also the least it can have.
    const int height = std::max(DialogUnitsY(120), text->geometry().bottom() + 1 + DialogUnitsY(4));
    // Equal minimum and maximum fix the panel at this height.
    setMinimumHeight(height);
    setMaximumHeight(height);
}

void CCameraLsDlg::Refresh()
{
    int32_t v = 2;
    // The tests run left to right, so get_HZ is called only on an SDK camera that is present. When
    // one fails the buttons are disabled but keep their last check.
    if (kind() == CameraKind::Sdk && camera() && camera()->get_HZ(&v) == CameraResult::Ok) {
        Check(MainsChoiceOf(MainsPath::Sdk, v));
        EnableButtons(true);
    } else {
        EnableButtons(false);
    }
}

void CCameraLsDlg::OnChoice(MainsChoice choice)
{
    if (kind() != CameraKind::Sdk || !camera())
        return;
    camera()->put_HZ(MainsValueOf(MainsPath::Sdk, choice));
    // Exposure is limited by the mains setting, so its panel is asked to read it again; with no
    // target the message is skipped.
    if (const WindowHandle target = ExposureTarget())
        PostMessage(target, MsgExposureChanged, 0, ReReadExposure);
}

// In the two trigger layouts the pane's trigger panel is the target. In other layouts, or when the
// pane has no such panel, exposurePanel is used.
WindowHandle CCameraLsDlg::ExposureTarget() const
{
    if (ownerPane) {
        const int32_t layout = ownerPane->layoutKind();
        const char* trigger = layout == CameraPaneLayout::Trigger1   ? TriggerPanel1
                              : layout == CameraPaneLayout::Trigger2 ? TriggerPanel2
                                                                     : nullptr;
        if (trigger)
            if (CCameraBaseDlg* panel = ownerPane->Panel(QString::fromLatin1(trigger)))
                return panel->handle();
    }
    return exposurePanel;
}

// ---- network cameras and video devices ----

CCameraLsUvcDlg::CCameraLsUvcDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraMainsDlg(state, 54, parent)
{
}

bool CCameraLsUvcDlg::networkEnabled() const
{
    return NetworkParamEnabled(*state().networkInfo, NetParamMains);
}

// Tries the vendor routes first, Fbs before His10, then the device's standard control. OnChoice
// must keep this order, so that a value is read from the place it was written to.
std::optional<MainsChoice> CCameraLsUvcDlg::ReadDevice() const
{
    const uint64_t handle = *state().captureHandle;
    const uint32_t vendor = vendorFlags();
    if (vendor & DirectShowVendorFlags::Fbs) {
        // Starting at 2 means DC is shown if the call leaves v alone.
        int32_t v = 2;
        tesvik_get_fbs(handle, FbsMains, &v);
        return MainsChoiceOf(MainsPath::Fbs, v);
    }
    if (vendor & DirectShowVendorFlags::His10) {
        int32_t v = 2;
        tesvik_get_his(handle, HisMains, &v);
        return MainsChoiceOf(MainsPath::His, v);
    }
    if (!camera())
        return std::nullopt;
    int32_t minimum = 0, maximum = 0, step = 0, def = 0, flags = 0, value = 0;
    // Only the success of the range query counts here, its numbers are not used. Both calls must
    // succeed for the device to have a present choice.
    if (!Succeeded(camera()->getRange_PowerlineFrequency(&minimum, &maximum, &step, &def, &flags)) ||
        !Succeeded(camera()->get_PowerlineFrequency(&value, &flags)))
        return std::nullopt;
    return MainsChoiceOf(MainsPath::Device, value);
}

void CCameraLsUvcDlg::Refresh()
{
    if (kind() == CameraKind::Network && camera()) {
        int32_t v = 0;
        // get_Para reports success with 0. A disabled parameter is not asked for at all.
        if (!networkEnabled() || camera()->get_Para(NetParamMains, &v) != 0) {
            EnableButtons(false);
            return;
        }
        Check(MainsChoiceOf(MainsPath::Network, v));
        EnableButtons(true);
        return;
    }
    if (kind() == CameraKind::DirectShow) {
        if (const std::optional<MainsChoice> c = ReadDevice()) {
            Check(*c);
            EnableButtons(true);
        } else {
            EnableButtons(false);
        }
        return;
    }
    EnableButtons(false);
}

void CCameraLsUvcDlg::OnCameraStateChanged(bool, uint32_t bits)
{
    if (kind() != CameraKind::DirectShow ||
        !(bits & (CameraStateFlags::VideoResized | CameraStateFlags::PropertyDialogClosed)))
        return;
    // An unreadable device leaves the checked button as it was; enabling is left to Refresh.
    if (const std::optional<MainsChoice> c = ReadDevice())
        Check(*c);
}

void CCameraLsUvcDlg::OnChoice(MainsChoice choice)
{
    if (kind() == CameraKind::Network && camera()) {
        if (!networkEnabled())
            return;
        camera()->put_Para(NetParamMains, MainsValueOf(MainsPath::Network, choice));
        const WindowHandle target = ExposureTarget();
        // Only 50 or 60 Hz asks for automatic exposure, and only if the camera's flag word calls
        // for it; choosing DC posts nothing.
        if (choice != MainsChoice::Dc && target &&
            (NetworkFlagWord(*state().networkInfo) & NetworkFlag::AutoExposureOnMains))
            PostMessage(target, MsgExposureChanged, 0, AutoExposureOn);
        return;
    }
    if (kind() != CameraKind::DirectShow)
        return;
    const uint64_t handle = *state().captureHandle;
    const uint32_t vendor = vendorFlags();
    if (vendor & DirectShowVendorFlags::Fbs)
        tesvik_put_fbs(handle, FbsMains, MainsValueOf(MainsPath::Fbs, choice));
    else if (vendor & DirectShowVendorFlags::His10)
        tesvik_put_his(handle, HisMains, MainsValueOf(MainsPath::His, choice));
    else if (camera())
        camera()->put_PowerlineFrequency(MainsValueOf(MainsPath::Device, choice),
                                         VideoDeviceFlags::Manual);
    // Tested apart from the chain above: His10 picks the route of the write, His11 decides whether
    // exposure is read again.
    if (vendor & DirectShowVendorFlags::His11)
        if (const WindowHandle target = ExposureTarget())
            PostMessage(target, MsgExposureChanged, 0, ReReadExposure);
}

WindowHandle CCameraLsUvcDlg::ExposureTarget() const
{
    if (ownerPane) {
        const QString name = kind() == CameraKind::Network ? QStringLiteral("CCameraExposureDlg")
                                                           : QStringLiteral("CCameraExposureUvcDlg");
        if (CCameraBaseDlg* panel = ownerPane->Panel(name))
            return panel->handle();
    }
    return exposurePanel;
}
