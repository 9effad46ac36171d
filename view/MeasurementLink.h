// What an image view asks of its measurement controller; empty until measurements are attached.
#pragma once

#include "browser/reports/ReportData.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

class QPainter;
struct PackedDib;
struct ViewTransform;

// What the view hands to the current measurement tool in the tool mode. Abort ends a gesture
// without applying it (the view lost the mouse).
enum class ToolMouseEvent { LeftDown, Move, LeftUp, RightDown, RightUp, Abort };

// The one selected shape of the current layer when it is a line or a polyline: its points in
// image pixels and whether it closes on its first point.
struct ProfileShape {
    std::vector<QPoint> points;
    bool closed = false;
};

// Each member may be empty: the view then has no layers, no calibration and nothing to
// store, and keeps a loaded measurement blob for the controller to take later.
struct MeasurementLink {
    std::function<int32_t()> layerCount;
    // The controller's calibration resolution (pixels per metre, 0 = none).
    std::function<double()> resolution;
    std::function<void(double pixelsPerMetre)> setResolution;
    // The measurement blob of the layers and calibration; empty when there is nothing, no value
    // when the shapes could not be written.
    std::function<std::optional<std::vector<uint8_t>>()> writeBlob;
    // Loads a blob from the image file at path (empty when it came from elsewhere); false when
    // it is not a valid blob. Its error messages name the file.
    // True when the whole blob was read. cutShort: the file said the blob is longer than the
    // bytes given (the shapes before the cut are kept).
    std::function<bool(const uint8_t* bytes, size_t size, const QString& path, bool cutShort)>
        readBlob;
    // The image changed size.
    std::function<void(int32_t width, int32_t height)> setImageBounds;
    // The pixels the shapes' intensity statistics read (null when the view has none); given
    // again after every change of the image.
    std::function<void(const PackedDib* image)> setPixelSource;
    // The crop origin moved by (dx, dy) image pixels: every shape moves by (-dx, -dy) to stay
    // on its features.
    std::function<void(int32_t dx, int32_t dy)> offsetAllShapes;
    // Draws the visible layers over the image.
    std::function<void(QPainter& painter, const ViewTransform& transform)> draw;
    // The measurement list's rows of every layer, as reports take them.
    std::function<ReportTable()> reportTable;
    // After reportTable(): true when every value it holds was at hand. Otherwise false, and a
    // note with Cancel shows the wait over owner while the missing values are computed in the
    // background; then runs once they have arrived, unless the user cancelled.
    std::function<bool(QWidget* owner, std::function<void()> then)> reportValuesReady;
    // Shapes in all layers (export commands need at least one).
    std::function<int32_t()> shapeCount;
    // Draws every layer at image scale with the export font size and weight (0..2); when
    // absent, draw() is used.
    std::function<void(QPainter& painter, const ViewTransform& transform, int32_t fontSize,
                       int32_t fontWeight)>
        drawForExport;
    // The view became the active one: the measurement panes show its controller.
    std::function<void()> activate;
    // The controller's image bounds are not empty (the tools can draw).
    std::function<bool()> hasImageBounds;
    // A tool was chosen (SelectMeasureTool): the tool's pending state is reset and, for
    // object select without a current layer, layer 0 becomes current.
    std::function<void(int32_t kind)> toolChosen;
    // Mouse input of the tool mode for the current tool; with no current layer a drawing
    // tool's first button-down makes layer 0 current or adds a layer first.
    std::function<void(ToolMouseEvent event, const QPoint& client, Qt::KeyboardModifiers keys)>
        toolMouse;
    // The keys of the tool mode (repeat count, ToolKey flags); true when the tool used the key.
    std::function<bool(uint32_t key, uint32_t repeat, uint32_t keyFlags)> toolKey;
    // Ends the shape a tool is building before something else takes the user away (message
    // 1144, a save, a report): kept and finished when its points are all placed, else dropped.
    std::function<void()> finishTool;
    // A tool of this view is building a shape: from its first press until the shape is done.
    std::function<bool()> toolDrawing;
    // The measurement commands of the view other than the tool choices: run (true when the id
    // is theirs), enabled state and check state (nullopt: not theirs).
    std::function<bool(uint32_t id)> command;
    std::function<std::optional<bool>(uint32_t id)> commandState;
    std::function<std::optional<bool>(uint32_t id)> commandCheck;
    // The line profile's shape (it becomes the active selected shape); nullopt without exactly
    // one selected line or polyline.
    std::function<std::optional<ProfileShape>()> profileShape;
};
