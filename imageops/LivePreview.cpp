// Live previews on a worker, newest request wins.
#include "imageops/LivePreview.h"

#include "imageops/ImageOpsHooks.h"

#include <QCursor>
#include <QGuiApplication>

#include <cstring>
#include <utility>

namespace {

std::shared_ptr<const PackedDib> Snapshot(const PackedDib* image)
{
    PackedDibPtr copy = image ? CopyDib(image) : nullptr;
    return std::shared_ptr<const PackedDib>(copy.release(), PackedDibFree{});
}

// The wait cursor for as long as the OK step runs.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

LivePreview::Replacing InPlace(LivePreview::Operation operation)
{
    return
        [operation = std::move(operation)](PackedDibPtr& image) { return operation(image.get()); };
}

} // namespace

LivePreview::LivePreview(PreviewTarget target, QObject* parent)
    : QObject(parent), m_target(std::move(target)),
      m_original(Snapshot(m_target.slot ? m_target.slot->get() : nullptr)),
      // The worker only posts to this object's thread; the destructor joins the worker before
      // the object goes, so the post never meets a dead receiver.
      m_worker([this] {
          QMetaObject::invokeMethod(
              this, [this] { TakeOutcome(); }, Qt::QueuedConnection);
      })
{
}

LivePreview::~LivePreview()
{
    m_worker.Stop();
}

void LivePreview::Request(Operation operation, uint64_t tag)
{
    Request(InPlace(std::move(operation)), tag);
}

void LivePreview::Request(Replacing operation, uint64_t tag)
{
    if (!m_original)
        return;
    m_pendingTag = tag;
    // The job holds the unedited image and the operation's values only; it fills a block an
    // earlier preview left when there is one.
    const int64_t bytes = DibTotalSize(m_original.get());
    m_worker.Submit(
        [original = m_original, operation = std::move(operation),
         bytes](const std::function<bool()>&, PackedDibPtr spare) {
            PreviewOutcome out;
            if (spare) {
                std::memcpy(spare.get(), original.get(), size_t(bytes));
                out.image = std::move(spare);
            } else {
                out.image = CopyDib(original.get());
            }
            if (!out.image) {
                out.status = -2;
                return out;
            }
            out.status = operation(out.image);
            if (out.status < 0 || !out.image)
                out.image.reset();
            return out;
        },
        bytes);
}

void LivePreview::TakeOutcome()
{
    std::optional<PreviewOutcome> outcome = m_worker.Take();
    if (!outcome)
        return;
    if (outcome->image)
        Install(std::move(outcome->image), m_pendingTag);
    else
        Restore();
    if (onPreviewDone)
        onPreviewDone(outcome->status);
}

void LivePreview::Install(PackedDibPtr image, uint64_t tag)
{
    if (!m_target.slot)
        return;
    PackedDibPtr previous = std::exchange(*m_target.slot, std::move(image));
    m_shownTag = tag;
    if (m_target.refresh)
        m_target.refresh();
    // The view let go of the block it showed (its redraw dropped what it drew from it).
    m_worker.Recycle(std::move(previous));
}

void LivePreview::Restore()
{
    m_worker.Cancel();
    if (!m_target.slot || !m_original)
        return;
    const UndoHooks& hooks = TheUndoHooks();
    const bool restored = m_target.restore
                              ? m_target.restore()
                              : hooks.restore && m_target.view && hooks.restore(m_target.view);
    if (!restored) {
        PackedDibPtr copy = CopyDib(m_original.get());
        if (!copy)
            return;
        *m_target.slot = std::move(copy);
    }
    m_shownTag = 0;
    if (m_target.refresh)
        m_target.refresh();
}

void LivePreview::Flush()
{
    m_worker.WaitIdle();
    TakeOutcome();
}

int LivePreview::ApplyFinal(const Operation& operation, uint64_t tag)
{
    return ApplyFinal(InPlace(operation), tag);
}

int LivePreview::ApplyFinal(const Replacing& operation, uint64_t tag)
{
    if (!m_target.slot || !m_original)
        return -1;
    const WaitCursor wait;
    if (m_pendingTag == tag)
        Flush(); // the preview of these very values is done or on its way: it is the result
    m_worker.Cancel();
    if (m_shownTag == tag && tag != 0)
        return 0;
    PackedDibPtr copy = CopyDib(m_original.get());
    if (!copy)
        return -2;
    const int status = operation(copy);
    if (status < 0 || !copy) {
        Restore();
        return status;
    }
    Install(std::move(copy), tag);
    return status;
}
