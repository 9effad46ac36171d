// The Scale Bar command of the controller.
#include "measure/layers/Layer.h"
#include "measure/layers/LengthUnit.h"
#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasureHost.h"
#include "measure/shapes/Scalebar.h"

// Asks the host for a length and adds a scale bar of that length at the image point. Without a
// usable resolution or unit ratio the length is in pixels, otherwise in the current unit. A
// missing or declined prompt or too small a length returns null before any layer is made.
Shape* MeasureController::InsertScaleBar(POINT imagePoint)
{
    constexpr double kEpsilon = 2.220446049250313e-16;
    const double ratio = CurrentLengthUnit >= 0 && CurrentLengthUnit < kLengthUnitSlots
                             ? LengthUnits[size_t(CurrentLengthUnit)].ratio
                             : -1.0;
    const bool inPixels = m_resolution <= kEpsilon || ratio <= 0;
    double value = inPixels ? 100 : 0;
    const auto& ask = MeasureHost().askScaleBarLength;
    if (!ask || !ask(inPixels, value))
        return nullptr;
    if (inPixels ? value <= 0 : value <= kEpsilon)
        return nullptr;
    if (!m_currentLayer) {
        if (m_layers.empty())
            AddLayer();
        else
            SetCurrentLayer(0);
    }
    auto bar = std::make_unique<Scalebar>(imagePoint);
    if (inPixels) {
        bar->SetLengthMetres(0);
        bar->SetLengthPixels(int32_t(value));
    } else {
        // The ratio is units per metre: at ratio 1000, an entry of 5 is stored as 0.005 metres.
        bar->SetLengthMetres(value / ratio);
        bar->SetLengthPixels(-1);
    }
    Shape* s = m_currentLayer->AddShape(std::move(bar));
    if (m_viewState.handlesShown && !m_viewState.IsSelected(s))
        m_viewState.Select(s, true, false, false);
    NotifyModified();
    return s;
}
