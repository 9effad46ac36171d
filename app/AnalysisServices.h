// The analysis windows' services the application installs: the image dialogs of the views
// (curves, range, binary, pseudo colour), the hooks of the analysis commands and the histogram
// pane's road to the views and the camera.
#pragma once

#include <cstdint>

class CHistogramPane;

void InstallAnalysisServices();
// The camera object's histogram slot (counts of every processed frame), called by the pane.
void RegisterCameraHistogram(void* camera, void (*callback)(const uint32_t*, int32_t, void*),
                             void* context);
