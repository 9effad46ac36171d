// Callbacks of the capture library's start-up record.
#include "app/TesvikCallbacks.h"

#include "platform/pixolan/Pixolan.h"

void OnTesvikTriggerFrame()
{
    // Triggered captures go to the live window, which joins with the capture road.
}

int DemosaicMethod(bool liveCameraUsable, int32_t cameraOption18, uint8_t bitDepth)
{
    if (!liveCameraUsable)
        return 0;
    if (cameraOption18 == 4)
        return 2;
    if (cameraOption18 == 1 && bitDepth == 8)
        return 1;
    return 0;
}

void OnTesvikDemosaic(int32_t fourcc, uint32_t width, uint32_t height, const void* input,
                      void* output, uint8_t bitDepth)
{
    // The live window, which knows its camera's demosaic option, joins with the capture road;
    // until then no live camera is usable and the method is the default one.
    const int method = DemosaicMethod(false, 0, bitDepth);
    pixolan_demosaic(input, output, width, height, bitDepth, fourcc, 0, method);
}
