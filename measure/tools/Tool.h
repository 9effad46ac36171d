// The drawing tools: one instance per tool class, chosen by the program-wide measurement kind.
// The view passes its mouse and key messages to GetCurrentTool(); points are view-window
// coordinates, flags the mouse keys of the message (4 Shift, 8 Control) plus the tool bits.
#pragma once

#include "measure/shapes/MeasureKind.h"
#include "measure/shapes/WinRecords.h"
#include "platform/win/WindowMessage.h"

#include <qnamespace.h>

#include <cstdint>
#include <functional>

class D2DRenderTarget;
class GdiDeviceContext;
class MeasureController;
class Shape;
struct D2DSolidBrush;
struct D2DStrokeStyle;

namespace ToolFlag {
inline constexpr uint32_t Shift = 0x4;
inline constexpr uint32_t Control = 0x8;
inline constexpr uint32_t EndDrag = 0x1000;
inline constexpr uint32_t Keyboard = 0x2000;
inline constexpr uint32_t Cancel = 0x4000; // the release that CancelToolCreation sends
} // namespace ToolFlag

namespace ToolKey {
inline constexpr uint32_t Delete = 0x2E;
inline constexpr uint32_t Left = 0x25;
inline constexpr uint32_t Up = 0x26;
inline constexpr uint32_t Right = 0x27;
inline constexpr uint32_t Down = 0x28;
inline constexpr uint32_t A = 'A';
inline constexpr uint32_t ControlHeld = 0x10000; // key flag: Control was down
inline constexpr uint32_t ShiftHeld = 0x20000;   // key flag: Shift was down
} // namespace ToolKey

// What the tools ask of the window they work in; set by the view side. Every member may be
// empty (tests): the tools then run without cursors, beeps or capture.
struct ToolWindowHooks {
    std::function<void(WindowHandle, Qt::CursorShape)> setCursor;
    std::function<void()> beep;
    // The client rectangle of the window (view coordinates).
    std::function<RECT(WindowHandle)> clientRect;
    std::function<void(WindowHandle, bool capture)> setCapture;
    // True while the view renders through the screen road (the band is drawn as feedback).
    std::function<bool(WindowHandle)> screenRoad;
    // The kind changed (a right press went back to the select tool): command states refresh.
    std::function<void()> kindChanged;
};
ToolWindowHooks& ToolHooks();

class CTool {
public:
    virtual ~CTool() = default;
    virtual void OnLButtonDown(WindowHandle, uint32_t, POINT) {}
    virtual void OnLButtonUp(WindowHandle, uint32_t, POINT) {}
    virtual void OnMouseMove(WindowHandle, uint32_t, POINT) {}
    virtual void OnRButtonDown(WindowHandle w, uint32_t flags, POINT p);
    virtual void OnRButtonUp(WindowHandle, uint32_t, POINT) {}
    virtual bool OnKeyDown(WindowHandle w, uint32_t key, uint32_t repeat, uint32_t keyFlags);
    virtual void DrawFeedback(D2DRenderTarget&, D2DSolidBrush&, const D2DStrokeStyle*) {}
    virtual void DrawFeedbackGdi(GdiDeviceContext&) {}
    // Something outside the drawing takes the user away (a dialog, a save, a report, another
    // window): a shape whose points are all placed is finished with them; one that still lacks
    // a point goes. The base keeps nothing.
    virtual void FinishCreation(WindowHandle w);

    Shape* creating() const { return m_creating; }
    void ForgetShape() { m_creating = nullptr; }

protected:
    // The shape being drawn leaves its layer (and is deleted); the tool becomes idle.
    void DropCreation(WindowHandle w);

    Shape* m_creating = nullptr;
};

// Program-wide tool state.
struct ToolState {
    MeasureKind currentKind = MeasureKind::Select;
    WindowHandle shapeCreationWindow;
    int32_t drawingCursorStyle = 0;
};
ToolState& Tools();

// The tool of the current kind (the inert base instance for kinds outside 1..42).
CTool& GetCurrentTool();
CTool& GetToolForKind(MeasureKind kind);

// Every tool drawing this shape forgets it (shape destructors).
void ForgetShapeInTools(const Shape& shape);
// Abandons every creation in progress on the controller's current layer.
void CancelToolCreation(MeasureController* c);
// Ends every creation in progress on the controller's current layer the way an interruption
// does (CTool::FinishCreation): what the user has placed stays, finished.
void FinishToolCreation(MeasureController* c);
// The same for the window a tool is drawing in, when that is not the given one (another window
// became the active one).
void FinishToolCreationElsewhere(WindowHandle active);
// Marks the shape finished, repaints it when asked, drops its caches, announces ShapeCompleted.
void FinishToolShape(Shape* shape, bool repaint);
// True while a tool draws the shape or the select tool drags it.
bool IsShapeBeingEdited(const Shape& shape);

// View point to image point through the window's controller (unchanged without one).
POINT ViewToImagePoint(POINT view, WindowHandle window);
// Converts and tests against the controller's image bounds; outside: arrow cursor, false.
bool IsPointInImage(POINT view, WindowHandle window);
void SetDrawingCursor(WindowHandle window);
bool IsInClientRect(WindowHandle window, POINT p);

// Installs the shape hooks of the tools (once at start-up; tests call it too).
void InstallToolShapeHooks();
