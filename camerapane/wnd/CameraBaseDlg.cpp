// CCameraBaseDlg: panel state pointers, measuring, anchored relayout and focus on hide.
#include "camerapane/wnd/CameraBaseDlg.h"

#include "camerapane/wnd/CameraPane.h"
#include "platform/i18n/I18n.h"
#include "platform/win/MessageWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QResizeEvent>

// Integer arithmetic, so fractions are cut off: 7 units give 10 pixels, not 10.5.
int DialogUnitsX(int n)
{
    return n * 3 / 2;
}

// 14 units give 22 pixels (182 / 8, cut off).
int DialogUnitsY(int n)
{
    return n * 13 / 8;
}

CCameraBaseDlg::CCameraBaseDlg(const CameraStateRefs& state, QWidget* parent)
    : CVisualManagerDialog(parent), m_state(state), m_messages(new MessageWindow(this))
{
    // A panel is a child of the pane, not a window of its own.
    setWindowFlags(Qt::Widget);
    setSizeGripEnabled(false);
}

CCameraBaseDlg::~CCameraBaseDlg() = default;

WindowHandle CCameraBaseDlg::handle() const
{
    return m_messages->handle();
}

// The rectangles stay empty until Init measures the controls, so entries have to be added before
// it.
void CCameraBaseDlg::AddAnchors(const std::vector<std::pair<uint32_t, uint32_t>>& pairs)
{
    for (const auto& [id, code] : pairs)
        m_anchors.push_back({id, code, {}});
}

// The decimal id becomes the object name, by which Control and the localisation find the widget.
// With id 0 it stays unnamed and keeps its built-in text.
void CCameraBaseDlg::PlaceControl(QWidget* control, uint32_t id, int x, int y, int w, int h)
{
    control->setParent(this);
    if (id != 0)
        control->setObjectName(QString::number(id));
    control->setGeometry(DialogUnitsX(x), DialogUnitsY(y), DialogUnitsX(w), DialogUnitsY(h));
}

// The height is fixed to the template while the width stays free, which is why only width changes
// lead to a relayout.
void CCameraBaseDlg::SetTemplateSize(int w, int h)
{
    resize(DialogUnitsX(w), DialogUnitsY(h));
    m_templateWidth = DialogUnitsX(w);
    setMinimumHeight(DialogUnitsY(h));
    setMaximumHeight(DialogUnitsY(h));
}

QWidget* CCameraBaseDlg::Control(uint32_t id) const
{
    return findChild<QWidget*>(QString::number(id));
}

// Relies on the camera kinds being numbered without a break from Sdk to DirectShow.
bool CCameraBaseDlg::hasCamera() const
{
    const int32_t k = kind();
    return camera() && k >= CameraKind::Sdk && k <= CameraKind::DirectShow;
}

// Texts come first, then the measuring, then Refresh. An override that fills lists must do so
// before calling this, because Refresh already selects entries in them.
void CCameraBaseDlg::Init(const QString& dialogName)
{
    ThemeChildControls(false);
    // Texts of the dialog's controls from the localisation library, where it has them.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->objectName().isEmpty())
            continue;
        const std::optional<QString> text = i18n_dialog_text(dialogName, child->objectName());
        if (!text)
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(child))
            button->setText(*text);
        else if (auto* label = qobject_cast<QLabel*>(child))
            label->setText(*text);
    }
    m_baseRect = QRect(QPoint(0, 0), size());
    m_lastWidth = width();
    for (PanelAnchor& a : m_anchors)
        if (QWidget* c = Control(a.controlId)) {
            // Right and bottom are stored as left plus width and top plus height, because
            // QRect::right() and bottom() return one less.
            const QRect g = c->geometry();
            a.recorded = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
        }
    // Until this is set OnSize ignores resizes, as there are no recorded rectangles to lay out
    // from.
    m_initialised = true;
    Refresh();
}

void CCameraBaseDlg::OnCameraStateChanged(bool, uint32_t) {}

void CCameraBaseDlg::Reload(int) {}

// Changes only the record; the control itself moves at the next Relayout.
void CCameraBaseDlg::SetAnchorRect(uint32_t id, const AnchorRect& rect)
{
    for (PanelAnchor& a : m_anchors)
        if (a.controlId == id)
            a.recorded = rect;
}

// An id without an anchor gives an empty rectangle.
AnchorRect CCameraBaseDlg::AnchorRectOf(uint32_t id) const
{
    for (const PanelAnchor& a : m_anchors)
        if (a.controlId == id)
            return a.recorded;
    return {};
}

// Places each control from its rectangle at Init and not from where it is now, so rounding does
// not add up over many resizes.
void CCameraBaseDlg::Relayout()
{
    const AnchorRect base{m_baseRect.left(), m_baseRect.top(),
                          m_baseRect.left() + m_baseRect.width(),
                          m_baseRect.top() + m_baseRect.height()};
    // All moves of one relayout are applied together, then the panel repaints once.
    setUpdatesEnabled(false);
    for (const PanelAnchor& a : m_anchors) {
        QWidget* c = Control(a.controlId);
        if (!c)
            continue;
        const AnchorPlacement p = PlaceAnchored(a.code, a.recorded, base, 0, width());
        QRect g = c->geometry();
        if (p.move)
            g.moveTo(p.x, p.y);
        if (p.size)
            g.setSize(QSize(p.width, p.height));
        if (p.move || p.size)
            c->setGeometry(g);
    }
    setUpdatesEnabled(true);
    update();
}

void CCameraBaseDlg::OnSize(int w)
{
    if (!m_initialised || isMinimized())
        return;
    // Repeated events with the same width are dropped, which saves a needless relayout.
    if (w != m_lastWidth) {
        m_lastWidth = w;
        Relayout();
    }
}

void CCameraBaseDlg::resizeEvent(QResizeEvent* event)
{
    CVisualManagerDialog::resizeEvent(event);
    OnSize(event->size().width());
}

void CCameraBaseDlg::hideEvent(QHideEvent* event)
{
    // A hidden panel must not keep the keyboard focus in one of its controls.
    if (QWidget* focus = QApplication::focusWidget())
        if (focus == this || isAncestorOf(focus))
            focus->clearFocus();
    CVisualManagerDialog::hideEvent(event);
}

// Without a pane the call does nothing, and the bits are not changed either.
void SetCameraStateFlags(bool set, uint32_t bits)
{
    if (CCameraPane* pane = CCameraPane::Instance())
        pane->ChangeStateFlags(set, bits);
}
