// Row helpers the shapes share when they fill the property grid.
#pragma once

#include <QString>

class PropertyRowList;

// "..." for an empty text, a text of at most 4 characters whole, else its first character and
// "..."; with trim, trailing white space goes first.
QString AbbreviateText(const QString& text, bool trim = false);

// "ids_slope" (result 3): -dy / dx in the single form; 0 when dy is 0; "ids_na" when dx is 0.
void AddSlopeRow(PropertyRowList& rows, double dx, double dy);

// The localised "not available" text.
QString NotAvailableText();
