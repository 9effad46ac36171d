// What an image view asks of its measurement controller; empty until measurements are attached.
#pragma once

#include <QPoint>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QPainter;
struct ViewTransform;

// Each member may be empty: the view then has no layers, no calibration and nothing to
// store, and keeps a loaded measurement blob for the controller to take later.
struct MeasurementLink {
    std::function<int32_t()> layerCount;
    // The controller's calibration resolution (pixels per metre, 0 = none).
    std::function<double()> resolution;
    std::function<void(double pixelsPerMetre)> setResolution;
    // The measurement blob of the layers and calibration; empty when there is nothing.
    std::function<std::vector<uint8_t>()> writeBlob;
    // Loads a blob (from an image file); false when it is not a valid blob.
    std::function<bool(const uint8_t* bytes, size_t size)> readBlob;
    // The image changed size.
    std::function<void(int32_t width, int32_t height)> setImageBounds;
    // The crop origin moved by (dx, dy) image pixels: every shape moves by (-dx, -dy) to stay
    // on its features.
    std::function<void(int32_t dx, int32_t dy)> offsetAllShapes;
    // Draws the visible layers over the image.
    std::function<void(QPainter& painter, const ViewTransform& transform)> draw;
    // Shapes in all layers (export commands need at least one).
    std::function<int32_t()> shapeCount;
    // Draws every layer at image scale with the export font size and weight (0..2); when
    // absent, draw() is used.
    std::function<void(QPainter& painter, const ViewTransform& transform, int32_t fontSize,
                       int32_t fontWeight)>
        drawForExport;

    // Tool mode: the measurement tools take the mouse (client points; flags 4 Shift, 8 Control)
    // and the keys (repeat count, ToolKey flags). toolKey answers whether it used the key.
    enum class Mouse { LeftDown, LeftUp, Move, RightDown, RightUp };
    std::function<void(Mouse event, uint32_t flags, QPoint client)> toolMouse;
    std::function<bool(uint32_t key, uint32_t repeat, uint32_t keyFlags)> toolKey;
    // Abandons the shape a tool is building (message 1144, a new image window).
    std::function<void()> cancelTool;
    // The measurement commands of the view: run (true when the id is theirs), enabled state
    // and check state (nullopt: not theirs).
    std::function<bool(uint32_t id)> command;
    std::function<std::optional<bool>(uint32_t id)> commandState;
    std::function<std::optional<bool>(uint32_t id)> commandCheck;
};
