// The program's own cursors, drawn from its SVG resources: 153 erasing manual count marks,
// 172 adding them, 490 drawing a split line, 491 picking a colour for automatic counting.
#pragma once

#include <QCursor>

#include <cstdint>

// The cursor of that resource id, made once and kept; the cross cursor for an id without a
// picture (or when the picture cannot be drawn).
QCursor ProgramCursor(uint32_t id);

namespace CursorId {
inline constexpr uint32_t ManualErase = 153;
inline constexpr uint32_t ManualMark = 172;
inline constexpr uint32_t SplitLine = 490;
inline constexpr uint32_t ColorPick = 491;
} // namespace CursorId
