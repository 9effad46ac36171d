// CStitchFrame: the live stitching window's frame (frame type 4), holding a CStitchView.
#pragma once

#include "view/wnd/ScopeFrame.h"

class CStitchView;

class CStitchFrame : public CScopeFrame {
public:
    // A window that stitches the live window's frames of w x h pixels.
    CStitchFrame(CScopeFrame* liveFrame, int32_t w, int32_t h, QWidget* parent = nullptr);
    CStitchView* stitchView() const;

protected:
    // No frames are fed while the close question is up; a refused close resumes feeding.
    void closeEvent(QCloseEvent* event) override;
};
