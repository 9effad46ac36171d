// The live colour composite: frame hook, worker thread, pending channels and closing.
#include "multiimage/wnd/DialogColorComposite.h"

#include "image/ImageServices.h"
#include "platform/tesvik/TesvikFrame.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/WindowMessages.h"
#include "ui/widgets/DragSource.h"
#include "ui/widgets/ListCtrlCy.h"

#include <QApplication>

#include <cstring>

// Runs a colour composite on live camera frames. The frame hook copies a matching frame into the
// model and sets m_newData, the worker composes from it and posts a message to the window, and the
// dialog's methods choose the channel to capture and end the run. The lock guards the shared
// frame, the two run flags and the tint between them. Start-up goes buffers, worker, window, hook,
// so that no frame arrives before its receivers exist; StopLive takes the hook out first and then
// ends the worker.
CDialogColorComposite* CDialogColorComposite::StartLive(QWidget* parent, WindowHandle owner,
                                                        CompositeLiveSource source)
{
    if (AnyOpen() || source.width <= 0 || source.height <= 0)
        return nullptr;
    auto* dlg = new CDialogColorComposite(LiveMode, parent, owner);
    dlg->Reset();
    dlg->m_live = std::move(source);
    dlg->m_model.format = {dlg->m_live.width, dlg->m_live.height, 8, 24};
    dlg->m_model.result = AllocateCompositeResult(dlg->m_model.format);
    dlg->m_model.liveFrame = AllocateDib(dlg->m_live.width, dlg->m_live.height, 24);
    if (!dlg->m_model.result || !dlg->m_model.liveFrame) {
        delete dlg;
        return nullptr;
    }
    {
        std::lock_guard guard(dlg->lock());
        dlg->m_newData = false;
        dlg->m_running = true;
    }
    dlg->m_composeCount = 0;
    dlg->m_worker = std::thread([dlg] { dlg->WorkerLoop(); });
    dlg->BuildWindow();
    if (dlg->m_live.cameraExposure)
        dlg->m_applyExposure =
            ImageProfileInt(QStringLiteral("ColorComposite"), QStringLiteral("expo"), 1) != 0;
    // Set before the hook goes in, since the callback drops frames while it is false.
    dlg->m_windowExists = true;
    tesvik_frame_pre(dlg->m_live.captureHandle, 1,
                     &CDialogColorComposite::CompositeLiveFrameCallback, dlg);
    dlg->m_callbackInstalled = true;
    qApp->installEventFilter(dlg);
    Slot(LiveMode) = dlg;
    return dlg;
}

void CDialogColorComposite::CompositeLiveFrameCallback(void* context, TesvikFrame* frame)
{
    auto* dlg = static_cast<CDialogColorComposite*>(context);
    if (!dlg || !frame || !dlg->m_windowExists.load())
        return;
    const CompositeFormat& f = dlg->m_model.format;
    if (frame->width != f.width || frame->height != f.height || frame->bitCount != 24)
        return;
    uint32_t tint;
    {
        std::lock_guard guard(dlg->lock());
        // Without a tint there is no channel to capture: the frame passes unchanged and the worker
        // is not woken.
        if (!dlg->m_liveTint || !dlg->m_model.liveFrame)
            return;
        // Kept in a local because the tinting below runs after the lock is released. It also
        // follows the copy, so the composite works from the untinted pixels.
        tint = *dlg->m_liveTint;
        PackedDib* buffer = dlg->m_model.liveFrame.get();
        // The shorter stride bounds the copy, so neither row is overrun when the two strides
        // differ.
        const size_t bytes = size_t(std::min<int64_t>(DibStride(buffer), frame->stride));
        for (int32_t r = 0; r < f.height; ++r) {
            // A top-down frame is read in reverse: at height 480, stored row 0 comes from frame
            // row 479.
            const int32_t source = frame->topDown ? f.height - 1 - r : r;
            std::memcpy(DibStoredRow(buffer, r), frame->row(source), bytes);
        }
        dlg->m_newData = true;
    }
    dlg->m_wake.notify_all();
    // The live window shows the pending channel in its dye colour.
    TintDibPixels(frame->pixels.data(), frame->width, frame->height, 8, tint, frame->stride);
}

