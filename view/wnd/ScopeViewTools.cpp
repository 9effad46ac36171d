// CScopeView: the measurement-tool commands and the toolbar's group buttons, Copy of the image,
// the Resolution and DPI commands, and the cursor crosshair of the tool mode.
#include "view/wnd/ScopeView.h"

#include "image/PrintResolution.h"
#include "imageops/GeometryOps.h"
#include "ui/widgets/SmallDialogs.h"
#include "view/CrosshairLines.h"
#include "view/ToolCommands.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "ui/widgets/DragSource.h"
#include "view/wnd/GridContextMenu.h"
#include "view/wnd/ScopeFrame.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>

#include <cmath>

// Makes kind the current measuring tool and puts the mouse in tool mode, or changes nothing when
// the view is empty. Object selection also needs a layer; a missing layerCount callback counts as
// zero layers and so refuses it too.
void CScopeView::SelectMeasureTool(int32_t kind)
{
    if (!HasContent())
        return;
    const int32_t layers = m_measure.layerCount ? m_measure.layerCount() : 0;
    if (kind == ObjectSelectKind && layers < 1)
        return;
    m_mouseMode = MouseTools;
    SetMouseMode(MouseTools);
    SetCurrentToolKind(kind);
    if (m_measure.toolChosen)
        m_measure.toolChosen(kind);
    viewport()->update();
}

// True means the id belongs here, not that something changed: a refused tool or a cancelled dialog
// still returns true. False is left for ids that none of the three stages (tools, length units,
// switch) knows.
bool CScopeView::OnToolCommand(uint32_t id)
{
    if (const std::optional<int32_t> kind = ToolCommandKind(id)) {
        SelectMeasureTool(*kind);
        return true;
    }
    // The unit commands have consecutive ids, so the offset from the first is the unit itself:
    // first + 2 selects unit 2. ToolCheckState() uses the same subtraction and must stay in step.
    if (id >= LengthUnitCommandFirst && id <= LengthUnitCommandLast) {
        if (TheViewServices().setCurrentLengthUnit)
            TheViewServices().setCurrentLengthUnit(int32_t(id - LengthUnitCommandFirst));
        // Ruler labels and a calibrated grid follow the unit.
        if (m_frame)
            m_frame->RepaintRulers();
        viewport()->update();
        return true;
    }
    switch (id) {
    case ViewCmd::EditCopy:
        CopyImageToClipboard();
        return true;
    case ViewCmd::Resolution: {
        if (!CanEditImage() || !TheViewServices().askPixelScale)
            return true;
        // Starts at the present scale, so a dialog that leaves it alone gives a difference of 0
        // and nothing is set.
        double chosen = m_info.resolution;
        if (TheViewServices().askPixelScale(m_info.resolution, chosen, this) &&
            std::abs(chosen - m_info.resolution) >= CalibrationEpsilon)
            SetPixelScale(chosen);
        return true;
    }
    case ViewCmd::ImageDpi:
        OnImageDpi();
        return true;
    case ViewCmd::Calibrate:
        OnCalibrate();
        return true;
    case ViewCmd::GreyCalibration:
        OnGreyCalibration();
        return true;
    default:
        return false;
    }
}

// Whether the command is enabled; nullopt means that this view has no say about the id, which
// differs from false (known but disabled).
std::optional<bool> CScopeView::ToolCommandState(uint32_t id) const
{
    if (const std::optional<int32_t> kind = ToolCommandKind(id)) {
        // The same layer condition as in SelectMeasureTool(), so the button is not offered where
        // the command would be refused.
        if (*kind == ObjectSelectKind)
            return HasContent() && m_measure.layerCount && m_measure.layerCount() > 0;
        return HasContent() && m_measure.hasImageBounds && m_measure.hasImageBounds();
    }
    // Tests whether there is an answer, not what it is: an optional holding false still passes.
    // The kind 0 therefore has no effect on the result, only on the answer that is dropped.
    if (ToolGroupHoldsKind(id, 0))
        return HasContent();
    switch (id) {
    case ViewCmd::EditCopy:
        // Shapes are copied by the measurement side once a layer exists; the image road here.
        if (m_kind == ViewLive || m_kind == ViewPlayback)
            return std::nullopt;
        return m_image != nullptr;
    case ViewCmd::Resolution:
    case ViewCmd::ImageDpi:
        return CanEditImage();
    case ViewCmd::Calibrate:
        return CanCalibrate();
    case ViewCmd::GreyCalibration:
        return CanGreyCalibrate();
    default:
        return std::nullopt;
    }
}

