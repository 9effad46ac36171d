// Callbacks of the capture library's start-up record.
#include "app/TesvikCallbacks.h"

#include "platform/pixolan/Pixolan.h"
#include "video/LiveServices.h"
#include "video/TriggerState.h"
#include "view/wnd/ScopeFrame.h"

#include <QCoreApplication>
#include <QMetaObject>

void OnTesvikTriggerFrame()
{
    // The library calls from its frame thread; windows and the save queue are the UI
    // thread's, so the work is posted there.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [] {
            CScopeFrame* live = LiveFrame();
            if (!live || live->source().kind != 1)
                return;
            SaveTriggeredFrameOf(live);
            // The panel counts the frame after its save: the last frame of a Sequence ends
            // the run only once it is queued.
            if (const auto& arrived = TheTriggeredFrameHook().frameArrived)
                arrived();
        },
        Qt::QueuedConnection);
}

void SaveTriggeredFrameOf(CScopeFrame* live)
{
    TriggerState& trigger = TheTriggerState();
    if (!TriggeredFramesAreSaved(trigger))
        return; // time-lapse steps come with the time-lapse run
    live->CountTriggeredFrame();
    live->UpdateFrameRateStatus();
    const TriggeredFrameHook& hook = TheTriggeredFrameHook();
    // The capture format of the camera pane.
    const int32_t format =
        TheLiveServices().captureFormatIndex ? int32_t(TheLiveServices().captureFormatIndex()) : 0;
    if (!hook.queue || !SaveTriggeredFrame(format, hook.seqMode ? hook.seqMode() : 0,
                                           hook.canQueue && hook.canQueue()))
        return;
    CaptureMetadata metadata{};
    PackedDibPtr image = live->GrabImage(false, format, &metadata, false);
    if (!image)
        return;
    const uint32_t number =
        hook.sequenceEnabled && hook.sequenceEnabled() ? ++trigger.sequenceCounter : 0;
    hook.queue(std::move(image), metadata, format, number, TriggeredSeries(trigger.savedRun));
}

uint32_t TriggeredSeries(uint32_t savedRun)
{
    return TriggeredSeriesBit | (savedRun & ~TriggeredSeriesBit);
}

void OnTriggeredSeriesSaveFailed(CScopeFrame* live, uint32_t series, const QString& path,
                                 const QString& reason, uint32_t saved)
{
    TriggerState& trigger = TheTriggerState();
    if (series != TriggeredSeries(trigger.savedRun))
        return;
    if (const auto& stop = TheTriggeredFrameHook().stopRun)
        stop();
    if (live)
        live->ShowSeriesSaveFailed(path, reason, saved);
    // Frames triggered from now on (an external trigger goes on) are tried again, told as
    // their own run.
    ++trigger.savedRun;
}

TriggeredFrameHook& TheTriggeredFrameHook()
{
    static TriggeredFrameHook hook;
    return hook;
}

int DemosaicMethod(bool liveCameraUsable, int32_t cameraOption18, uint8_t bitDepth)
{
    if (!liveCameraUsable)
        return 0;
    if (cameraOption18 == 4)
        return 2;
    if (cameraOption18 == 1 && bitDepth == 8)
        return 1;
    return 0;
}

void OnTesvikDemosaic(int32_t fourcc, uint32_t width, uint32_t height, const void* input,
                      void* output, uint8_t bitDepth)
{
    // The live window, which knows its camera's demosaic option, joins with the capture road;
    // until then no live camera is usable and the method is the default one.
    const int method = DemosaicMethod(false, 0, bitDepth);
    pixolan_demosaic(input, output, width, height, bitDepth, fourcc, 0, method);
}
