// The fixed zoom commands.
#include "view/ViewCommands.h"

#include "view/ViewGeometry.h"

// Turns a fixed zoom command into one signed number that a caller can test by sign. Commands and
// their Accel counterparts share a case, so Zoom25 and Accel25 both give 25 and cannot drift
// apart.
int32_t ZoomCommandValue(uint32_t id)
{
    switch (id) {
    case ViewCmd::Zoom10:
        return 10;
    case ViewCmd::Zoom20:
    case ViewCmd::Accel20:
        return 20;
    case ViewCmd::Zoom25:
    case ViewCmd::Accel25:
        return 25;
    case ViewCmd::Accel33:
        return 33;
    case ViewCmd::Zoom50:
    case ViewCmd::Accel50:
        return 50;
    case ViewCmd::Zoom75:
        return 75;
    case ViewCmd::Zoom100:
    case ViewCmd::ActualSize:
    case ViewCmd::AccelActualSize:
        return 100;
    case ViewCmd::Zoom150:
        return 150;
    case ViewCmd::Zoom200:
        return 200;
    case ViewCmd::Zoom300:
        return 300;
    case ViewCmd::Zoom400:
        return 400;
    case ViewCmd::FitToWidth:
        return FitWidth;
    case ViewCmd::FitToHeight:
        return FitHeight;
    case ViewCmd::FitToWindow:
    case ViewCmd::BestFit:
    case ViewCmd::AccelFit:
        return FitWindow;
    // ZoomIn and ZoomOut land here too, as they name no fixed ratio. 0 is free for this because
    // percentages are above it and fit modes below.
    default:
        return 0;
    }
}
