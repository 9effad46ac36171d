// The program's private clipboard format of shapes and groups: the key text, the shape records
// and the group records of the newest blob version.
#pragma once

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

class CLayer;
class Shape;

// The registered name of the format; the block starts with it and its terminating zero.
inline constexpr char kShapeClipboardKey[] = "{B939DD61-0BE0-45aa-8801-4B731FD1F92C}";

// The block of the shapes (in list order) and of their layer's groups whose first member is in
// the list; empty for no shapes or when a shape fails to serialise.
std::vector<uint8_t> BuildShapeClipboardBlock(const std::vector<Shape*>& shapes);
// Reads a block into the layer: the shapes on top, selected, groups whose members all came
// along. The number of shapes pasted (0 when the block is not ours or is damaged: nothing
// changes then).
int32_t PasteShapeClipboardBlock(CLayer& layer, std::span<const uint8_t> block);

// The system clipboard (silent failures).
void CopyShapesToClipboard(const std::vector<Shape*>& shapes);
bool IsShapeClipboardAvailable();
int32_t PasteShapesFromClipboard(CLayer& layer);
