// CSelectTool: selects, moves and reshapes shapes; a press on nothing draws a rubber band.
#pragma once

#include "measure/tools/Tool.h"

class CSelectTool : public CTool {
public:
    enum DragMode : int32_t { None = 0, Band = 1, Move = 2, Handle = 3, Part = 4, Label = 5 };

    void OnLButtonDown(WindowHandle w, uint32_t flags, POINT p) override;
    void OnLButtonUp(WindowHandle w, uint32_t flags, POINT p) override;
    void OnMouseMove(WindowHandle w, uint32_t flags, POINT p) override;
    void DrawFeedback(D2DRenderTarget& target, D2DSolidBrush& brush,
                      const D2DStrokeStyle* style) override;
    void DrawFeedbackGdi(GdiDeviceContext& dc) override;

    bool buttonDown() const { return m_buttonDown; }
    DragMode mode() const { return m_mode; }
    // The band between anchor and end, normalised (view coordinates).
    RECT band() const;

private:
    bool m_buttonDown = false;
    bool m_bandVisible = false;
    DragMode m_mode = None;
    int32_t m_handle = 0;
    int32_t m_labelPart = -1;
    POINT m_prevImage;
    uint32_t m_pressFlags = 0;
    POINT m_anchor;
    POINT m_end;
    WindowHandle m_window;
};
