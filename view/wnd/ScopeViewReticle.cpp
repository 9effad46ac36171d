// CScopeView: the reticle of the live view: its commands, its drawing over the video and moving
// it with the mouse.
#include "view/wnd/ScopeView.h"

#include "analysis/widgets/ProfileDlg.h"
#include "platform/win/ScreenDpi.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"

#include <QPainter>

namespace {

// Turns the reticle commands, mouse positions and paint calls of a live view into a reticle drawn
// over the video. A command is looked up in a small table that gives its mouse mode and drawing
// style; the mode decides the check marks, the style decides what is painted. The position is kept
// in pixels of the image itself, so it is stored through the inverse zoom and multiplied by the
// current zoom when drawn. Commands and moves only change this state and ask for a repaint;
// DrawReticle paints from it later.
struct ReticleCommand {
    uint32_t id;
    int32_t mode;
    int32_t style;
};

// A further reticle needs a row here, a case in DrawReticle and a mode inside the range
// IsReticleMode tests.
constexpr ReticleCommand ReticleCommands[] = {
    {ViewCmd::ReticleCrosshairs, MouseReticleCrosshairs, ReticleCrosshairs},
    {ViewCmd::ReticleCircle, MouseReticleCircle, ReticleCircle},
    {ViewCmd::ReticleCircleHole, MouseReticleCircleHole, ReticleCircleHole},
};

// The pointer goes into the constant table and stays valid; null means the id is no reticle shape,
// which includes ReticleCentre.
const ReticleCommand* FindReticleCommand(uint32_t id)
{
    for (const ReticleCommand& c : ReticleCommands)
        if (c.id == id)
            return &c;
    return nullptr;
}

// The microscope edition always draws red.
QColor ReticleColour()
{
    const ViewServices& s = TheViewServices();
    // A COLORREF keeps red in its lowest byte, so 255 is pure red.
    return ColourFromColorRef(s.astronomy ? s.reticleColour : 255);
}

} // namespace

// Relies on the reticle modes being numbered without a foreign mode between crosshairs and circle
// hole.
bool CScopeView::IsReticleMode() const
{
    return m_mouseMode >= MouseReticleCrosshairs && m_mouseMode <= MouseReticleCircleHole;
}

// No value means the id belongs to someone else; false means it is a reticle command, but the view
// is not live.
std::optional<bool> CScopeView::ReticleCommandState(uint32_t id) const
{
    if (id == ViewCmd::ReticleCentre)
        return m_kind == ViewLive;
    if (!FindReticleCommand(id))
        return std::nullopt;
    return m_kind == ViewLive;
}

// The sources are asked in turn and the first one with an answer wins, so the order matters.
std::optional<bool> CScopeView::OnCheckCommand(uint32_t id) const
{
    if (m_commandHook.checked)
        if (const std::optional<bool> checked = m_commandHook.checked(id))
            return checked;
    if (m_measure.commandCheck)
        if (const std::optional<bool> measure = m_measure.commandCheck(id))
            return measure;
    if (id == ViewCmd::ReticleCentre)
        return false;
    if (id == ViewCmd::CountRoi)
        return m_countRoiEnabled;
    if (id == ViewCmd::LineProfile) {
        const CProfileDlg* profile = CProfileDlg::Instance();
        return profile && profile->isVisible();
    }
    // Compares the same mode ToggleReticle does, so the checked item is the one a second click
    // switches off.
    if (const ReticleCommand* c = FindReticleCommand(id))
        return m_kind == ViewLive && m_mouseMode == c->mode;
    if (const std::optional<bool> mode = ModeCheckState(id))
        return mode;
    if (const std::optional<bool> grid = GridCheckState(id))
        return grid;
    return ToolCheckState(id);
}

bool CScopeView::OnReticleCommand(uint32_t id)
{
    if (id == ViewCmd::ReticleCentre) {
        if (m_kind != ViewLive)
            return false;
        // This is the middle of the window's visible part, not of the image.
        m_reticlePos = LiveImagePointAtClientCentre();
        viewport()->update();
        return true;
    }
    const ReticleCommand* c = FindReticleCommand(id);
    if (!c || m_kind != ViewLive)
        return false;
    ToggleReticle(c->mode, c->style);
    return true;
}

