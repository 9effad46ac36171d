// What the live stitching window asks of the main frame.
#include "multiimage/wnd/StitchServices.h"

StitchServices& TheStitchServices()
{
    static StitchServices services;
    return services;
}
