// The measurement-tool commands of the image view: which command picks which measurement kind,
// the toolbar's group buttons, and the kind current in every view.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The kind a tool command picks; nullopt for other commands.
std::optional<int32_t> ToolCommandKind(uint32_t id);
// Whether a group button of the main toolbar holds kind; nullopt when id is no group button.
std::optional<bool> ToolGroupHoldsKind(uint32_t id, int32_t kind);

// Where a tool command sits on the Measure menu: its captions from the outermost popup to the
// command itself (unused places null). Entries are in menu order.
struct ToolMenuPath {
    uint32_t id;
    std::array<const char*, 3> captions;
};
const std::vector<ToolMenuPath>& ToolMenuPaths();

// One kind for the whole program, shared by all views (0 before any tool was chosen).
int32_t CurrentToolKind();
void SetCurrentToolKind(int32_t kind);

// Kinds that draw a shape (2..42); kind 1 selects shapes.
inline constexpr int32_t ObjectSelectKind = 1;
inline bool IsDrawingToolKind(int32_t kind)
{
    return kind >= 2 && kind <= 42;
}
// Kinds after which the line-profile dialog of the view refreshes.
bool ToolKindRefreshesProfile(int32_t kind);
