// CScopeApp: the capture save queue: its workers, naming a capture when it is queued, saving
// it on a worker, and draining the queue at exit.
#include "app/ScopeApp.h"

#include "app/CaptureFailurePosts.h"
#include "app/MessageIds.h"
#include "browser/files/FitsSaveInfo.h"
#include "imagesave/SaveOptionDefaults.h"
#include "platform/i18n/I18n.h"
#include "platform/tesvik/TesvikRecording.h"
#include "platform/win/WindowMessages.h"
#include "video/CaptureJobSave.h"
#include "video/LiveServices.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <thread>

void CScopeApp::StartCaptureQueue()
{
    CaptureSaveQueue::Hooks hooks;
    CaptureFitsRoad fits;
    fits.astronomy = m_oem.astronomy;
    // Runs on a worker: the writer answers a status and a failure is posted below.
    fits.write = [](const QString& path, const PackedDib* image, const ImageSaveInfo& info,
                    bool rawBayer) {
        return WriteFitsWithSaveInfo(path, image, info, true, rawBayer);
    };
    hooks.save = [fits](CaptureSaveJob& job) { return SaveCaptureJob(job, fits); };
    PostCaptureFailuresTo(hooks, m_frame ? m_frame->handle() : WindowHandle{});
    RegistryProfile* profile = m_profile.get();
    hooks.timestampLines = [profile] {
        return profile &&
               profile->getInt(QStringLiteral("Timestamp"), QStringLiteral("Txt"), 0) != 0;
    };
    m_saveQueue =
        std::make_unique<CaptureSaveQueue>(std::move(hooks), std::thread::hardware_concurrency());
}

void CScopeApp::StartAviQueue()
{
    AviFrameQueue::Hooks hooks;
    hooks.write = [](void* avi, const PackedDib& frame) {
        if (tesvik_avi_write(avi, DibBits(&frame)))
            return 0;
        const int failure = tesvik_avi_failure(avi);
        return failure != 0 ? failure : -1;
    };
    hooks.close = [](void* avi) { tesvik_avi_close(avi); };
    const WindowHandle frame = m_frame ? m_frame->handle() : WindowHandle{};
    hooks.closed = [frame](int failure, uint32_t written) {
        PostMessage(frame, Msg::AviWriterEnded, uintptr_t(intptr_t(failure)), intptr_t(written));
    };
    m_aviQueue = std::make_unique<AviFrameQueue>(std::move(hooks));
    LiveServices& s = TheLiveServices();
    AviFrameQueue* queue = m_aviQueue.get();
    s.queueAviFrame = [queue](PackedDibPtr image) { queue->Queue(std::move(image)); };
    s.aviOpen = [queue] { return queue->IsOpen(); };
    s.setAviHandle = [queue](void* avi) { queue->SetHandle(avi); };
}

void CScopeApp::QueueCaptureSave(PackedDibPtr frame, const CaptureMetadata& metadata,
                                 int32_t formatIndex, uint32_t sequenceNumber, uint32_t series)
{
    if (!m_saveQueue || !frame)
        return;
    CaptureSaveJob job;
    job.series = series;
    job.metadata = metadata;
    job.formatIndex = formatIndex;
    AutoSaveRequest request;
    request.raw = formatIndex == 1;
    request.forceTiff = formatIndex == 2;
    request.number = sequenceNumber;
    // Names are fixed now and made unique against the ones handed out before, since the
    // files of waiting jobs do not exist yet.
    request.unique = true;
    SaveFormatChoice format;
    job.path = BuildAutoSavePath(m_naming, request, &format);
    if (job.path.isEmpty()) {
        if (m_frame)
            PostMessage(m_frame->handle(), Msg::CaptureSaveFailed, 0,
                        MakeMessageBlock<QStringList>(QStringList{
                            m_naming.captureFolder ? m_naming.captureFolder() : QString()}));
        return;
    }
    job.saveInfo.formatId = format.formatId;
    job.saveInfo.formatOptions = format.defaultOptions;
    // The save options of the preferences (FITS stretch, ".tft" variant), read here on the UI
    // thread.
    FillUnsetSaveOptions(job.saveInfo);
    job.frame = std::move(frame);
    m_saveQueue->Queue(std::move(job));
}

void CScopeApp::DrainCaptureQueue()
{
    if (m_aviQueue) {
        LiveServices& s = TheLiveServices();
        s.queueAviFrame = nullptr;
        s.aviOpen = nullptr;
        s.setAviHandle = nullptr;
        m_aviQueue->Stop();
    }
    if (!m_saveQueue)
        return;
    // Queued captures are saved before the program ends; the user may give them up.
    if (m_saveQueue->Pending() > 0 && QCoreApplication::instance()) {
        const int total = int(m_saveQueue->Pending());
        QProgressDialog progress(i18n_string(QStringLiteral("ids_savingcaptures")),
                                 i18n_string(QStringLiteral("ids_cancel")), 0, total);
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setMinimumDuration(0);
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            const int left = int(m_saveQueue->Pending());
            progress.setValue(total - left);
            if (left == 0 || progress.wasCanceled())
                loop.quit();
        });
        poll.start(100);
        loop.exec();
    }
    m_saveQueue->Stop(m_saveQueue->Pending() > 0 ? false : true);
    m_saveQueue.reset();
}
