// The thumbnails window's commands on the selected images: saving, deleting, the external
// program, insertion into the database, and stitch, HDR and EDF of several images.
#include "browser/wnd/ThumbnailView.h"

#include "db/DbImageBlob.h"
#include "db/DbSession.h"
#include "db/wnd/DbCommands.h"
#include "multiimage/fusion/FusionRules.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogMessages.h"
#include "view/ViewCommands.h"
#include "view/wnd/SaveViews.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include <QPointer>

namespace {

// Only live and playback views are ruled out, so a kind of view added later counts as a still
// image here until it is named in this test.
bool IsStill(const CScopeView* view)
{
    return view->kind() != ViewLive && view->kind() != ViewPlayback;
}

// There may be no current database object at all, so the pointer is tested before its open state
// is asked.
bool DatabaseOpen()
{
    const CDb* db = CurrentDb();
    return db && db->IsOpen();
}

} // namespace

// With nothing selected this is empty, unlike FusionViews, which then falls back to every entry.
std::vector<CScopeView*> CThumbnailView::SelectedStills() const
{
    std::vector<CScopeView*> out;
    for (CScopeView* view : SelectedViews(false))
        if (IsStill(view))
            out.push_back(view);
    return out;
}

// Gathers the usable views and their bit counts side by side, then lets the fusion rules choose
// among them by index.
std::vector<CScopeView*> CThumbnailView::FusionViews(bool edf) const
{
    const bool any = selectedCount() > 0;
    std::vector<CScopeView*> candidates;
    std::vector<int> bits;
    for (const Entry& e : m_entries) {
        // An entry's view pointer turns null when its window is destroyed, so that test must stay
        // ahead of the ones that look into the view.
        if (!e.view || (any && !e.selected) || !IsStill(e.view) || !e.view->HasImage() ||
            !e.view->image())
            continue;
        candidates.push_back(e.view);
        bits.push_back(e.view->image()->header.biBitCount);
    }
    std::vector<CScopeView*> out;
    // The indices count the candidates, not the entries, so both vectors must grow together:
    // indices 0 and 2 of three candidates return the first and third.
    for (int i : edf ? EdfSourceIndices(bits) : StitchSourceIndices(bits))
        out.push_back(candidates[size_t(i)]);
    return out;
}

// An empty optional means the id is not one of these commands, while false means it is one that is
// switched off now.
std::optional<bool> CThumbnailView::FileCommandState(uint32_t id) const
{
    switch (id) {
    case ThumbCmd::QuickSave:
    case ThumbCmd::BatchSave:
        // One view with something to save is enough; QuickSave skips the others itself, while
        // BatchSave is handed all the selected stills.
        for (const CScopeView* view : SelectedStills())
            if (view->NeedsSave())
                return true;
        return false;
    case ThumbCmd::Delete:
        return selectedCount() > 0;
    case ThumbCmd::ExternalApplication: {
        const std::vector<CScopeView*> views = SelectedViews(false);
        // The size test comes first because front() needs a non-empty vector; after that the view
        // itself decides.
        return views.size() == 1 && IsStill(views.front()) &&
               views.front()->OnUpdateCommand(ViewCmd::ExternalApplication).value_or(false);
    }
    case ThumbCmd::Stitch:
    case ThumbCmd::Hdr:
        return FusionViews(false).size() >= 2;
    case ThumbCmd::Edf:
        return FusionViews(true).size() >= 2;
    case ThumbCmd::InsertIntoDatabase:
        return DatabaseOpen() && !SelectedStills().empty();
    default:
        return std::nullopt;
    }
}

// True means the id was handled, even when the command found nothing to do; only an id unknown
// here gives false.
bool CThumbnailView::OnFileCommand(uint32_t id)
{
    switch (id) {
    case ThumbCmd::QuickSave:
        // A view saves in place when its file can hold its measurements, else under an
        // automatic name; an image of the database goes back into its record.
        for (CScopeView* view : SelectedStills())
            if (view->NeedsSave())
                view->OnQuickSave();
        return true;
    case ThumbCmd::BatchSave:
        BatchSaveViews(SelectedStills());
        return true;
    case ThumbCmd::Delete:
        DeleteSelected();
        return true;
    case ThumbCmd::ExternalApplication:
        // Relies on the condition FileCommandState sets, exactly one selected view, and does not
        // test it again.
        SelectedViews(false).front()->OnCommand(ViewCmd::ExternalApplication);
        return true;
    case ThumbCmd::Stitch:
        // Calling an empty std::function throws, so a host without this operation is passed over
        // and the command still counts as handled.
        if (m_host.stitch)
            m_host.stitch(FusionViews(false));
        return true;
    case ThumbCmd::Hdr:
        if (m_host.hdr)
            m_host.hdr(FusionViews(false));
        return true;
    case ThumbCmd::Edf:
        if (m_host.edf)
            m_host.edf(FusionViews(true));
        return true;
    case ThumbCmd::InsertIntoDatabase:
        InsertSelectedIntoDatabase();
        return true;
    default:
        return false;
    }
}

void CThumbnailView::DeleteSelected()
{
    // One question for all of them; the windows then close without asking to be saved.
    if (!AskBeforeLosingData(this, i18n_string(QStringLiteral("ids_deleteitem"))))
        return;
    // Takes every selected view, live and playback ones too, not just the stills.
    for (CScopeView* view : SelectedViews(false)) {
        QPointer<CScopeFrame> frame = view->frame();
        if (!frame)
            continue;
        // Closing is queued until control is back in the event loop, so no window goes away during
        // this loop. The frame may be gone by then, which the guarded pointer in the lambda shows.
        QMetaObject::invokeMethod(
            frame,
            [frame] {
                if (frame)
                    frame->CloseWithoutAsking();
            },
            Qt::QueuedConnection);
    }
}

void CThumbnailView::InsertSelectedIntoDatabase()
{
    // One record holds all the selected images; nothing is stored when one cannot be written.
    const std::vector<CScopeView*> views = SelectedStills();
    // Sized once so that blobs[i] belongs to views[i]; the last loop hands the keys back by the
    // same index.
    std::vector<DbImageBlob> blobs(views.size());
    for (size_t i = 0; i < views.size(); ++i)
        if (!views[i]->SaveToTempFile(blobs[i]))
            return;
    if (!InsertDbRecord(blobs, this))
        return;
    // Reached only after the record was inserted, so a failed or refused insertion leaves the
    // views' database keys as they were.
    for (size_t i = 0; i < views.size(); ++i)
        views[i]->SetDatabaseKey(blobs[i].id, blobs[i].fileName);
}
