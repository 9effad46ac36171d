// CStitchFrame: the live stitching window's frame.
#include "multiimage/wnd/StitchFrame.h"

#include "multiimage/wnd/StitchView.h"

#include <QCloseEvent>

CStitchFrame::CStitchFrame(CScopeFrame* liveFrame, int32_t w, int32_t h, QWidget* parent)
    : CScopeFrame(
          ViewLiveStitch,
          [liveFrame, w, h](CScopeFrame* frame) { return new CStitchView(frame, liveFrame, w, h); },
          parent)
{
}

CStitchView* CStitchFrame::stitchView() const
{
    return static_cast<CStitchView*>(view());
}

void CStitchFrame::closeEvent(QCloseEvent* event)
{
    CStitchView* v = stitchView();
    v->SetAccepting(false);
    // The canvas image holds no pixels while stitching: a save from the close question must
    // find the stitched picture there, not an empty canvas.
    if (v->stitching() && v->NeedsSave())
        v->FillCanvasImage();
    CScopeFrame::closeEvent(event);
    if (!event->isAccepted())
        v->SetAccepting(true);
}
