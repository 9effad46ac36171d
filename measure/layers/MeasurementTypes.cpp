// The measurement-type catalogue held by the program.
#include "measure/layers/MeasurementTypes.h"

std::vector<std::unique_ptr<MeasurementType>>& MeasurementTypeCatalogue()
{
    static std::vector<std::unique_ptr<MeasurementType>> list;
    return list;
}

MeasurementType* FindMeasurementType(const std::string& guid)
{
    for (const auto& t : MeasurementTypeCatalogue())
        if (t->guid == guid)
            return t.get();
    return nullptr;
}
