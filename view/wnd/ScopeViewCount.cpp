// The image view's side of automatic counting: the segmentation it owns, the counting dialog,
// labels, the colour reading for the tool windows and the counting region.
#include "view/wnd/ScopeView.h"

#include "count/CountDepth.h"
#include "count/CountResults.h"
#include "platform/i18n/I18n.h"
#include "platform/pixolan/ZivaSegm.h"
#include "ui/ProgramCursors.h"
#include "view/LabelCanvas.h"
#include "view/UndoHistory.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"

#include <QApplication>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// Connects an image view to automatic object counting and owns the segmentation handle m_segm.
// StartSegmentation creates the handle when a run or a colour reading first needs it;
// EndSegmentation frees it and clears the selection, categories and split state that go with it.
// When results change, labels are rendered for m_image, the display cache is dropped and the
// viewport repaints. Edits to the image must pass through PrepareImageEdit, which ends the
// segmentation first.
struct FreeObjects {
    void operator()(SegmObject* p) const noexcept { std::free(p); }
};

} // namespace

bool CScopeView::CanCountObjects() const
{
    // An existing segmentation is enough; otherwise the image must be 8-bit grey or deeper than 8
    // bits. Images of 1 or 4 bits and 8-bit colour palettes are refused.
    if (m_segm)
        return true;
    if (!m_image)
        return false;
    const int bits = m_image->header.biBitCount;
    return (bits == 8 && IsGreyDib(m_image.get())) || bits > 8;
}

void CScopeView::OnObjectCount()
{
    if (m_countAutoDlg || !CanCountObjects() || m_kind == ViewLive || m_kind == ViewPlayback)
        return;
    if (!TheViewServices().createCountAutoDialog)
        return;
    CloseAllViewToolWindows();
    QWidget* dialog = TheViewServices().createCountAutoDialog(this);
    if (!dialog)
        return;
    m_countAutoDlg = dialog;
    // Null if the dialog does not implement the link; the colour reading functions then return
    // early.
    m_countLink = dynamic_cast<CountDialogLink*>(dialog);
    viewport()->update();
}

void CScopeView::StartSegmentation()
{
    // Callers may call this freely, as a running segmentation is kept. They must check m_segm
    // afterwards, because it stays null without an image or when the start fails.
    if (m_segm || !m_image)
        return;
    SnapshotUneditedImage(this, m_image.get());
    const CountGlobalSettings& g = TheCountGlobalSettings();
    m_segm = ziva_segm_init(m_image.get(), g.os, g.withholes, g.shape);
    if (!m_segm)
        return;
    // One serial goes to both the segmentation's first entry and the undo step, so the two can be
    // matched.
    const int32_t serial = NextUndoSerial();
    ziva_segm_split_add(m_segm, m_image.get(), nullptr, 0, serial);
    PushUndoStep(this, i18n_string(QStringLiteral("ids_objcount")), nullptr, UndoSegmentationStart,
                 serial);
}

void CScopeView::EndSegmentation()
{
    if (m_segm) {
        ziva_segm_fini(m_segm);
        m_segm = nullptr;
        // Undo steps made for this segmentation have nothing to act on once the handle is freed.
        DropSegmentationSteps(this);
    }
    m_selectedObjects.clear();
    m_autoCountCategories.clear();
    m_splitMode = false;
    m_splitDrawing = false;
    m_splitPoints.clear();
    if (QWidget* dialog = m_countAutoDlg) {
        OnCountAutoDialogGone();
        dialog->close();
    }
    // Without a segmentation the result list empties.
    if (TheViewServices().countResultsChanged)
        TheViewServices().countResultsChanged(this);
}

// Call before changing pixels.
void CScopeView::PrepareImageEdit()
{
    if (m_segm) {
        // Needs the live handle, so it comes before EndSegmentation frees it.
        if (m_image)
            ziva_segm_inimg(m_segm, m_image.get());
        EndSegmentation();
        InvalidateDisplayCache();
    }
    SnapshotUneditedImage(this, m_image.get());
}

