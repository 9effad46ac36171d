// Item choice of the observation-target box.
#include "app/TargetBox.h"

int TargetBoxIndex(const QStringList& targets, const QString& current)
{
    // "NA" skips the search, so even a listed target of that name selects the last item.
    if (current != NoTarget) {
        const qsizetype at = targets.indexOf(current);
        if (at >= 0)
            return int(at);
    }
    // One past the last target: 3 with three targets.
    return int(targets.size());
}

QString TargetOfBoxIndex(const QStringList& targets, int index)
{
    if (index < 0 || index >= targets.size())
        return NoTarget;
    return targets[index];
}
