// The rulers' context menu: the length units (microscope edition), the grid styles, Divide,
// Remove All, Add Preset and the presets; commands go to the frame's view.
#pragma once

#include <QPoint>

class CScopeView;
class QMenu;
class QWidget;

// Unit commands of the menu: the pixel unit, then unit k at LengthUnitCommandFirst + k.
inline constexpr uint32_t LengthUnitCommandFirst = 31162;
// The main frame's unit choices end here: 31174 is Customize Toolbar, 31175 the unit
// customisation and 31176 on the zoom commands, so units past the twelfth get no item.
inline constexpr uint32_t LengthUnitCommandLast = 31173;

// Builds the menu for the view (enabled states and check marks as the view decides); the
// caller owns it.
QMenu* BuildGridContextMenu(CScopeView* view, QWidget* parent);