void CScopeView::RunSegmentation(const CountAutoParam& param, const SegmParams& params)
{
    StartSegmentation();
    if (!m_segm)
        return;
    // Method 2 without any values has nothing to segment by, so no request is built and the
    // segmentation's input image is asked for instead.
    if (param.method == 2 && param.v.empty()) {
        ziva_segm_inimg(m_segm, m_image.get());
    } else {
        const SegmRequest request = BuildSegmRequest(param);
        ziva_segm_render(m_segm, m_image.get(), &request, &params);
    }
    InvalidateDisplayCache();
    viewport()->update();
}

// Labels come first, then the cache is dropped, so the next paint is built from the labelled
// image.
void CScopeView::RefreshCountOutput()
{
    RenderCountLabels();
    InvalidateDisplayCache();
    viewport()->update();
    if (IsActiveView())
        UpdateHistogramPane(true);
}

void CScopeView::OnSegmentationChanged()
{
    // Object numbers of the old result may no longer fit. A leftover selection would also make
    // RenderCountLabels skip the new objects not in it.
    m_selectedObjects.clear();
    RefreshCountOutput();
    if (TheViewServices().countResultsChanged)
        TheViewServices().countResultsChanged(this);
}

void CScopeView::RenderCountLabels()
{
    if (!m_segm || !m_image)
        return;
    SegmObject* raw = nullptr;
    const int count = ziva_segm_result(m_segm, nullptr, &raw);
    // Takes over the returned array at once, so the early returns below release it with free().
    const std::unique_ptr<SegmObject, FreeObjects> objects(raw);
    if (count <= 0 || !raw)
        return;
    const CountGlobalSettings& g = TheCountGlobalSettings();
    // With label mode 2 only selected objects are labelled, so an empty selection leaves nothing
    // to draw.
    if (g.label == 2 && m_selectedObjects.empty())
        return;
    LabelCanvas canvas;
    CreateLabelCanvas(canvas, m_image.get());
    if (canvas.IsEmpty())
        return;
    const double unitRatio =
        TheViewServices().lengthUnitRatio ? TheViewServices().lengthUnitRatio() : 0;
    // A resolution not above CalibrationEpsilon counts as uncalibrated and is passed as 0.
    const double factor =
        CountScale(unitRatio, m_info.resolution > CalibrationEpsilon ? m_info.resolution : 0);
    const int32_t precision = TheViewServices().pixelScaleTextSetup
                                  ? TheViewServices().pixelScaleTextSetup().decimals
                                  : 2;
    const int32_t height = m_image->header.biHeight;
    for (int i = 0; i < count; ++i) {
        const SegmObject& o = raw[i];
        const bool selected = std::find(m_selectedObjects.begin(), m_selectedObjects.end(),
                                        o.number) != m_selectedObjects.end();
        // An empty selection means all objects; otherwise those outside it get no label.
        if (!m_selectedObjects.empty() && !selected)
            continue;
        const QString text = CountLabelText(o, g.label, g.labeltype, factor, precision);
        uint32_t colour = 0xFFFFFF;
        bool xorMode = true;
        // The category's own colour is used only in label mode 1 and for an index inside the list.
        // A negative or too large category keeps white in XOR mode.
        if (g.label == 1 && o.category >= 0 && size_t(o.category) < m_autoCountCategories.size()) {
            colour = m_autoCountCategories[size_t(o.category)].extra.labelcolor;
            xorMode = false;
        }
        // Rounds to whole pixels and flips the vertical axis: in an image 480 high, y = 9 becomes
        // 479 - 9 + 0.5 = 470.5, cut to 470, and x = 12.6 becomes 13.
        canvas.DrawLabel(text.toStdU16String(), int32_t(o.x + 0.5f),
                         int32_t(height - 1 - o.y + 0.5f), colour, xorMode);
    }
}

void CScopeView::OutputSegmentedObjects(const std::vector<int32_t>& ids)
{
    if (!m_segm)
        return;
    std::vector<int32_t> kept;
    for (int32_t id : ids)
        if (id >= 0)
            kept.push_back(id);
    // An unchanged selection costs no redraw. The order counts: 3, 5 and 5, 3 are different lists.
    if (kept == m_selectedObjects)
        return;
    m_selectedObjects = std::move(kept);
    // Goes before RefreshCountOutput, which draws the labels for the same image.
    ziva_segm_outimg(m_segm, m_image.get());
    RefreshCountOutput();
}

