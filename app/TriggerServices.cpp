// CScopeApp: what the trigger panel asks of the live window, the trigger sheet it opens with
// the program's naming of triggered saves, and the value dialogs of the sequencer page.
#include "app/AutoFileName.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "app/TesvikCallbacks.h"
#include "camerapane/wnd/CameraPane.h"
#include "camerapane/wnd/CameraPaneServices.h"
#include "camerapane/wnd/CameraTriggerDlg.h"
#include "camerapane/wnd/ExposureValueDialogs.h"
#include "imagesave/CaptureSaveFormats.h"
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "ui/widgets/DialogMessages.h"
#include "ui/widgets/SmallDialogs.h"
#include "video/LiveServices.h"
#include "video/LiveVideoGeometry.h"
#include "view/wnd/DelayDlg.h"
#include "view/wnd/SaveViews.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/TriggerSheet.h"

#include <QDateTime>

#include <algorithm>

namespace {

// The trigger panel of the pane's active layout, or null.
CCameraTriggerDlg* ActiveTriggerPanel()
{
    CCameraPane* pane = CCameraPane::Instance();
    if (!pane)
        return nullptr;
    // Visibility tells which of the two panels is in use. isVisible is also false while a parent
    // is hidden, so a hidden pane yields null and the callers below then do nothing.
    for (const char* name : {TriggerPanel1, TriggerPanel2})
        if (auto* panel = pane->PanelAs<CCameraTriggerDlg>(QString::fromLatin1(name));
            panel && panel->isVisible())
            return panel;
    return nullptr;
}

} // namespace

// Takes a snapshot of the naming settings for the trigger sheet and the batch save. The plain
// fields are copies that do not follow later changes, while storeNaming writes a choice back into
// this object, so the next call of CaptureNaming returns it.
CaptureNamingSetup CScopeApp::CaptureNaming()
{
    CaptureNamingSetup n;
    n.astro = m_settings.astro;
    n.formats = FillSaveFormatList(m_settings.astro, m_naming.keepBmp);
    n.naming.prefix = m_naming.prefix;
    n.naming.extension = m_naming.extension;
    n.naming.nameFormat = m_naming.nameStyle;
    // Astro mode keeps its subfolder choice in a setting of its own; storeNaming below has to make
    // the same split, or a choice would not be read back.
    n.naming.subfolder =
        m_settings.astro ? int32_t(m_settings.autoastroSubdir) : m_naming.dateSubfolder;
    // With no captureFolder callback set, both folder fields are left empty.
    n.naming.folder = m_naming.captureFolder ? m_naming.captureFolder() : QString();
    n.captureFolder = n.naming.folder;
    n.target = currentTarget();
    // Styles from 6 up use the number, padded to four digits: 7 gives "0007" and 12345 stays
    // "12345". Lower styles ignore the number and take the time at the moment of the call, not the
    // time the setup was made.
    n.stem = [](int32_t style, uint32_t number) {
        return style >= 6 ? QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'))
                          : FormatTimestampName(style, QDateTime::currentDateTime());
    };
    // The choice holds for the running program; the pages and dialogs write the profile.
    n.storeNaming = [this](const TriggerNaming& chosen, bool extensionToo) {
        m_naming.prefix = chosen.prefix;
        m_naming.nameStyle = chosen.nameFormat;
        // Without extensionToo the chosen extension is dropped and the earlier one stays in force.
        if (extensionToo)
            m_naming.extension = chosen.extension;
        if (m_settings.astro) {
            m_settings.autoastroSubdir = uint32_t(chosen.subfolder);
        } else {
            // Both copies are written: CaptureNaming reads dateSubfolder back, and autoSubdir
            // keeps the settings in step with it.
            m_naming.dateSubfolder = chosen.subfolder;
            m_settings.autoSubdir = uint32_t(chosen.subfolder);
        }
    };
    return n;
}

