// Coordinate conversion and selection test of the view state.
#include "measure/layers/MeasureViewState.h"

#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/shapes/Shape.h"
#include "platform/win/ScreenDpi.h"

#include <algorithm>

// Converts points between view and image pixels, and keeps the selection as a list of shape
// pointers it does not own. Select and SetSelection take a sorted copy of the list before changing
// it, then hand that copy to AnnounceIfChanged to detect a real change. ClearSelection and
// Deselect request a repaint but announce nothing. Repaints and events go through owner and are
// skipped when it is null.
bool MeasureViewState::IsSelected(const Shape* s) const
{
    return s && std::find(selection.begin(), selection.end(), s) != selection.end();
}

// The origin is in view pixels, so it comes off before scaling. MulDiv rounds: at zoom 2/1 and
// origin 10, view x 15 gives image 3, which ImageToView turns into 16.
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

namespace {

// Sorting by address makes the comparison ignore the order of selection.
std::vector<Shape*> SortedCopy(const std::vector<Shape*>& v)
{
    std::vector<Shape*> s = v;
    std::sort(s.begin(), s.end());
    return s;
}

} // namespace

// The comparison holds only if before is already sorted, as SortedCopy leaves it.
void MeasureViewState::AnnounceIfChanged(std::vector<Shape*> before)
{
    if (SortedCopy(selection) == before || !owner)
        return;
    owner->Announce(MeasureEvent::SelectionChanged, &viewWindow);
    if (!selection.empty())
        owner->Announce(MeasureEvent::SelectionNotEmpty);
}

void MeasureViewState::Select(Shape* shape, bool announce, bool keep, bool wholeGroup)
{
    std::vector<Shape*> before = SortedCopy(selection);
    if (!keep)
        ClearSelection();
    if (shape) {
        CLayer* layer = shape->layer();
        const ShapeGroup* group = wholeGroup && layer ? layer->GroupOf(shape) : nullptr;
        if (group && !group->members.empty()) {
            for (Shape* m : group->members)
                if (!IsSelected(m))
                    selection.push_back(m);
        } else {
            selection.push_back(shape);
        }
        if (owner)
            owner->InvalidateView();
    }
    if (announce)
        AnnounceIfChanged(std::move(before));
}

void MeasureViewState::SelectShapes(const std::vector<Shape*>& shapes)
{
    // A list already wholly selected leaves a larger selection intact; an empty list goes on and
    // clears it.
    if (!shapes.empty() &&
        std::all_of(shapes.begin(), shapes.end(), [this](Shape* s) { return IsSelected(s); }))
        return;
    SetSelection(shapes);
}

void MeasureViewState::SetSelection(const std::vector<Shape*>& shapes)
{
    std::vector<Shape*> before = SortedCopy(selection);
    ClearSelection();
    // The test runs against the growing list, so a, b, a selects a and b once each.
    for (Shape* s : shapes)
        if (!IsSelected(s))
            selection.push_back(s);
    if (owner)
        owner->InvalidateView();
    AnnounceIfChanged(std::move(before));
}

void MeasureViewState::ClearSelection()
{
    if (!selection.empty() && owner)
        owner->InvalidateView();
    selection.clear();
}

void MeasureViewState::Deselect(const Shape* shape)
{
    const auto n = std::erase(selection, shape);
    if (n && owner)
        owner->InvalidateView();
}

void MeasureViewState::FinishEdit()
{
    const bool one = selection.size() == 1;
    for (Shape* s : selection)
        s->OnChanged(false, one);
    // Three shapes give three OnChanged calls with one false, then a single ShapesEdited with
    // count 3 and no layer or positions.
    if (selection.size() >= 2 && owner) {
        const ShapeChange change{0, int32_t(selection.size()), -1, 0, nullptr};
        owner->Announce(MeasureEvent::ShapesEdited, &change);
    }
}
