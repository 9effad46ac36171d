// The ROI box the user drags on the live view reaches the camera pane's ROI panel.
#pragma once

#include <functional>

class CCameraPane;

// Installs the live services' ROI notice: the pane's ROI panel, when the pane has one, shows the
// dragged box as its selection.
void InstallRoiSelectionRoute(std::function<CCameraPane*()> pane);
