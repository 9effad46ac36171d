// CCameraBaseDlg: the base of every camera pane panel: the shared camera state it looks at,
// the operations by which the pane drives it, and anchored relayout on width changes.
#pragma once

#include "camerapane/CameraState.h"
#include "camerapane/PanelAnchor.h"
#include "platform/win/WindowMessage.h"
#include "ui/widgets/VisualManagerDialog.h"

#include <QRect>
#include <QString>

#include <utility>
#include <vector>

class CCameraPane;
class MessageWindow;

// Messages and commands the panels and the pane post to the main frame and to each other.
inline constexpr uint32_t MsgRefreshForFormat = 1129;
inline constexpr uint32_t MsgChangeResolution = 1153;
// The main frame's message for a changed flip: wParam 1 horizontal, 2 vertical, 0 reloaded.
inline constexpr uint32_t MsgLiveFlip = 1154;
inline constexpr uint32_t CmdToggleRecording = 30823;
inline constexpr uint32_t CmdCaptureImage = 30835;
// The SDK's focus event.
inline constexpr int32_t SdkFocusEvent = 132;

class CCameraBaseDlg : public CVisualManagerDialog {
public:
    // Panels are built with the nine members of the pane's CameraState; they never copy it.
    CCameraBaseDlg(const CameraStateRefs& state, QWidget* parent = nullptr);
    ~CCameraBaseDlg() override;

    // Appends (control id, anchor code) entries; called once, right after construction.
    void AddAnchors(const std::vector<std::pair<uint32_t, uint32_t>>& pairs);

    // Localises and measures the panel, then Refresh.
    virtual void Init(const QString& dialogName);
    // Removes any callback the panel registered with the camera.
    virtual void DetachCallbacks() {}
    // Re-reads the attached camera (or its absence) and sets every control.
    virtual void Refresh() {}
    // stateFlags changed: set is true when the bits were set.
    virtual void OnCameraStateChanged(bool set, uint32_t bits);
    // The camera's parameters were replaced as a whole (factory: the factory defaults).
    virtual void Reload(int factory);
    // A group of the pane was collapsed or expanded.
    virtual void OnGroupVisibilityChanged() {}
    // A network camera (or the SDK's focus event) reported a parameter's new value; panels
    // that show that parameter override this.
    virtual void OnNetworkParameter(int32_t id, int32_t value)
    {
        (void)id;
        (void)value;
    }
    // The device changed one of its properties by itself (the capture library's
    // vendor-property notice); bit names which. Panels that show such a property override it.
    virtual void OnVendorPropertyChanged(uint32_t bit) { (void)bit; }
    // Applies the anchors from the rectangles recorded at Init.
    virtual void Relayout();

    // The panel's control with that id, or null.
    QWidget* Control(uint32_t id) const;
    template <class T> T* ControlAs(uint32_t id) const { return qobject_cast<T*>(Control(id)); }

    bool initialised() const { return m_initialised; }
    const QRect& baseRect() const { return m_baseRect; }
    // The width the template places the controls for; the camera pane never gives a panel
    // less, so no control is cut.
    int templateWidth() const { return m_templateWidth; }
    const std::vector<PanelAnchor>& anchors() const { return m_anchors; }
    // The panel's message window: messages posted to the panel (and from camera threads).
    WindowHandle handle() const;
    MessageWindow* messages() const { return m_messages; }

    CCameraPane* ownerPane = nullptr;

protected:
    // Gives a control its id (its object name) and places it at a rectangle in dialog units.
    template <class T> T* AddControl(T* control, uint32_t id, int x, int y, int w, int h)
    {
        PlaceControl(control, id, x, y, w, h);
        return control;
    }
    void PlaceControl(QWidget* control, uint32_t id, int x, int y, int w, int h);
    // Sets the panel's template size in dialog units.
    void SetTemplateSize(int w, int h);
    // Changes the recorded rectangle of an anchored control (then call Relayout).
    void SetAnchorRect(uint32_t id, const AnchorRect& rect);
    AnchorRect AnchorRectOf(uint32_t id) const;

    bool hasCamera() const;
    int32_t kind() const { return *m_state.kind; }
    CameraControl* camera() const { return *m_state.cameraInterface; }
    uint32_t stateFlags() const { return *m_state.stateFlags; }
    int32_t colorMode() const { return *m_state.colorMode; }
    const CameraStateRefs& state() const { return m_state; }

    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void OnSize(int width);

    CameraStateRefs m_state;
    bool m_initialised = false;
    QRect m_baseRect;
    int m_templateWidth = 0;
    int m_lastWidth = 0;
    std::vector<PanelAnchor> m_anchors;
    MessageWindow* m_messages;
};

// Dialog units of the panels' templates to pixels.
int DialogUnitsX(int n);
int DialogUnitsY(int n);

// The only way to change CameraState::stateFlags: sets or clears bits, then tells every
// panel the pane shows. Reaches the program's one camera pane.
void SetCameraStateFlags(bool set, uint32_t bits);
