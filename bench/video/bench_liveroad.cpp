// Frames per second of the live window's road with an emulated 20 MP camera (model C,
// 5440 x 3648): the capture thread's pulls from the SDK, the hand-over to the UI thread and
// the paint at the fit zoom, beside the SDK's own pull rate measured in the same run. The
// display keeps up when it shows (nearly) every pulled frame with no queue growing.
#include "platform/i18n/NumberText.h"
#include "platform/tesvik/Tesvik.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/win/WindowMessages.h"
#include "video/LiveMessages.h"
#include "video/StreamRecord.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

void Fail(const char* what)
{
    std::fprintf(stderr, "output check failed: %s\n", what);
    std::exit(1);
}

void Post(uint64_t window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    PostMessage(WindowHandle{window}, message, uintptr_t(wParam), intptr_t(lParam));
}

void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// One live window on the emulated camera for the whole measurement; each iteration runs the
// event loop for two seconds and counts what was pulled, handed over and painted meanwhile.
void BM_LiveRoad(benchmark::State& state)
{
    CaptureDevice* list = tesvik_enum_device();
    if (!list || !list[0].id)
        Fail("no emulated camera");
    const StreamRecord record{QString::fromStdU16String(list[0].id),
                              QString::fromStdU16String(list[0].displayName), list[0].kind,
                              list[0].subKind, int64_t(intptr_t(list[0].model))};
    tesvik_free_dsvi(list);

    CScopeFrame frame(ViewLive);
    frame.resize(1280, 860);
    frame.show();
    PostMessage(frame.handle(), LiveMsg::DeviceSelected, 0, MakeMessageBlock<StreamRecord>(record));
    QElapsedTimer warm;
    warm.start();
    while (frame.view()->framesPainted() < 3) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (warm.elapsed() > 20000)
            Fail("no frames");
    }
    // A short fixed exposure, so the camera runs at its full frame rate (the camera pane is
    // where a user would set it).
    using PutI32 = int32_t (*)(void*, int32_t);
    using PutU32 = int32_t (*)(void*, uint32_t);
    void* sdk = dlopen(PELMORA_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    auto autoExpo =
        sdk ? reinterpret_cast<PutI32>(dlsym(sdk, "Pelmora_put_AutoExpoEnable")) : nullptr;
    auto expoTime = sdk ? reinterpret_cast<PutU32>(dlsym(sdk, "Pelmora_put_ExpoTime")) : nullptr;
    void* camera = frame.cameraInterface();
    if (!autoExpo || !expoTime || !camera || autoExpo(camera, 0) < 0 || expoTime(camera, 10000) < 0)
        Fail("exposure");
    Pump(1000);
    CScopeView* view = frame.view();
    if (!view->liveFrame() || view->liveFrame()->width != 5440 || view->liveFrame()->height != 3648)
        Fail("frame size");
    if (view->displayedSize().width() > view->viewport()->width())
        Fail("not at the fit zoom");

    double pulled = 0, shown = 0, painted = 0, seconds = 0;
    for (auto _ : state) {
        const TesvikFrameCounts c0 = tesvik_frame_counts(frame.captureHandle());
        const uint64_t s0 = view->framesShown(), p0 = view->framesPainted();
        QElapsedTimer t;
        t.start();
        Pump(2000);
        const double dt = t.nsecsElapsed() / 1e9;
        const TesvikFrameCounts c1 = tesvik_frame_counts(frame.captureHandle());
        pulled += double(c1.delivered - c0.delivered);
        shown += double(view->framesShown() - s0);
        painted += double(view->framesPainted() - p0);
        seconds += dt;
        state.SetIterationTime(dt);
    }
    state.counters["sdk_pull_fps"] = pulled / seconds;
    state.counters["shown_fps"] = shown / seconds;
    state.counters["painted_fps"] = painted / seconds;
    state.counters["painted_vs_sdk"] = pulled > 0 ? painted / pulled : 0;
    frame.close();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qputenv("PELMORA_SYSTEM_SETTINGS", "/nonexistent/pelmora-bench.key");
    qputenv("PELMORA_EMULATE", "C");
    QApplication app(argc, argv);
    KeepCNumericLocale();
    void* sdk = dlopen(PELMORA_LIBRARY_PATH, RTLD_NOW);
    if (!sdk)
        Fail("SDK");
    const std::u16string path = QString::fromUtf8(PELMORA_LIBRARY_PATH).toStdU16String();
    TesvikInitParams params{};
    params.sdkLibrary = path.c_str();
    params.msgCameraEvent = LiveMsg::CameraEvent;
    params.msgVideoSize = LiveMsg::VideoSize;
    params.msgCaptureState = LiveMsg::CaptureState;
    params.msgRedraw = LiveMsg::FrameArrived;
    params.msgCaptureRequest = LiveMsg::StillDone;
    tesvik_put_poster(&Post);
    tesvik_init(&params);

    benchmark::RegisterBenchmark("C_5440x3648/LiveRoad", BM_LiveRoad)
        ->Iterations(3)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tesvik_fini();
    return 0;
}
