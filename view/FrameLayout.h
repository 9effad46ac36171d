// Layout of an image frame: the two rulers, the view and, for SER and playback windows, the bottom
// band.
#pragma once

#include <QRect>
#include <QSize>

struct FrameLayoutInput {
    QSize client;         // the frame's client size
    int ruler = 20;       // ruler thickness T (DPI-scaled)
    int bandHeight = 20;  // bottom-bar height B (DPI-scaled)
    bool slider = false;  // the frame has a seek slider (SER and playback windows)
    bool toolbar = false; // the frame has a playback toolbar of toolbarSize
    QSize toolbarSize;
    bool status = false; // the frame has the playback status text
};

struct FrameLayout {
    QRect horizontalRuler;
    QRect verticalRuler;
    QRect view;
    QRect slider;  // empty without a slider or when the band does not fit
    QRect toolbar; // empty without a toolbar
    QRect status;  // empty without a status text
};

FrameLayout ComputeFrameLayout(const FrameLayoutInput& in);
