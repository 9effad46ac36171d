// MeasureViewState: zoom, origin and selection of the view that shows a controller.
#pragma once

#include "measure/shapes/WinRecords.h"
#include "platform/win/WindowMessage.h"

#include <cstdint>
#include <vector>

class MeasureController;
class Shape;

struct MeasureViewState {
    WindowHandle viewWindow; // the controller's window; null for a detached controller
    MeasureController* owner = nullptr;
    int32_t zoomNumerator = 1;
    int32_t zoomDenominator = 1;
    int32_t originX = 0; // view position of image coordinate (0, 0)
    int32_t originY = 0;
    int32_t handlesShown = 0;
    std::vector<Shape*> selection; // not owned; shapes of the current layer, in selection order
    int32_t activeSelectionIndex = -1;
    int32_t partIndex = -1;

    bool IsSelected(const Shape* s) const;

    // Selects a shape (null: none) after clearing the selection unless keep; with wholeGroup a
    // grouped shape brings every member of its group. With announce, a changed set announces
    // SelectionChanged and, when not empty, SelectionNotEmpty.
    void Select(Shape* shape, bool announce, bool keep, bool wholeGroup);
    // Replaces the selection by the listed shapes (nothing when all are already selected).
    void SelectShapes(const std::vector<Shape*>& shapes);
    // The selection becomes exactly the listed shapes, in list order (none: empty); a changed
    // set announces as Select does.
    void SetSelection(const std::vector<Shape*>& shapes);
    // Empties the selection, repainting; no announcement.
    void ClearSelection();
    // Drops every entry of the shape, repainting; no announcement.
    void Deselect(const Shape* shape);
    // Ends a mouse move or reshape of the selection: caches drop, two or more shapes announce
    // ShapesEdited.
    void FinishEdit();
    // Announces SelectionChanged (and SelectionNotEmpty) when the sorted sets differ.
    void AnnounceIfChanged(std::vector<Shape*> before);

    // View point to image point: (v - origin) x denominator / numerator, rounded (MulDiv).
    POINT ViewToImage(POINT v) const;
    // Image point to view point: i x numerator / denominator + origin, rounded (MulDiv).
    POINT ImageToView(POINT i) const;
    // The zoom as a double.
    double Zoom() const;
};
