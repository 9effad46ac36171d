// Tone-mapping and demosaic list items and the option values behind them.
#include "camerapane/MiscSwitches.h"

#include <cstddef>

int ToneMappingItemOfCurve(int32_t curve)
{
    if (curve == 0)
        return 2;
    if (curve == 1)
        return 1;
    return 0;
}

int32_t CurveOfToneMappingItem(int item)
{
    if (item == 2)
        return 0;
    if (item == 1)
        return 1;
    return 2;
}

int DemosaicItemOfMethod(int32_t method)
{
    for (std::size_t i = 0; i < DemosaicItems.size(); ++i)
        if (DemosaicItems[i].method == method)
            return int(i);
    return 0;
}
