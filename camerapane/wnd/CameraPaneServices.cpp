// Defaults of the panels' services: the one camera pane, its profile and the main frame.
#include "camerapane/wnd/CameraPaneServices.h"
#include "video/SequencerPlan.h"

#include "camerapane/CameraControl.h"
#include "camerapane/wnd/CameraPane.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/WindowMessages.h"
#include "ui/widgets/DialogMessages.h"
#include "ui/widgets/ModalChoosers.h"

#include <QFileDialog>

namespace {

// Builds the default services and hands out the single table that holds them. PaneServices() fills
// the table on its first call and returns the same object afterwards, so a replaced entry stays in
// force. Defaults that need the pane look it up at each call instead of keeping a pointer, and
// without one they do nothing or return a fallback. Some entries, such as sendCommand and
// liveSizes, get no default and stay empty, so callers must test them before calling.
RegistryProfile* Profile()
{
    CCameraPane* pane = CCameraPane::Instance();
    return pane ? pane->config().profile : nullptr;
}

// The mask keeps only the icon bits, so button flags do not disturb the choice: 0x34 gives 0x30,
// an exclamation mark. Other values, including no icon at all, show the information icon.
MsgIcon IconOf(uint32_t flags)
{
    switch (flags & 0xF0) {
    case 0x10:
        return MsgIcon::Stop;
    case 0x20:
        return MsgIcon::Question;
    case 0x30:
        return MsgIcon::Exclamation;
    default:
        return MsgIcon::Information;
    }
}

CameraPaneServices MakeDefaults()
{
    CameraPaneServices s;
    s.profile = [] { return Profile(); };
    s.profileInt = [](const QString& section, const QString& key, int32_t def) {
        // Goes through the service table and not straight to Profile(), so replacing the profile
        // entry also redirects the integer reads and writes. Calling PaneServices() is allowed
        // here only because the lambda runs later; a direct call in MakeDefaults would re-enter
        // the static's initialisation.
        const RegistryProfile* p = PaneServices().profile();
        return p ? p->getInt(section, key, def) : def;
    };
    s.writeProfileInt = [](const QString& section, const QString& key, int32_t value) {
        if (const RegistryProfile* p = PaneServices().profile())
            p->writeInt(section, key, value);
    };
    s.postToMainFrame = [](uint32_t message, uintptr_t wParam, intptr_t lParam) {
        // Posting returns before the main frame has handled the message.
        if (CCameraPane* pane = CCameraPane::Instance())
            PostMessage(pane->config().mainFrame, message, wParam, lParam);
    };
    s.messageBox = [](const QString& text, uint32_t flags, QWidget* owner) {
        // A box with a choice answers with the button pressed: Cancel, Esc and the close button
        // give Cancel (or No), never OK.
        if ((flags & MsgBox::ButtonsMask) != MsgBox::Ok)
            return RunFlaggedMessageBox(owner, text, flags);
        return ShowDialogMessage(owner, IconOf(flags), text) ? MsgBox::IdOk : MsgBox::IdCancel;
    };
    s.saveFileName = [](QWidget* owner, const QString& filter, const QString& defaultSuffix) {
        QFileDialog dialog(owner);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(QtFileFilter(filter));
        // Qt appends the suffix when the typed name has none: with "ini", "setup" becomes
        // "setup.ini".
        dialog.setDefaultSuffix(defaultSuffix);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().constFirst()
                   : QString();
    };
    s.openFileName = [](QWidget* owner, const QString& filter, const QString& defaultSuffix) {
        QFileDialog dialog(owner);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(QtFileFilter(filter));
        dialog.setDefaultSuffix(defaultSuffix);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().constFirst()
                   : QString();
    };
    s.triggerRunState = [] {
        CCameraPane* pane = CCameraPane::Instance();
        // The result 0 covers a missing pane and an unset triggerMode callback alike.
        return pane && pane->config().triggerMode ? pane->config().triggerMode() : 0;
    };
    s.triggerSubMode = [] { return int32_t(0); };
    s.sequencerMode = [] { return int32_t(0); };
    s.sequencerSteps = [] { return std::vector<SequencerStep>(); };
    s.sequencerSupported = [] { return false; };
    s.startTriggerSequence = [](uint32_t) {};
    s.openTriggerSheet = [] { return false; };
    s.exposureProgress = [](uint32_t, int32_t) {};
    s.setLiveRotation = [](int32_t angle, bool force) {
        CCameraPane* pane = CCameraPane::Instance();
        CameraControl* camera = pane ? pane->state().cameraInterface : nullptr;
        if (!camera)
            return;
        // No valid angle is -1, so if the read leaves it untouched the angle is still written.
        int32_t current = -1;
        camera->get_Option(CameraOption::Rotate, &current);
        if (force || current != angle)
            camera->put_Option(CameraOption::Rotate, angle);
    };
    s.setLiveBinning = [](int32_t value, bool force) {
        CCameraPane* pane = CCameraPane::Instance();
        CameraControl* camera = pane ? pane->state().cameraInterface : nullptr;
        if (!camera)
            return;
        int32_t current = -1;
        camera->get_Option(CameraOption::Binning, &current);
        // The whole value is compared, not just the factor: going from 2 to 0x82 keeps the factor
        // 2 but turns averaging on, so it is written.
        if (force || current != value)
            camera->put_Option(CameraOption::Binning, value);
    };
    // Without the program around the pane there is no live window to take an ROI.
    s.setLiveRoi = [](bool) { return false; };
    s.applyLiveRoi = [](int32_t, int32_t, int32_t, int32_t) { return false; };
    s.liveRoiBox = [](CameraPaneServices::LiveRoiBox&) { return false; };
    s.setLiveRoiBox = [](double, double, double, double) {};
    s.parametersReloaded = [](bool factory) {
        // Does nothing when no pane exists, as there are then no panels to reload.
        if (CCameraPane* pane = CCameraPane::Instance())
            pane->OnParametersReloaded(factory ? 1 : 0);
    };
    return s;
}

} // namespace

CameraPaneServices& PaneServices()
{
    // A function-local static is built on first use, so callers do not depend on the
    // initialisation order of globals in other files.
    static CameraPaneServices services = MakeDefaults();
    return services;
}
