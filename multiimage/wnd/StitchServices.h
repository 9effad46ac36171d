// What the live stitching window asks of the main frame, installed by the main frame.
#pragma once

#include <cstdint>
#include <functional>

class CScopeFrame;

// The Freeze command of the live stitching view (shared with the live window's freeze).
inline constexpr uint32_t StitchFreezeCommand = 31246;

struct StitchServices {
    // The stitcher's state in the status bar's stitch-state pane (0: none).
    std::function<void(uint32_t state)> showStateIcon;
    // Stitching of the window ended with its result kept: the window is an image window now.
    std::function<void(CScopeFrame* frame)> stitchingEnded;
};

StitchServices& TheStitchServices();
