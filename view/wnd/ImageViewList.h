// The program-wide list of open image views (still, SER, live stitching and live EDF kinds).
#pragma once

#include "platform/win/WindowMessage.h"

#include <QString>

#include <vector>

class CScopeView;

// In the order the views were made.
const std::vector<CScopeView*>& ImageViews();
// Adds a view unless it is in the list already.
void RegisterImageView(CScopeView* view);
// Removes every occurrence of a view that goes away.
void UnregisterImageView(CScopeView* view);
// Every view in the program's windows, live views included, found among the widgets. The view
// type has no meta-object of its own, so each scroll area is checked for being a view.
std::vector<CScopeView*> AllScopeViews();
// The view whose message window has that handle; null when none.
CScopeView* FindViewByWindow(WindowHandle window);
// The first view whose document path equals path ignoring case; null when none.
CScopeView* FindImageViewByPath(const QString& path);