void CScopeApp::InstallTriggerServices()
{
    // The batch save names its files as the program names captures.
    TheSaveViewsDialogs().naming = [this] { return CaptureNaming(); };
    // The callbacks look up the live window or the panel each time they run, so they can be
    // installed before either exists. Without a live window the queries answer 0, an empty list or
    // false, and the actions do nothing.
    CameraPaneServices& s = PaneServices();
    s.sequencerMode = [] {
        const CScopeFrame* live = LiveFrame();
        return live ? live->sequencerMode() : 0;
    };
    s.sequencerSteps = [] {
        const CScopeFrame* live = LiveFrame();
        return live ? live->sequencerList().steps : std::vector<SequencerStep>();
    };
    s.sequencerSupported = [] {
        const CScopeFrame* live = LiveFrame();
        return live && live->cameraFeatures().sequencerSupported;
    };
    s.startTriggerSequence = [](uint32_t target) {
        if (CScopeFrame* live = LiveFrame()) {
            live->StartTriggerSequence(target);
            live->UpdateFrameRateStatus();
        }
    };
    s.exposureProgress = [](uint32_t tenths, int32_t kind) {
        // Zero tenths passes kind 0 whatever the caller gave.
        if (CScopeFrame* live = LiveFrame())
            live->StartExposureProgress(tenths, tenths ? kind : 0);
    };
    s.openTriggerSheet = [this] {
        CScopeFrame* live = LiveFrame();
        CCameraPane* pane = CCameraPane::Instance();
        // The sheet needs both the live window and the pane; false tells the caller that it was
        // not opened.
        if (!live || !pane)
            return false;
        TriggerSheetContext c;
        // A plain pointer: the context does not keep the camera alive.
        c.camera = pane->camera().get();
        c.captureFormat = int32_t(pane->GetCaptureFormatIndex());
        c.astro = m_settings.astro;
        c.profile = m_profile.get();
        c.videoHeight = GetLiveImageHeight(TheLiveGeometry());
        // Taken once, so formats, folder, target and the two callbacks all come from the same
        // snapshot.
        const CaptureNamingSetup naming = CaptureNaming();
        c.formats = naming.formats;
        c.naming = naming.naming;
        c.captureFolder = naming.captureFolder;
        c.target = naming.target;
        c.stem = naming.stem;
        c.storeNaming = naming.storeNaming;
        // The panel is looked up on each call and not captured, since the layout may change while
        // the sheet is in use.
        c.setSequenceProgress = [](uint32_t steps) {
            if (CCameraTriggerDlg* panel = ActiveTriggerPanel())
                panel->SetSequenceProgress(steps);
        };
        c.triggerMixChanged = [] {
            if (CCameraTriggerDlg* panel = ActiveTriggerPanel())
                panel->UpdateTriggerControls();
        };
        void* sdkCamera = live->cameraInterface();
        // The callback is set only if the SDK table has the function, so an empty writeUart or
        // readUart marks a missing one. The lambda copies the function and the camera handle as
        // they are now and does not follow later changes of either.
        if (m_sdk.writeUart)
            c.writeUart = [fn = m_sdk.writeUart, sdkCamera](const uint8_t* data, uint32_t n) {
                return fn(sdkCamera, data, n);
            };
        if (m_sdk.readUart)
            c.readUart = [fn = m_sdk.readUart, sdkCamera](uint8_t* data, uint32_t n) {
                return fn(sdkCamera, data, n);
            };
        QWidget* owner = live;
        // out is written only when the dialog is accepted; after a cancel the caller's value is
        // untouched. The gain and delay callbacks keep the same rule.
        c.askExposure = [owner](uint32_t mn, uint32_t mx, uint32_t current, uint32_t& out) {
            CExposureTimeDlg dlg(mn, mx, current, owner);
            if (dlg.exec() != QDialog::Accepted)
                return false;
            out = dlg.chosen();
            return true;
        };
        c.askGain = [owner](uint16_t mn, uint16_t mx, uint16_t current, uint16_t& out) {
            CGainDlg dlg(mn, mx, current, owner);
            if (dlg.exec() != QDialog::Accepted)
                return false;
            out = dlg.chosen();
            return true;
        };
        c.askDelay = [owner](uint32_t& ms) {
            CDelayDlg dlg(owner);
            if (dlg.exec() != QDialog::Accepted)
                return false;
            ms = dlg.milliseconds();
            return true;
        };
        c.askName = [owner](const QString& current, const std::vector<QString>& taken,
                            QString& out) {
            QString name = current;
            // Asks until the name is free or the user cancels. With current "A" and taken "A" and
            // "B", the input "A " is trimmed and accepted, "b" is accepted, and "B" brings the
            // message and then the dialog again with "B" filled in.
            for (;;) {
                CNameDlg dlg(i18n_string(QStringLiteral("ids_name")), name, true, owner);
                if (dlg.exec() != QDialog::Accepted)
                    return false;
                name = dlg.name().trimmed().left(255);
                // Names are told apart case-sensitively; keeping one's own name is allowed.
                if (name == current || std::find(taken.begin(), taken.end(), name) == taken.end()) {
                    out = name;
                    return true;
                }
                ShowDialogMessage(owner, MsgIcon::Information,
                                  i18n_string(QStringLiteral("ids_errsamename")));
            }
        };
        return live->OpenTriggerSheet(std::move(c));
    };
    // Every triggered frame (after its save) moves the panel's actions on.
    TheTriggeredFrameHook().frameArrived = [] {
        if (CCameraTriggerDlg* panel = ActiveTriggerPanel())
            panel->OnFrameArrived(true);
    };
    TheTriggeredFrameHook().stopRun = [] {
        // The state test matters because OnSequence acts as the button press: it is called only
        // while a Sequence runs, and other runs are left alone.
        if (CCameraTriggerDlg* panel = ActiveTriggerPanel();
            panel && panel->runState() == TriggerRun::Sequence)
            panel->OnSequence(); // a running Sequence's button stops it
    };
}
