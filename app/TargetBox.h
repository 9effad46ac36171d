// The toolbar's observation-target box: its items and which one shows the current target.
#pragma once

#include <QString>
#include <QStringList>

// The current target's text when no target is chosen.
inline const QString NoTarget = QStringLiteral("NA");

// The box lists the targets in order and then the "ids_na" item. The item of the current
// target; the last ("ids_na") item when the current target is "NA" or not in the list.
int TargetBoxIndex(const QStringList& targets, const QString& current);

// The target an item of the box stands for: its name, or "NA" for the "ids_na" item and any
// index outside the list.
QString TargetOfBoxIndex(const QStringList& targets, int index);
