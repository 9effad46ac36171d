// CScopeFrame: stream addresses open on a worker thread, so that a server that answers late
// or never does not hold the window; the new source comes back to the UI thread.
#include "view/wnd/ScopeFrame.h"

#include "platform/tesvik/Tesvik.h"
#include "view/wnd/ScopeView.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <string>

namespace {

// Opens of stream addresses in flight; the capture library ends only after they returned.
QThreadPool& SourceOpenPool()
{
    static QThreadPool pool;
    return pool;
}

} // namespace

void WaitForPendingSourceOpens()
{
    SourceOpenPool().waitForDone();
}

void CScopeFrame::OpenUrlSourceOnWorker()
{
    m_openPending = true;
    QPointer<CScopeFrame> self(this);
    const std::u16string id = m_source.address.toStdU16String();
    const std::u16string name = m_source.display.toStdU16String();
    const int32_t kind = m_source.kind, subKind = m_source.subKind;
    const uint64_t frameWindow = handle().id, viewWindow = m_view->handle().id;
    SourceOpenPool().start([self, id, name, kind, subKind, frameWindow, viewWindow] {
        const CaptureDevice device{id.c_str(), name.c_str(), kind, subKind, nullptr};
        const TesvikHandle created = tesvik_device(frameWindow, viewWindow, &device);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, created] {
                // A window closed meanwhile, or given another source, leaves this one unused.
                if (!self || !self->m_openPending) {
                    if (created)
                        tesvik_free(created);
                    return;
                }
                self->m_openPending = false;
                self->OnSourceCreated(created);
            },
            Qt::QueuedConnection);
    });
}
