// The status-bar panes of each child kind: ids, order, widths, icons.
#pragma once

#include "app/ChildFrameKind.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

enum class PaneWidth {
    Fixed,      // value is the width in pixels
    Weight,     // share of the maximised width by weight among all weights of the layout
    Measured,   // width of the pane's sample text (weight still counts in the sum)
    Screen1024, // value/1024 of the maximised width
};

struct StatusPaneDef {
    uint32_t id = 0;
    bool stretch = false;
    PaneWidth rule = PaneWidth::Fixed;
    int32_t value = 0; // pixels, weight or n/1024
    int32_t icon = 0;  // small icon resource id, 0 none, -1 the application icon
};

std::vector<StatusPaneDef> StatusBarLayout(int32_t kind, bool astronomy);

// Width of a measured pane's sample text in pixels (the caller measures with the bar's font).
using MeasurePaneText = std::function<int32_t(const QString& text)>;
// Scales a length at 96 DPI to the screen.
using ScaleDpi = std::function<int32_t(int32_t pixelsAt96)>;

// What the widths of the live window's temperature and magnification panes depend on.
struct PaneWidthContext {
    bool cameraTemperature = false; // the live camera reports a temperature
    bool celsius = true;            // the program's temperature unit
    // Name and resolution of every magnification entry.
    std::vector<std::pair<QString, double>> magnifications;
};

// The pixel width of every pane of a layout for a maximised window of maxWidth pixels.
std::vector<int32_t> ComputePaneWidths(const std::vector<StatusPaneDef>& panes, int32_t maxWidth,
                                       const MeasurePaneText& measure, const ScaleDpi& scale,
                                       const PaneWidthContext& context = {});

// The commands a double-click on a pane gives, in order (none for most panes).
std::vector<uint32_t> PaneDoubleClickCommands(uint32_t paneId);

// The icon resource of a stitch state: 1 -> 176, 2 and 4 -> 178, 3 -> 177; 0 for none.
int32_t StitchStateIcon(uint32_t state);

// The sample text a measured pane is sized for.
QString MeasuredPaneSample(uint32_t paneId);
