// The rulers' context menu: the length units (microscope edition), the grid styles, Divide,
// Remove All, Add Preset and the presets; commands go to the frame's view.
#pragma once

#include <QPoint>
#include <QString>

struct ViewLengthUnit;
class CScopeView;
class QMenu;
class QWidget;

// Unit commands of the menu: the pixel unit, then unit k at LengthUnitCommandFirst + k.
inline constexpr uint32_t LengthUnitCommandFirst = 31162;
// The main frame's unit choices end here: 31174 is Customize Toolbar, 31175 the unit
// customisation and 31176 on the zoom commands, so units past the twelfth get no item.
inline constexpr uint32_t LengthUnitCommandLast = 31173;

// The menu text of length unit k as the unit lists show it: the pixel unit's name, any other
// "name (abbreviation)"; ampersands doubled so that they show as themselves.
QString LengthUnitMenuText(const ViewLengthUnit& unit, size_t k);

// Builds the menu for the view (enabled states and check marks as the view decides); the
// caller owns it.
QMenu* BuildGridContextMenu(CScopeView* view, QWidget* parent);
