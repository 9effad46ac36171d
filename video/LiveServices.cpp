// The live window's services: one record the application fills at start-up.
#include "video/LiveServices.h"

LiveServices& TheLiveServices()
{
    static LiveServices services;
    return services;
}
