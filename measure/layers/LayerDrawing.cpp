// Drawing every layer of a controller on either road, and the handles of the selection.
#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/layers/ShapeSpatialIndex.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/D2DRenderTarget.h"
#include "measure/shapes/GdiDeviceContext.h"
#include "measure/shapes/Shape.h"

#include "platform/win/ScreenDpi.h"

// Paints the layers in list order through Direct2D or through GDI, then the handles of the
// selected shapes, so that these lie over all layers. Hidden layers are left out on screen but
// painted when the target is an image, where the handles are left out instead. Both roads follow
// these rules; the GDI one also sets up a label font for image output.
void MeasureController::DrawLayersD2D(D2DRenderTarget& target, bool intoImage,
                                      const QRectF& clipImage)
{
    D2DSolidBrush brush;
    for (const auto& layer : m_layers) {
        if (!layer->IsVisible() && !intoImage)
            continue;
        const auto& shapes = layer->shapes();
        if (clipImage.isEmpty()) {
            for (const auto& s : shapes)
                s->DrawD2D(target, brush, intoImage);
            continue;
        }
        // Candidates are positions in shapes(), so the index has to match the list's present
        // order.
        for (int32_t i : SpatialIndex(*layer).CandidatesIn(clipImage))
            shapes[size_t(i)]->DrawD2D(target, brush, intoImage);
    }
    if (!intoImage && m_viewState.handlesShown)
        for (Shape* s : m_viewState.selection)
            s->DrawHandlesD2D(target, brush);
}

void MeasureController::DrawLayers(GdiDeviceContext& dc, int32_t mode, int32_t fontPoints,
                                   int32_t fontStyle)
{
    const COLORREF oldText = dc.GetTextColor();
    const bool intoImage = mode != 0;
    if (intoImage) {
        LOGFONTW lf =
            MeasureDefaults.labelFont ? MeasureDefaults.labelFont->logfont : MenuFontLogFont();
        // A negative height asks GDI for the character height, not the cell height.
        lf.lfHeight = -PointsToPixelsY(fontPoints);
        lf.lfWeight = fontStyle == 1 ? 700 : fontStyle == 2 ? 900 : 400;
        m_imageFont = CreateFontIndirect(lf);
    }
    for (const auto& layer : m_layers) {
        if (!layer->IsVisible() && !intoImage)
            continue;
        for (const auto& s : layer->shapes())
            s->DrawGdi(dc, intoImage);
    }
    if (!intoImage && m_viewState.handlesShown)
        for (Shape* s : m_viewState.selection)
            s->DrawHandlesGdi(dc);
    dc.SetTextColor(oldText);
    // The image font lives for this call only, so later drawing does not pick it up.
    m_imageFont.reset();
}