// Holds the lock except while waiting, so a frame that arrives during a Compose waits in the
// callback. m_newData is a flag and not a queue: frames that come before the worker gets the lock
// overwrite each other, and the newest is composed.
void CDialogColorComposite::WorkerLoop()
{
    const WindowHandle window = m_messages->handle();
    std::unique_lock guard(lock());
    for (;;) {
        // The predicate keeps a wake-up that came before the wait: nothing is lost, and a
        // close never waits for a frame that will not come.
        m_wake.wait(guard, [this] { return !m_running || m_newData; });
        // Stopping wins over a frame that is still waiting.
        if (!m_running)
            break;
        m_newData = false;
        Compose(m_model);
        // The fit needs a finished picture, so it is computed from the first composition and a
        // second one applies it. The message with 1 marks such a pass; the one with 0 follows
        // every pass.
        if (m_model.bestFitPending) {
            const BestFitValues v = ComputeBestFit(m_model.result.get());
            m_model.brightness = v.brightness;
            m_model.contrast = v.contrast;
            m_model.gamma = v.gamma;
            m_model.bestFitPending = false;
            Compose(m_model);
            PostMessage(window, CompositeMsg::Composed, 1, 0);
        }
        ++m_composeCount;
        PostMessage(window, CompositeMsg::Composed, 0, 0);
    }
}

// Can be called again: the hook flag and joinable() keep a finished step from running twice.
void CDialogColorComposite::StopLive()
{
    if (m_mode != LiveMode)
        return;
    m_windowExists = false;
    // The hook goes first: once it returns, no frame thread is inside the callback.
    if (m_callbackInstalled) {
        tesvik_frame_pre(m_live.captureHandle, 0,
                         &CDialogColorComposite::CompositeLiveFrameCallback, nullptr);
        m_callbackInstalled = false;
    }
    if (m_worker.joinable()) {
        {
            // Changed under the lock so that the worker cannot miss it between testing its
            // predicate and going to sleep.
            std::lock_guard guard(lock());
            m_running = false;
        }
        m_wake.notify_all();
        // The join stands outside the lock, which the worker needs to return from its wait.
        m_worker.join();
    }
}

void CDialogColorComposite::CloseForLostSource()
{
    if (m_mode != LiveMode)
        return;
    StopLive();
    {
        std::lock_guard guard(lock());
        m_liveTint.reset(); // nothing more to capture
    }
    // The source's functions are dropped before close(), so that nothing run from there can call
    // them through m_live.
    m_live.cameraExposure = false;
    m_live.readExposure = nullptr;
    m_live.applyExposure = nullptr;
    close();
}

void CDialogColorComposite::SelectPendingLiveChannel()
{
    const CompositeChannel* pending = nullptr;
    {
        std::lock_guard guard(lock());
        // Cleared first, so that with no pending channel the hook leaves the frames alone;
        // otherwise the first pending one in list order wins.
        m_liveTint.reset();
        for (const CompositeChannel& c : m_model.channels)
            if (c.pending()) {
                pending = &c;
                m_liveTint = c.colour;
                break;
            }
    }
    // The exposure call runs after the lock is released, so neither the hook nor the worker has to
    // wait for it.
    if (pending && m_applyExposure && m_live.cameraExposure && pending->exposureValid() &&
        m_live.applyExposure)
        m_live.applyExposure(pending->autoExposure, pending->exposureTime, pending->gain);
}

// Gives the caller its own copy, or null outside live mode, for a row without a channel and for a
// channel still pending.
PackedDibPtr CDialogColorComposite::FrameForDrag(int row) const
{
    if (m_mode != LiveMode)
        return nullptr;
    const int index = ChannelOfRow(row);
    if (index < 0)
        return nullptr;
    // The worker may be composing from the same frame: the copy is taken under the lock.
    std::lock_guard guard(lock());
    const CompositeChannel& c = m_model.channels[size_t(index)];
    return c.pending() ? nullptr : CopyDib(c.image);
}

void CDialogColorComposite::OnBeginDrag(int row)
{
    const PackedDibPtr frame = FrameForDrag(row);
    if (!frame)
        return;
    // The row as it looks in the list goes with the cursor.
    QPixmap picture;
    if (QTreeWidgetItem* item = m_list->topLevelItem(row))
        picture = m_list->viewport()->grab(m_list->visualItemRect(item));
    // The copy stays owned by this method and is freed after the call returns.
    StartImageDrag(m_list, frame.get(), picture);
}
