// Coordinate conversion and selection test of the view state.
#include "measure/layers/MeasureViewState.h"

#include "app/ui/ScreenDpi.h"

#include <algorithm>

bool MeasureViewState::IsSelected(const Shape* s) const
{
    return s && std::find(selection.begin(), selection.end(), s) != selection.end();
}

POINT MeasureViewState::ViewToImage(POINT v) const
{
    return POINT{MulDiv(v.x - originX, zoomDenominator, zoomNumerator),
                 MulDiv(v.y - originY, zoomDenominator, zoomNumerator)};
}

POINT MeasureViewState::ImageToView(POINT i) const
{
    return POINT{MulDiv(i.x, zoomNumerator, zoomDenominator) + originX,
                 MulDiv(i.y, zoomNumerator, zoomDenominator) + originY};
}

double MeasureViewState::Zoom() const
{
    return zoomDenominator != 0 ? double(zoomNumerator) / double(zoomDenominator) : 1.0;
}