void CScopeView::OnCountUnitChanged()
{
    if (!m_segm || !m_image)
        return;
    // In this mode only the result list is told of the new unit; the selection stays, which
    // OnSegmentationChanged would clear.
    if (TheCountGlobalSettings().label == 2) {
        if (TheViewServices().countResultsChanged)
            TheViewServices().countResultsChanged(this);
        return;
    }
    ziva_segm_outimg(m_segm, m_image.get());
    OnSegmentationChanged();
}

void CScopeView::ApplyCountRoi()
{
    if (!m_segm || !m_image)
        return;
    const CountRoiCorners roi =
        ComputeCountRoi(m_countRoiEnabled, hasFlag(ViewFlag::SelectionShown), m_selection,
                        m_image->header.biWidth, m_image->header.biHeight);
    // A non-zero return is taken as a changed result, which clears the selection and redraws; zero
    // leaves the display alone.
    if (ziva_segm_roi(m_segm, m_image.get(), roi.x0, roi.y0, roi.x1, roi.y1) != 0)
        OnSegmentationChanged();
    // Counting by region without a usable selection puts the mouse into selection mode, so that
    // the user can draw one.
    if (roi.missing && m_mouseMode != MouseImageSelect)
        SetMouseMode(MouseImageSelect);
}

void CScopeView::ToggleCountRoi()
{
    m_countRoiEnabled = !m_countRoiEnabled;
    // Applied on switching off as well, so the segmentation gets the new corners in both cases.
    ApplyCountRoi();
    if (TheViewServices().updateCommandUi)
        TheViewServices().updateCommandUi();
}

// Three values of -1 mean no reading: no dialog, no open tool, a point off the image or no
// segmentation. Merely reading a colour can start a segmentation, and with it push an undo step.
std::array<int32_t, 3> CScopeView::GetCountColorAt(const QPoint& client)
{
    std::array<int32_t, 3> out{-1, -1, -1};
    if (!m_countAutoDlg || !m_countLink)
        return out;
    const CountDialogLink::Tool tool = m_countLink->OpenTool();
    if (tool == CountDialogLink::Tool::None)
        return out;
    // A copy, because ClientToImage converts the point in place.
    QPoint p = client;
    if (!ClientToImage(p))
        return out;
    StartSegmentation();
    if (!m_segm)
        return out;
    const bool cube = tool == CountDialogLink::Tool::ColorCube;
    const int32_t rgb = (cube || tool == CountDialogLink::Tool::HistogramRgb) ? 1 : 0;
    // Only the colour cube reads with the chosen averaging index; the other tools pass 1.
    ziva_segm_pos(m_segm, rgb, p.x(), p.y(), cube ? m_colorAverageIndex : 1, &out[0], &out[1],
                  &out[2]);
    return out;
}

// True means the click is used up. With a histogram tool that happens too, though only the colour
// cube takes a sample.
bool CScopeView::CountMouseDown(const QPoint& client)
{
    if (!m_countAutoDlg || !m_countLink || !m_colorSamplingArmed)
        return false;
    const CountDialogLink::Tool tool = m_countLink->OpenTool();
    if (tool == CountDialogLink::Tool::None)
        return false;
    const std::array<int32_t, 3> reading = GetCountColorAt(client);
    if (reading[0] < 0)
        return false;
    if (tool == CountDialogLink::Tool::ColorCube)
        m_countLink->AddColorSample(reading.data());
    return true;
}

void CScopeView::CountMouseMove(const QPoint& client)
{
    if (!m_countAutoDlg || !m_countLink)
        return;
    const CountDialogLink::Tool tool = m_countLink->OpenTool();
    if (tool == CountDialogLink::Tool::None)
        return;
    const bool histogram = tool != CountDialogLink::Tool::ColorCube;
    // Histogram tools follow the pointer at once, while the colour cube does so only when sampling
    // is armed.
    if (IsPointOnImage(client) && (m_colorSamplingArmed || histogram)) {
        viewport()->setCursor(ProgramCursor(CursorId::ColorPick));
        const std::array<int32_t, 3> reading = GetCountColorAt(client);
        m_countLink->ShowPixelColor(reading[0], reading[1], reading[2]);
    } else if (m_colorSamplingArmed) {
        // Off the image, -1 in all three channels tells the dialog there is no colour to show.
        m_countLink->ShowPixelColor(-1, -1, -1);
    }
}
