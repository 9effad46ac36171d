// The program-wide list of open image views (still, SER, live stitching and live EDF kinds).
#pragma once

#include <QString>

#include <vector>

class CScopeView;

// In the order the views were made.
const std::vector<CScopeView*>& ImageViews();
// Adds a view unless it is in the list already.
void RegisterImageView(CScopeView* view);
// Removes every occurrence of a view that goes away.
void UnregisterImageView(CScopeView* view);
// The first view whose document path equals path ignoring case; null when none.
CScopeView* FindImageViewByPath(const QString& path);
