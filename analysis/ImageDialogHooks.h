// What the analysis commands ask of the image view they work on, installed by the application
// at start-up (tests install their own).
#pragma once

#include "analysis/GraphData.h"
#include "image/PackedDib.h"

#include <QString>

#include <functional>
#include <vector>

class QWidget;

struct ImageDialogHooks {
    // The view's image as a new undo step with the label.
    std::function<void(QWidget* view, const QString& label)> pushUndo;
    // The image of the view's current undo step back in the view.
    std::function<void(QWidget* view)> restoreCurrent;
    // The view redraws after its image changed in place.
    std::function<void(QWidget* view)> refresh;
    // A copy of the image in a new image window.
    std::function<void(const PackedDib* image)> openNewImage;
    // The line profile's samples of a view: the largest level, 0 without samples, −1 without a
    // line or polyline selected.
    std::function<int(QWidget* view, std::vector<COLORREF16>& samples)> getProfileSamples;
    // The window's client area as the screen shows it (the graph's Copy and Capture).
    std::function<PackedDibPtr(const QWidget* window)> captureWindow;
};

ImageDialogHooks& TheImageDialogHooks();
