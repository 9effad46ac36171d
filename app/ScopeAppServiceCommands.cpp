// Help ▸ About and the hidden service dialogs, which act only while Space is held.
#include "app/AboutDlg.h"
#include "app/EngineeringDlgs.h"
#include "app/FrameMenus.h"
#include "app/MainFrame.h"
#include "app/MessageIds.h"
#include "app/RvUpdate.h"
#include "app/ScopeApp.h"
#include "app/SpaceKeyState.h"
#include "app/StackingDlg.h"
#include "camerapane/CameraControl.h"
#include "camerapane/CameraState.h"
#include "camerapane/wnd/CameraPane.h"
#include "platform/i18n/I18n.h"
#include "platform/pixolan/ZivaEdf.h"
#include "platform/win/MessageBoxFlags.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/WindowMessages.h"
#include "view/ViewServices.h"

// Carries out four menu commands, each by running a dialog, and tells the caller whether the id
// was one of them. The factory-mode and vendor-request commands do their work only while Space is
// held; the other two do not test it. Camera library functions are passed to the dialogs as small
// callbacks, filled in only for the functions that are present.
bool CScopeApp::OnServiceCommand(uint32_t id)
{
    CMainFrame* frame = m_frame.data();
    switch (id) {
    case Cmd::AppAbout: {
        const AboutInputs in = MakeAboutInputs(m_oem, m_identity.product, m_identity.company,
                                               m_identity.version, i18n_current().key);
        // The update callbacks are run by the dialog, so the version is looked up when it asks and
        // not when the command starts.
        CAboutDlg(
            MakeAboutTexts(in), [] { return !rvupdate_get_info().version.isEmpty(); },
            [] { rvupdate_execute(); }, frame)
            .exec();
        return true;
    }
    case Cmd::FactoryMode: {
        // True is returned even without Space: the command counts as handled and simply shows
        // nothing.
        if (!m_spaceKey || !m_spaceKey->held())
            return true;
        SecretDlgHooks hooks;
        // A function missing from the SDK leaves its hook empty instead of wrapping a null pointer
        // that would crash when called.
        if (m_sdk.getPrivateFlag)
            hooks.getSdkPrivateFlag = [fn = m_sdk.getPrivateFlag] { return int32_t(fn()); };
        if (m_sdk.putPrivateFlag)
            hooks.putSdkPrivateFlag = [fn = m_sdk.putPrivateFlag](int32_t v, int32_t m) {
                fn(v, m);
            };
        if (m_varnest.PriFlag)
            hooks.putNetworkPrivateFlag = [fn = m_varnest.PriFlag](uint32_t v, uint32_t m) {
                fn(v, m);
            };
        // Noted before the dialog runs, as the dialog can change the mode and the comparison below
        // needs the old one.
        const bool before = FactoryModeEnabled();
        CSecretDlg dlg(std::move(hooks), frame);
        // The order of the tests matters: the device list is refreshed only after an accepted
        // change of mode, and the frame is told only when that refresh returns true.
        if (dlg.exec() == QDialog::Accepted && FactoryModeEnabled() != before && frame &&
            RefreshDeviceList())
            PostMessage(frame->handle(), Msg::CameraListChanged, 0, 1);
        return true;
    }
    case Cmd::VendorRequest: {
        if (!m_spaceKey || !m_spaceKey->held())
            return true;
        // Only the live window's SDK camera takes vendor requests.
        auto liveCamera = []() -> std::shared_ptr<CameraControl> {
            // Looked up afresh at each call, and given to the dialog as a function, so a camera
            // closed or replaced meanwhile is not kept in use.
            CCameraPane* pane = CCameraPane::Instance();
            if (!pane || pane->state().kind != CameraKind::Sdk)
                return nullptr;
            return pane->camera();
        };
        // With no such camera the dialog is not opened at all.
        if (!liveCamera())
            return true;
        auto confirm = [frame] {
            // The request may overwrite the camera's stored data: Return does not send it.
            return ViewMessageBox(i18n_string(QStringLiteral("ids_venreqwrite")),
                                  MsgBox::YesNo | MsgBox::IconQuestion | MsgBox::DefButton2,
                                  frame) == MsgBox::IdYes;
        };
        CVenReqDlg(liveCamera, confirm, frame).exec();
        return true;
    }
    case Cmd::ImageStacking: {
        StackingStream stream;
        const VarnestApi& v = m_varnest;
        if (v.Open)
            stream.open = [fn = v.Open](const char* path) { return fn(path); };
        if (v.get_Duration)
            stream.getDuration = [fn = v.get_Duration](void* h, int* d) { return fn(h, d); };
        // The library's call takes one argument more than the stacking hook; it is always passed
        // as 0 here.
        if (v.StartPushMode)
            stream.startPush = [fn = v.StartPushMode](void* h, StackingStream::FrameCallback cb,
                                                      void* context) {
                return fn(h, cb, 0, context);
            };
        if (v.Step)
            stream.step = [fn = v.Step](void* h) { return fn(h); };
        if (v.get_Pos)
            stream.getPosition = [fn = v.get_Pos](void* h, int* p) { return fn(h, p); };
        if (v.Stop)
            stream.stop = [fn = v.Stop](void* h) { fn(h); };
        stream.match = &ziva_matcher;
        // The finished image is moved into a new document of the main frame; without a frame it is
        // dropped.
        RunImageStacking(frame, stream, [frame](PackedDibPtr image) {
            if (frame)
                frame->OpenImageDocument(std::move(image), nullptr, QString(), true, 0);
        });
        return true;
    }
    default:
        return false;
    }
}
