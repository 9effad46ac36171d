// CScopeView: the view's side of the undo history (applying and restoring steps, recording
// edits) and the wiring of the history's default operations.
#include "view/wnd/ScopeView.h"

#include "image/ImageMemory.h"
#include "platform/i18n/I18n.h"
#include "platform/pixolan/ZivaSegm.h"
#include "view/ViewServices.h"
#include "view/wnd/ImageViewList.h"
#include "view/wnd/UrImplPane.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// The view behind a history key, when it is still open.
CScopeView* LiveView(const void* key)
{
    const auto& views = ImageViews();
    const auto it = std::find(views.begin(), views.end(), key);
    return it == views.end() ? nullptr : *it;
}

PackedDibPtr CopyBlockOfSize(const PackedDib* data, uint64_t size)
{
    if (!data || size < sizeof(BitmapInfoHeader))
        return nullptr;
    PackedDibPtr copy(static_cast<PackedDib*>(AllocateImageMemory(size_t(size))));
    if (copy)
        std::memcpy(copy.get(), data, size_t(size));
    return copy;
}

// Views already told that their oldest steps were dropped: once per view is enough.
std::set<const void*>& ToldViews()
{
    static std::set<const void*> told;
    return told;
}

} // namespace

void ForgetUndoNotices(const void* view)
{
    ToldViews().erase(view);
}

void InstallViewUndoWiring()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    UndoOperations ops;
    ops.applyStep = [](const void* key, const UndoStep& step) {
        CScopeView* view = LiveView(key);
        return view && view->ApplyUndoStep(step);
    };
    ops.restoreImage = [](const void* key, const PackedDib* data, uint64_t size) {
        CScopeView* view = LiveView(key);
        return view && view->RestoreUndoImage(data, size);
    };
    ops.openAsImage = [](const PackedDib* data) {
        if (data && TheViewServices().openImageAsNew)
            TheViewServices().openImageAsNew(data);
    };
    ops.stepRemoved = [](const void* key, int32_t reason, int32_t serial) {
        if (CScopeView* view = LiveView(key))
            view->OnUndoStepRemoved(reason, serial);
    };
    ops.provideUnedited = [](const void* key) -> PackedDibPtr {
        CScopeView* view = LiveView(key);
        return view && view->image() ? CopyDib(view->image()) : nullptr;
    };
    SetDefaultUndoOperations(std::move(ops));

    UndoObservers observers;
    observers.historyChanged = [](const void* key) { CUrImplPane::OnHistoryChanged(key); };
    observers.selectionModeChanged = [](const void* key) { CUrImplPane::OnHistoryChanged(key); };
    observers.stepsDropped = [](const void* key, int32_t count) {
        // The user learns once per view that older states are gone for good.
        if (!ToldViews().insert(key).second)
            return;
        CScopeView* view = LiveView(key);
        QString text = i18n_string(QStringLiteral("ids_undodropped"));
        text.replace(QStringLiteral("%d"), QString::number(count));
        ViewMessageBox(text, MsgBox::IconExclamation, view);
    };
    SetUndoObservers(std::move(observers));
    if (TheViewServices().memoryBudget > 0)
        SetUndoMemoryBudget(uint64_t(TheViewServices().memoryBudget));
}

void CScopeView::StartUndoHistory(int32_t mode)
{
    InstallViewUndoWiring();
    if (!m_image)
        return;
    if (mode == 0) {
        m_cropOrigin = QPoint();
        CreateUndoHistory(m_path, this);
        CUrImplPane::ShowUndoHistory(this);
        PushUndoStep(this, i18n_string(QStringLiteral("ids_open")), m_image.get(),
                     UndoImageSnapshot, 0);
    } else {
        PushUndoStep(this, QString(), m_image.get(), uint32_t(mode), 0);
    }
    if (TheViewServices().imageInstalled)
        TheViewServices().imageInstalled(this, mode);
}

bool CScopeView::RecordEdit(const QString& label)
{
    if (FindUndoHistory(this).view != this)
        return false;
    if (PushUndoStep(this, label, m_image.get(), UndoImageSnapshot, 0))
        return true;
    // The edit stays, but it could not be kept: the user must know before relying on undo.
    ViewMessageBox(i18n_string(QStringLiteral("ids_undonotrecorded")), MsgBox::IconExclamation,
                   this);
    return false;
}

bool CScopeView::ApplyUndoStep(const UndoStep& step)
{
    if (step.kind != UndoImageSnapshot) {
        // The segmentation goes back (or forward) to the cuts made up to this step.
        if (!m_segm || !m_image)
            return false;
        ziva_segm_split_uid(m_segm, m_image.get(), step.serial);
        OnSegmentationChanged();
        return true;
    }
    if (!step.data)
        return false;
    PackedDibPtr copy = CopyBlockOfSize(step.data.get(), step.size);
    if (!copy)
        return true; // the old image stays
    // Another image state: the segmentation of this one ends (after the history is done
    // applying, since ending it drops its steps).
    if (m_segm)
        QTimer::singleShot(0, this, [this] { EndSegmentation(); });
    const QPoint oldOrigin = m_cropOrigin;
    m_image = std::move(copy);
    if (!TheViewServices().astronomy && m_measure.setPixelSource)
        m_measure.setPixelSource(m_image.get());
    m_cropOrigin = QPoint(step.originX, step.originY);
    if (m_kind == ViewStill || m_kind == ViewLiveStitch || m_kind == ViewLiveEdf)
        SetFlag(ViewFlag::ImageModified, true);
    viewport()->update();
    if (m_cropOrigin != oldOrigin && !TheViewServices().astronomy) {
        const QPoint delta = m_cropOrigin - oldOrigin;
        if (m_measure.offsetAllShapes)
            m_measure.offsetAllShapes(delta.x(), delta.y());
        SetFlag(ViewFlag::MeasurementsModified, true);
    }
    OnImageChanged(ImageChange::All);
    return true;
}

void CScopeView::OnUndoStepRemoved(int32_t reason, int32_t serial)
{
    // Only a removed split line changes the segmentation.
    if (reason != 1 || !m_segm || !m_image)
        return;
    ziva_segm_split_del(m_segm, m_image.get(), serial);
    OnSegmentationChanged();
}

bool CScopeView::RestoreUndoImage(const PackedDib* data, uint64_t size)
{
    PackedDibPtr copy = CopyBlockOfSize(data, size);
    if (!copy)
        return false;
    if (m_segm)
        QTimer::singleShot(0, this, [this] { EndSegmentation(); });
    m_image = std::move(copy);
    OnImageChanged(ImageChange::All);
    // The image of the step the window stood at comes back (a cancelled dialog's preview goes):
    // the window is as it was, modified or not.
    viewport()->update();
    return true;
}