// Switches one reticle on, replacing another, or off when its mode is already set.
void CScopeView::ToggleReticle(int32_t mode, int32_t style)
{
    if (m_mouseMode == mode) {
        // The same command again switches the reticle off.
        m_reticleStyle = ReticleNone;
        m_reticleDragging = false;
        if (HasContent())
            SetMouseMode(MouseTrack);
        viewport()->update();
        return;
    }
    // The mouse now belongs to the reticle, so a selection, pan or handle grab of the earlier mode
    // is dropped.
    m_mouseMode = mode;
    m_selecting = false;
    m_panning = false;
    m_grabbedHandle = -1;
    if (m_reticleStyle != style) {
        m_reticleStyle = style;
        const QSize live = imageSize();
        // Changing the shape keeps the place: in a 640 x 480 image (100, 50) stays, while (700,
        // 50) or (-1, -1) moves to the window's centre.
        const bool inside = m_reticlePos.x() >= 0 && m_reticlePos.x() < live.width() &&
                            m_reticlePos.y() >= 0 && m_reticlePos.y() < live.height();
        if (!inside)
            m_reticlePos = LiveImagePointAtClientCentre();
    }
    viewport()->update();
}

QPoint CScopeView::LiveImagePointAtClientCentre() const
{
    // Such a zoom has no usable inverse; ReticlePlacementFor draws nothing for a negative
    // position.
    if (m_zoom.numerator <= 0 || m_zoom.denominator <= 0)
        return QPoint(-1, -1);
    const QSize client = viewport()->size();
    // With a client of 800 x 600, scrolled by (100, 50), and the image at (0, 0), this is (500,
    // 350); at zoom 1/2 the result is (1000, 700).
    const QPoint onImage = QPoint(client.width() / 2, client.height() / 2) + scrollPosition() -
                           GetImageRect().topLeft();
    const ZoomRatio inverse{m_zoom.denominator, m_zoom.numerator};
    return QPoint(ZoomedLength(onImage.x(), inverse), ZoomedLength(onImage.y(), inverse));
}

// A point ClientToImage refuses leaves the reticle where it was.
bool CScopeView::MoveReticleTo(const QPoint& client)
{
    QPoint image = client;
    if (!ClientToImage(image))
        return false;
    m_reticlePos = image;
    viewport()->update();
    return true;
}

// Image point (1000, 700) at zoom 1/2 in a rectangle starting at (20, 10) gives the centre (520,
// 360). On false, out is left untouched.
bool CScopeView::ReticlePlacementFor(const QRect& imageRect, ReticlePlacement& out) const
{
    if (m_reticlePos.x() < 0 || m_reticlePos.y() < 0)
        return false;
    out.imageRect = imageRect;
    out.centre = QPoint(ZoomedLength(m_reticlePos.x(), m_zoom) + imageRect.left(),
                        ZoomedLength(m_reticlePos.y(), m_zoom) + imageRect.top());
    // The gap follows the screen's DPI, not the zoom.
    out.gapX = ScaleDpiX(3);
    out.gapY = ScaleDpiY(3);
    return true;
}

void CScopeView::DrawCrosshairsGdi(QPainter& painter, const QRect& imageRect) const
{
    ReticlePlacement p;
    if (ReticlePlacementFor(imageRect, p))
        DrawReticleStrokes(painter, CrosshairsStrokes(p), p.centre, ReticleColour());
}

void CScopeView::DrawCircleReticleGdi(QPainter& painter, const QRect& imageRect) const
{
    ReticlePlacement p;
    if (ReticlePlacementFor(imageRect, p))
        DrawReticleStrokes(painter, CircleReticleStrokes(p), p.centre, ReticleColour());
}

void CScopeView::DrawHoleReticleGdi(QPainter& painter, const QRect& imageRect) const
{
    ReticlePlacement p;
    if (ReticlePlacementFor(imageRect, p))
        DrawReticleStrokes(painter, HoleReticleStrokes(p), p.centre, ReticleColour());
}

// Goes by the style, not the mouse mode; ReticleNone falls to the default and paints nothing.
void CScopeView::DrawReticle(QPainter& painter, const QRect& imageRect) const
{
    if (m_kind != ViewLive)
        return;
    switch (m_reticleStyle) {
    case ReticleCrosshairs:
        DrawCrosshairsGdi(painter, imageRect);
        break;
    case ReticleCircle:
        DrawCircleReticleGdi(painter, imageRect);
        break;
    case ReticleCircleHole:
        DrawHoleReticleGdi(painter, imageRect);
        break;
    default:
        break;
    }
}
