// The image views' pixel-scale services the application installs: the Resolution dialog with
// the length units, and what the pixel-scale pane of the status bar shows beside the scale.
#pragma once

class RegistryProfile;

// Installs askPixelScale and pixelScaleTextSetup into the view services.
void InstallViewScaleServices(RegistryProfile* profile);
