// Icons of the frame's commands: the style's standard icons and small drawn pictograms.
#pragma once

#include <QIcon>

#include <cstdint>

class QStyle;

// A null icon when the command has no picture (the button then shows its text).
QIcon CommandIcon(uint32_t id, const QStyle* style);

// The program's icon from res/icons.
QIcon ApplicationIcon();
