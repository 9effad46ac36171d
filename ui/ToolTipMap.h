// The program-wide table of toolbar tooltips by command id, and the tooltip rule of plain buttons.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// One entry of a toolbar's tooltip table; a table ends with an entry whose command id is 0.
struct ToolTipEntry {
    uint32_t commandId;
    const char* key; // "ids_" localisation key of the tooltip
};

// Adds each entry up to the terminating 0 whose text is found and not empty; a command
// that already has a tooltip keeps its first one (the first toolbar to register a command
// decides its tooltip for the whole run).
void RegisterToolTips(const ToolTipEntry* table);

// The registered text of a command.
std::optional<QString> RegisteredToolTip(uint32_t commandId);

// The tooltip a toolbar button shows: the registered text; else, outside menu mode and when
// the button has text, the text with every "&" removed, cut at the first tab and with every
// "..." removed; else nothing (the toolkit's own text is used).
std::optional<QString> ToolBarButtonToolTip(uint32_t commandId, const QString& buttonText,
                                            bool menuMode);

// Drops every registered tooltip (tests only: the table lives for the whole run).
void ClearToolTipsForTest();
