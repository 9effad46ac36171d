// A camera state with a fake camera, and the panels' services caught for checking.
#pragma once

#include "../../app/QtAppEnvironment.h"
#include "camerapane/CameraState.h"
#include "camerapane/wnd/CameraBaseDlg.h"
#include "camerapane/wnd/CameraPaneServices.h"
#include "tests/camerapane/FakeCameraControl.h"

#include <QApplication>
#include <QElapsedTimer>

#include <map>

// Points one camera state at a fake SDK camera and replaces entries in the shared pane services
// with lambdas that log to, or answer from, this object. A panel built from refs() works on that
// state; what it sends to the main frame or shows in a box ends up in string lists for the test to
// compare. The services are process-wide and the lambdas capture this, so the set saved before the
// replacement goes back when the fixture ends.
class PanelTest : public ::testing::Test {
protected:
    PanelTest()
    {
        camera.temperature = 5000;
        camera.tint = 900;
        camera.wbGain = {10, -20, 30};
        state.kind = CameraKind::Sdk;
        state.captureHandle = 1;
        state.cameraInterface = &camera;
        state.colorMode = 1;
        state.modelInfo.name = u"Zeplo-A";
        state.modelInfo.previewCount = 2;
        state.modelInfo.resolutions[0] = {1280, 960};
        state.modelInfo.resolutions[1] = {640, 480};
        saved = PaneServices();
        CameraPaneServices& s = PaneServices();
        s.profile = [] { return static_cast<RegistryProfile*>(nullptr); };
        // A missing key yields the caller's default and is not added to the map, so a test can
        // tell what was really written.
        s.profileInt = [this](const QString& sec, const QString& key, int32_t def) {
            auto it = profile.find(sec + "\\" + key);
            return it == profile.end() ? def : it->second;
        };
        s.writeProfileInt = [this](const QString& sec, const QString& key, int32_t v) {
            profile[sec + "\\" + key] = v;
        };
        // The third argument is dropped: message 1152 with first parameter 1 is logged as "1152
        // 1".
        s.postToMainFrame = [this](uint32_t m, uintptr_t w, intptr_t) {
            mainFrame << QString("%1 %2").arg(m).arg(w);
        };
        s.sendCommand = [this](uint32_t c) { mainFrame << QString("command %1").arg(c); };
        s.messageBox = [this](const QString& text, uint32_t, QWidget*) {
            boxes << text;
            return 1;
        };
        s.triggerRunState = [] { return int32_t(0); };
        s.triggerSubMode = [this] { return subMode; };
        s.setLiveRotation = [this](int32_t angle, bool force) {
            mainFrame << QString("rotation %1 %2").arg(angle).arg(force);
        };
        s.parametersReloaded = [this](bool factory) {
            mainFrame << QString("reloaded %1").arg(factory);
        };
    }
    // The destructor body runs before the members go, so saved is still intact here.
    ~PanelTest() override { PaneServices() = saved; }

    CameraStateRefs refs() { return CameraStateRefs::Of(state); }

    // The pane builds its panels before any camera is attached, then refreshes them.
    void OpenPanel(CCameraBaseDlg& panel, const QString& dialog)
    {
        const int32_t kind = state.kind;
        state.kind = CameraKind::None;
        panel.Init(dialog);
        state.kind = kind;
        panel.Refresh();
    }

    // Runs posted messages until the condition holds or a second has passed.
    template <class Pred> bool WaitFor(Pred pred)
    {
        QElapsedTimer t;
        t.start();
        while (!pred() && t.elapsed() < 1000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        // Asked once more after the loop, so the predicate must bear repeated calls.
        return pred();
    }

    FakeCameraControl camera;
    CameraState state;
    std::map<QString, int32_t> profile;
    QStringList mainFrame;
    QStringList boxes;
    int32_t subMode = 0;
    CameraPaneServices saved;
};
