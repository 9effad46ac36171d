// The image view's side of manual counting: opening the dialog, handing it the clicks,
// drawing the marks through it and passing it on to the view that becomes active.
#include "view/wnd/ScopeView.h"

#include "image/MetadataCopy.h"
#include "ui/ProgramCursors.h"
#include "ui/widgets/ExportOptionsDlg.h"
#include "view/ViewGeometry.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeFrame.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace {

// The one view a manual counting dialog is attached to (at most one dialog exists).
CScopeView* g_manualHost = nullptr;

} // namespace

// A live or playback view asks its frame whether a picture can be grabbed, since it may hold no
// m_image. Any other view needs a loaded picture, and there an open automatic count dialog rules
// the manual one out.
bool CScopeView::CanCountManually() const
{
    if (!TheViewServices().createCountManualDialog)
        return false;
    if (m_kind == ViewLive || m_kind == ViewPlayback)
        return m_frame && m_frame->CanGrabImage();
    return m_image != nullptr && !m_countAutoDlg;
}

void CScopeView::OnManualCount()
{
    if (m_countManualDlg || !CanCountManually())
        return;
    // Another view's dialog closes and gives its marks back first; one whose modal window
    // runs stays, and then no second dialog opens.
    CloseAllViewToolWindows();
    if (g_manualHost && g_manualHost != this && g_manualHost->m_countManualDlg)
        return;
    QWidget* dialog = TheViewServices().createCountManualDialog(this);
    if (!dialog)
        return;
    SetCountManualDialog(dialog);
}

// Attaches a dialog, or detaches it when given null. On detaching, g_manualHost is cleared only if
// it still names this view, so a late detach cannot wipe out a host that has registered since.
void CScopeView::SetCountManualDialog(QWidget* dialog)
{
    m_countManualDlg = dialog;
    // A dialog that does not implement ManualCountLink leaves the link null: clicks then go to the
    // ordinary mouse handling, while m_countManualDlg still keeps a second dialog from opening.
    m_manualLink = dialog ? dynamic_cast<ManualCountLink*>(dialog) : nullptr;
    if (dialog)
        g_manualHost = this;
    else if (g_manualHost == this)
        g_manualHost = nullptr;
    viewport()->update();
}

void CScopeView::FollowManualCount()
{
    if (m_countManualDlg || !g_manualHost || g_manualHost == this)
        return;
    if (ManualCountLink* link = g_manualHost->m_manualLink)
        link->MoveToView(this);
}

bool CScopeView::ManualCountMouseDown(const QPoint& client)
{
    if (!m_manualLink)
        return false;
    // Clicks beside the picture are passed on too, and true is returned for them, so OnLButtonDown
    // starts no other gesture while a dialog is attached.
    m_manualLink->OnImageClick(client);
    return true;
}

bool CScopeView::ManualCountMouseMove(const QPoint& client)
{
    if (!m_manualLink || !IsPointOnImage(client))
        return false;
    if (m_manualLink->EraseMode())
        viewport()->setCursor(ProgramCursor(CursorId::ManualErase));
    else if (m_manualLink->HasCurrentCategory())
        viewport()->setCursor(ProgramCursor(CursorId::ManualMark));
    else
        return false;
    return true;
}

PackedDibPtr CScopeView::GetCountExportImage(CaptureMetadata* metadata, bool* captured,
                                             double* scale)
{
    const bool live = m_kind == ViewLive || m_kind == ViewPlayback;
    PackedDibPtr grabbed;
    CaptureMetadata grabbedMetadata{};
    const PackedDib* source = nullptr;
    // A picture held in m_image wins over a new grab, even in a live view.
    if (live && m_frame && !m_image) {
        grabbed = m_frame->GrabImage(false, 0, &grabbedMetadata, false);
        source = grabbed.get();
    } else {
        source = m_image.get();
    }
    if (!source)
        return nullptr;
    // The height of a DIB is negative when its rows run top-down; the dialog and the mark scale
    // need the plain row count.
    const int32_t height = std::abs(source->header.biHeight);
    CManualCountExportDlg options(height, TheViewServices().profile, this);
    if (options.exec() != QDialog::Accepted)
        return nullptr;
    const int32_t markScale = std::max(1, ManualExportScale(options.zoom(), height));
    PackedDibPtr rendered =
        RenderOverlaysIntoDib(source, options.effectiveSize(), options.weight(), markScale);
    if (!rendered)
        return nullptr;
    // A grabbed picture brings its own metadata and counts as captured. The scale is not written
    // on this path, so the caller must give it a value beforehand.
    if (live && grabbed) {
        if (metadata)
            *metadata = grabbedMetadata;
        if (captured)
            *captured = true;
        return rendered;
    }
    if (scale)
        *scale = m_info.resolution;
    if (metadata)
        SaveInfoToCaptureMetadataEx(metadata, &m_info);
    if (captured)
        *captured = m_captured;
    return rendered;
}
