// The measurement-tool commands of the image view and the kind current in every view.
#include "view/ToolCommands.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// Maps command ids to measurement kinds, group buttons to the kinds they hold and commands to
// their menu captions, using fixed tables searched from front to back. Beside them it keeps one
// mutable value, the kind shared by the views, which is 0 until set. Looking up a command does not
// change that value: a caller passes the kind found to SetCurrentToolKind itself. The tables
// repeat the same ids and kinds, so a new tool has to be entered in each one that concerns it.
int32_t CurrentKind = 0;

// Each kind appears once, and the entries follow the order of ToolMenuPaths. The array size is
// written out: after adding a pair it must grow too, and a size too large would leave {0, 0} pairs
// that map id 0 to kind 0.
constexpr std::array<std::pair<uint32_t, int32_t>, 40> KindOfCommand = {{
    {30864, 1},  {30851, 3},  {30850, 4},  {30852, 2},  {31017, 5},  {31019, 20}, {31020, 19},
    {30887, 30}, {31475, 27}, {31514, 29}, {31515, 28}, {31642, 40}, {30925, 10}, {30936, 23},
    {31660, 39}, {30924, 11}, {30934, 18}, {31669, 41}, {31624, 6},  {31623, 33}, {31621, 7},
    {31626, 32}, {31622, 31}, {30928, 13}, {30930, 14}, {30931, 15}, {31589, 16}, {31590, 17},
    {31434, 22}, {31433, 21}, {30932, 12}, {30858, 9},  {31191, 8},  {31192, 34}, {31442, 24},
    {31443, 25}, {31573, 35}, {31574, 38}, {31571, 36}, {31572, 37},
}};
constexpr std::pair<uint32_t, int32_t> ArrowCommand = {31474, 26};

// An initializer_list does not own its elements. The braces of the table below initialise the
// aggregates directly, which keeps the element arrays alive as long as the table.
struct Group {
    uint32_t id;
    std::initializer_list<int32_t> kinds;
};

// No kind is in two groups, and kinds such as 1, 2 or 5 are in none.
const Group Groups[] = {
    {30849, {3, 4}},      {31661, {10, 23, 39, 40}}, {30944, {11, 18, 41}}, {30854, {6, 33}},
    {30856, {7, 31, 32}}, {30927, {13, 14, 15}},     {30933, {16, 17}},     {30947, {21, 22}},
    {30857, {8, 34}},     {1261, {24, 25}},
};

} // namespace

const std::vector<ToolMenuPath>& ToolMenuPaths()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Captions left out become null, and commands of one popup stand together and repeat
    // its caption exactly.
    static const std::vector<ToolMenuPath> paths = {
        {30864, {"Ob&ject Select"}},
        {30851, {"A&ngle", "&3 Points"}},
        {30850, {"A&ngle", "&4 Points"}},
        {30852, {"&Point"}},
        {31017, {"&Line", "&Arbitrary"}},
        {31019, {"&Line", "&Horizontal"}},
        {31020, {"&Line", "&Vertical"}},
        {30887, {"&Line", "&Multipoint Connection"}},
        {31475, {"Line (&3 Points)", "&Arbitrary"}},
        {31514, {"Line (&3 Points)", "&Horizontal"}},
        {31515, {"Line (&3 Points)", "&Vertical"}},
        {31642, {"Pa&rallel", "&3 Points"}},
        {30925, {"Pa&rallel", "&4 Points"}},
        {30936, {"Pa&rallel", "&8 Points"}},
        {31660, {"Pa&rallel", "&Arbitrary"}},
        {30924, {"&Vertical", "&4 Points"}},
        {30934, {"&Vertical", "&3 Points"}},
        {31669, {"&Vertical", "&Arbitrary"}},
        {31624, {"Rectan&gle", "&2 Points"}},
        {31623, {"Rectan&gle", "&3 Points"}},
        {31621, {"Ell&ipse", "&2 Points"}},
        {31626, {"Ell&ipse", "&3 Points"}},
        {31622, {"Ell&ipse", "&5 Points"}},
        {30928, {"&Circle", "&Center+Radius"}},
        {30930, {"&Circle", "&2 Points"}},
        {30931, {"&Circle", "&3 Points"}},
        {31589, {"Ann&ulus", "&Center+Radius"}},
        {31590, {"Ann&ulus", "&3 Points"}},
        {31434, {"Two Circle&s", "&Center+Radius"}},
        {31433, {"Two Circle&s", "&3 Points"}},
        {30932, {"&Arc"}},
        {30858, {"&Text"}},
        {31191, {"Pol&ygon", "&Multipoint Connection"}},
        {31192, {"Pol&ygon", "&Random Connection"}},
        {31442, {"Curv&e", "&Random Connection"}},
        {31443, {"Curv&e", "&Multipoint Connection"}},
        {31573, {"E&xtras", "&Profile Degree"}},
        {31574, {"E&xtras", "&Flatness Ratio"}},
        {31571, {"E&xtras", "&Hollowness", "&Circle Hollowness"}},
        {31572, {"E&xtras", "&Hollowness", "&Polygon Hollowness"}},
        {31474, {"Arro&w"}},
    };
    return paths;
}

std::optional<int32_t> ToolCommandKind(uint32_t id)
{
    if (id == ArrowCommand.first)
        return ArrowCommand.second;
    for (const auto& [command, kind] : KindOfCommand)
        if (command == id)
            return kind;
    return std::nullopt;
}

// The result has three states: 30849 with kind 3 gives true, with kind 5 false, and 30851 gives
// nullopt because it is a command. Testing the optional itself tells only whether id is a group
// button.
std::optional<bool> ToolGroupHoldsKind(uint32_t id, int32_t kind)
{
    for (const Group& g : Groups)
        if (g.id == id)
            return std::find(g.kinds.begin(), g.kinds.end(), kind) != g.kinds.end();
    return std::nullopt;
}

int32_t CurrentToolKind()
{
    return CurrentKind;
}

// Stores the value unchecked and notifies nobody; views see it when they next ask.
void SetCurrentToolKind(int32_t kind)
{
    CurrentKind = kind;
}

bool ToolKindRefreshesProfile(int32_t kind)
{
    // These are the kinds of object select (1), the two line popups (5, 19, 20, 27 to 30), the
    // polygons (8, 34) and the curves (24, 25).
    switch (kind) {
    case 1:
    case 5:
    case 8:
    case 19:
    case 20:
    case 24:
    case 25:
    case 27:
    case 28:
    case 29:
    case 30:
    case 34:
        return true;
    default:
        return false;
    }
}