std::optional<bool> CScopeView::ToolCheckState(uint32_t id) const
{
    if (const std::optional<int32_t> kind = ToolCommandKind(id))
        return m_mouseMode == MouseTools && CurrentToolKind() == *kind;
    if (const std::optional<bool> holds = ToolGroupHoldsKind(id, CurrentToolKind()))
        return *holds;
    if (id >= LengthUnitCommandFirst && id <= LengthUnitCommandLast)
        return TheViewServices().currentLengthUnit &&
               TheViewServices().currentLengthUnit() == int32_t(id - LengthUnitCommandFirst);
    return std::nullopt;
}

void CScopeView::CopyImageToClipboard()
{
    if (!m_image)
        return;
    // Owns the cut-out and is declared outside the block so that it lives until the clipboard data
    // is made; copied merely points at it or at the view's image.
    PackedDibPtr part;
    const PackedDib* copied = m_image.get();
    if (hasFlag(ViewFlag::SelectionShown) && !m_selection.isEmpty()) {
        // The selection's edges rounded to the nearest pixel.
        const int32_t l = int32_t(std::lround(m_selection.left()));
        const int32_t t = int32_t(std::lround(m_selection.top()));
        const int32_t r = int32_t(std::lround(m_selection.right()));
        const int32_t b = int32_t(std::lround(m_selection.bottom()));
        // The size is the difference of the rounded edges, not a rounded width: edges 10.4 and
        // 20.6 become 10 and 21, so 11 columns are copied. If the cut fails the clipboard keeps
        // its content; the whole image is not copied instead.
        part = CopyDibRect(m_image.get(), l, t, r - l, b - t);
        if (!part)
            return;
        copied = part.get();
    }
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(MakeImageMimeData(copied));
}

// Changes the header's two density fields only; the pixels stay as they are, so a repaint is
// enough.
void CScopeView::OnImageDpi()
{
    if (!CanEditImage())
        return;
    // The header stores pixels per metre (300 DPI is about 11811). The comparison below is made in
    // DPI, so accepting the dialog unchanged leaves the stored value untouched instead of writing
    // back a converted one.
    const int32_t before = DpiOfPixelsPerMetre(m_image->header.biXPelsPerMeter);
    CDpiDlg dlg(before, this);
    if (dlg.exec() != QDialog::Accepted || dlg.dpi() == before)
        return;
    const int32_t ppm = PixelsPerMetreOfDpi(dlg.dpi());
    m_image->header.biXPelsPerMeter = ppm;
    m_image->header.biYPelsPerMeter = ppm;
    // The other kinds of view take the new density without being marked as modified.
    if (m_kind == ViewStill || m_kind == ViewSer || m_kind == ViewLiveStitch ||
        m_kind == ViewLiveEdf)
        SetFlag(ViewFlag::ImageModified, true);
    viewport()->update();
}

void CScopeView::DrawCrosshair(QPainter& painter) const
{
    if (m_mouseMode != MouseTools || !m_crosshairShown)
        return;
    const int gap = ViewProfileInt(QStringLiteral("imgMouse"), QStringLiteral("hv"), -1);
    const std::vector<QLine> lines = CrosshairLines(m_crosshair, viewport()->rect(), gap);
    if (lines.empty())
        return;
    // The painter belongs to the caller, so its pen is put back after the lines are drawn.
    painter.save();
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLines(lines.data(), int(lines.size()));
    painter.restore();
}
