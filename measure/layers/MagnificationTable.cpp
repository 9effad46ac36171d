// The program-wide magnification table and its lookups.
#include "measure/layers/MagnificationTable.h"

#include "measure/layers/LengthUnit.h"

#include <cmath>

// Holds the program-wide magnification table and answers how much of a table is in use and what
// scale the active entry gives. Name lookups and the index clamp rest on the entries in use being
// an unbroken run from slot 0. The calibration getters go through ActiveEntry instead, which
// checks just the active slot, so a stale index or an unusable resolution reads as no calibration.
MagnificationTable Magnifications{};
int32_t ActiveMagnification = -1;

int32_t CountMagnificationsInUse(const MagnificationTable& table)
{
    int32_t n = 0;
    while (n < kMagnificationSlots && table[size_t(n)].name[0] != 0)
        ++n;
    return n;
}

int32_t ClampMagnificationIndex(int32_t index, const MagnificationTable& table)
{
    const int32_t n = CountMagnificationsInUse(table);
    // An empty table has no last entry to clamp to.
    if (n <= 0)
        return index;
    if (index < 0)
        return -1;
    return index >= n ? n - 1 : index;
}

bool UsableResolution(double resolution)
{
    return std::isfinite(resolution) && resolution > 0;
}

namespace {

// The pointer aims into Magnifications itself and shows later changes to the slot; the getters use
// it at once and do not keep it.
const MagnificationEntry* ActiveEntry()
{
    if (ActiveMagnification < 0 || ActiveMagnification >= kMagnificationSlots)
        return nullptr;
    const MagnificationEntry& e = Magnifications[size_t(ActiveMagnification)];
    // A damaged or hand-edited file must not hand out a scale that divides by zero later.
    if (e.name[0] == 0 || !UsableResolution(e.resolution))
        return nullptr;
    return &e;
}

} // namespace

double GetActiveCalibrationScale(int32_t first, int32_t second)
{
    const MagnificationEntry* e = ActiveEntry();
    if (!e)
        return 0.0;
    // An image half as wide as the frame has half as many pixels per metre: 1000000 with first
    // 2000 and second 1000 gives 500000.
    if (first != 0 && second != 0)
        return e->resolution * double(second) / double(first);
    return e->resolution;
}

bool TryGetActiveCalibrationScale(double& resolution)
{
    const MagnificationEntry* e = ActiveEntry();
    resolution = e ? e->resolution : 0.0;
    return e != nullptr;
}

bool ActiveMagnificationEntry(QString& name, double& resolution)
{
    const MagnificationEntry* e = ActiveEntry();
    if (!e)
        return false;
    name = MagnificationName(*e);
    resolution = e->resolution;
    return true;
}

QString MagnificationName(const MagnificationEntry& entry)
{
    return UnitText(entry.name, std::size(entry.name));
}

QString MagnificationUnit(const MagnificationEntry& entry)
{
    return UnitText(entry.unitAbbreviation, std::size(entry.unitAbbreviation));
}

void SetMagnificationEntry(MagnificationEntry& entry, const QString& name, double resolution,
                           const QString& unitAbbreviation)
{
    SetUnitText(entry.name, std::size(entry.name), name);
    entry.resolution = resolution;
    SetUnitText(entry.unitAbbreviation, std::size(entry.unitAbbreviation), unitAbbreviation);
}

int32_t FindMagnification(const MagnificationTable& table, const QString& name, int32_t skip)
{
    const int32_t n = CountMagnificationsInUse(table);
    // Skipping an index lets an entry be checked against the others without matching itself.
    for (int32_t i = 0; i < n; ++i)
        if (i != skip &&
            MagnificationName(table[size_t(i)]).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
