// The built-in kernel library, built once from its cell patterns.
#include "imageops/Kernel.h"

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// One library entry as written: cells top row first, rows separated by '/',
// '.' for a cell without a point, 'X' for a point of weight 0, else a weight.
struct KernelPattern {
    // Points at a string literal, so the built record can borrow the pointer for the whole run.
    const char16_t* name;
    // Each row must have at least as many cells as the first one, because Build takes the width
    // from the first row and indexes the other rows by it without a check.
    const char* cells;
    int anchorX = -1; // -1: the centre
    int anchorY = -1;
    int bias = 0;
};

// Patterns of the indexed library, in index order.
const KernelPattern kIndexed[PredefinedKernelCount] = {
    {u"Circle 3x3", "X X X / X X X / X X X"},
    {u"Circle 5x5", ". X X X . / X X X X X / X X X X X / X X X X X / . X X X ."},
    {u"Circle 7x7", ". . X X X . . / . X X X X X . / X X X X X X X / X X X X X X X / "
                    "X X X X X X X / . X X X X X . / . . X X X . ."},
    {u"Circle 11x11", ". . . X X X X X . . . / . . X X X X X X X . . / . X X X X X X X X X . / "
                      "X X X X X X X X X X X / X X X X X X X X X X X / X X X X X X X X X X X / "
                      "X X X X X X X X X X X / X X X X X X X X X X X / . X X X X X X X X X . / "
                      ". . X X X X X X X . . / . . . X X X X X . . ."},
    {u"Colomn 1x3", "X / X / X"},
    {u"Cross 3x3", ". X . / X X X / . X ."},
    {u"hipass 3x3", "-1 -1 -1 / -1 9 -1 / -1 -1 -1"},
    {u"hipass 5x5",
     ". -1 -1 -1 . / -1 -1 -1 -1 -1 / -1 -1 21 -1 -1 / -1 -1 -1 -1 -1 / . -1 -1 -1 ."},
    {u"hipass 7x7",
     ". . -1 -1 -1 . . / . -1 -1 -1 -1 -1 . / -1 -1 -1 -1 -1 -1 -1 / "
     "-1 -1 -1 37 -1 -1 -1 / -1 -1 -1 -1 -1 -1 -1 / . -1 -1 -1 -1 -1 . / . . -1 -1 -1 . ."},
    {u"higauss 5x5", ". -1 -1 -1 . / -1 . 2 . -1 / -1 2 5 2 -1 / -1 . 2 . -1 / . -1 -1 -1 ."},
    {u"higauss 7x7",
     ". . -1 -1 -1 . . / . -1 -1 . -1 -1 . / -1 -1 2 4 2 -1 -1 / -1 . 4 10 4 . -1 / "
     "-1 -1 2 4 2 -1 -1 / . -1 -1 . -1 -1 . / . . -1 -1 -1 . ."},
    {u"higauss 9x9",
     "-1 . -1 -3 -4 -3 -1 . -1 / . -2 -7 -8 -7 -8 -7 -2 . / -1 -7 -5 3 7 3 -5 -7 -1 / "
     "-3 -8 3 19 27 19 3 -8 -3 / -4 -7 7 27 42 27 7 -7 -4 / -3 -8 3 19 27 19 3 -8 -3 / "
     "-1 -7 -5 3 7 3 -5 -7 -1 / . -2 -7 -8 -7 -8 -7 -2 . / -1 . -1 -3 -4 -3 -1 . -1"},
    {u"horzedge 3x3", "-1 -2 -1 / . . . / 1 2 1"},
    {u"horzedge 5x5", "-1 -1 -1 -1 -1 / -1 -1 -1 -1 -1 / . . . . . / 1 1 1 1 1 / 1 1 1 1 1"},
    {u"horzedge 7x7", "-1 -1 -1 -1 -1 -1 -1 / -1 -1 -1 -1 -1 -1 -1 / -1 -1 -1 -1 -1 -1 -1 / "
                      ". . . . . . . / 1 1 1 1 1 1 1 / 1 1 1 1 1 1 1 / 1 1 1 1 1 1 1"},
    {u"laplace 3x3", "-1 -1 -1 / -1 8 -1 / -1 -1 -1"},
    {u"laplace 5x5", ". -1 -1 -1 . / -1 . 1 . -1 / -1 1 8 1 -1 / -1 . 1 . -1 / . -1 -1 -1 ."},
    {u"laplace 7x7", "-1 -1 -1 -1 -1 -1 -1 / -1 -1 -1 -1 -1 -1 -1 / -1 -1 -1 -1 -1 -1 -1 / "
                     "-1 -1 -1 48 -1 -1 -1 / -1 -1 -1 -1 -1 -1 -1 / -1 -1 -1 -1 -1 -1 -1 / "
                     "-1 -1 -1 -1 -1 -1 -1"},
    {u"lopass 3x3", "1 1 1 / 1 . 1 / 1 1 1"},
    {u"lopass 5x5", "1 1 1 1 1 / 1 1 1 1 1 / 1 1 1 1 1 / 1 1 1 1 1 / 1 1 1 1 1"},
    {u"lopass 7x7", "1 1 1 1 1 1 1 / 1 1 1 1 1 1 1 / 1 1 1 1 1 1 1 / 1 1 1 1 1 1 1 / "
                    "1 1 1 1 1 1 1 / 1 1 1 1 1 1 1 / 1 1 1 1 1 1 1"},
    {u"Ring 3x3", "X X X / X . X / X X X"},
    {u"Ring 5x5", ". X X X . / X X . X X / X . . . X / X X . X X / . X X X ."},
    {u"Ring 7x7", ". . X X X . . / . X X X X X . / X X . . . X X / X X . . . X X / "
                  "X X . . . X X / . X X X X X . / . . X X X . ."},
    {u"Row 3x1", "X X X"},
    {u"Row 5x1", "X X X X X"},
    {u"Row 7x1", "X X X X X X X"},
    {u"sculpt ", "-1 . . / . . . / . . 1", -1, -1, 128},
    {u"Square 2x2", "X X / X X", 0, 0},
    {u"Square 3x3", "X X X / X X X / X X X"},
    {u"Square 5x5", "X X X X X / X X X X X / X X X X X / X X X X X / X X X X X"},
    {u"Square 7x7", "X X X X X X X / X X X X X X X / X X X X X X X / X X X X X X X / "
                    "X X X X X X X / X X X X X X X / X X X X X X X"},
    {u"tophat 3x3", "-1 -1 -1 / -1 8 -1 / -1 -1 -1"},
    {u"tophat 5x5", ". -1 -1 -1 . / -1 -1 3 -1 -1 / -1 3 4 3 -1 / -1 -1 3 -1 -1 / . -1 -1 -1 ."},
    {u"tophat 7x7",
     ". . -1 -1 -1 . . / . -1 -1 -1 -1 -1 . / -1 -1 3 3 3 -1 -1 / -1 -1 3 4 3 -1 -1 / "
     "-1 -1 3 3 3 -1 -1 / . -1 -1 -1 -1 -1 . / . . -1 -1 -1 . ."},
    {u"unsharp 3x3", "-1 -1 -1 / -1 17 -1 / -1 -1 -1"},
    {u"unsharp 5x5",
     "-1 -1 -1 -1 -1 / -1 -1 -1 -1 -1 / -1 -1 49 -1 -1 / -1 -1 -1 -1 -1 / -1 -1 -1 -1 -1"},
    {u"unsharp 7x7", "-1 -1 -1 -1 -1 -1 -1 / -1 -1 -1 -1 -1 -1 -1 / -1 -1 -1 -1 -1 -1 -1 / "
                     "-1 -1 -1 97 -1 -1 -1 / -1 -1 -1 -1 -1 -1 -1 / -1 -1 -1 -1 -1 -1 -1 / "
                     "-1 -1 -1 -1 -1 -1 -1"},
    {u"variance 3x3", "1 1 1 / 1 . 1 / 1 1 1"},
    {u"vertedge 3x3", "-1 . 1 / -2 . 2 / -1 . 1"},
    {u"vertedge 5x5", "-1 -1 . 1 1 / -1 -1 . 1 1 / -1 -1 . 1 1 / -1 -1 . 1 1 / -1 -1 . 1 1"},
    {u"vertedge 7x7", "-1 -1 -1 . 1 1 1 / -1 -1 -1 . 1 1 1 / -1 -1 -1 . 1 1 1 / -1 -1 -1 . 1 1 1 / "
                      "-1 -1 -1 . 1 1 1 / -1 -1 -1 . 1 1 1 / -1 -1 -1 . 1 1 1"},
    {u"well 3x3", "1 1 1 / 1 -8 1 / 1 1 1"},
    {u"well 5x5", ". 1 1 1 . / 1 1 -3 1 1 / 1 -3 -4 -3 1 / 1 1 -3 1 1 / . 1 1 1 ."},
    {u"well 7x7", ". . 1 1 1 . . / . 1 1 1 1 1 . / 1 1 -3 -3 -3 1 1 / 1 1 -3 -4 -3 1 1 / "
                  "1 1 -3 -3 -3 1 1 / . 1 1 1 1 1 . / . . 1 1 1 . ."},
};

// Kept apart from kIndexed, so these kernels have no library index and FindPredefinedKernel does
// not see them. Their weights sum to 16, 52 and 140.
const KernelPattern kGauss[3] = {
    {u"gauss 3x3", "1 2 1 / 2 4 2 / 1 2 1"},
    {u"gauss 5x5", "1 1 2 1 1 / 1 2 4 2 1 / 2 4 8 4 2 / 1 2 4 2 1 / 1 1 2 1 1"},
    {u"gauss 7x7", "1 1 2 2 2 1 1 / 1 2 2 4 2 2 1 / 2 2 4 8 4 2 2 / 2 4 8 16 8 4 2 / "
                   "2 2 4 8 4 2 2 / 1 2 2 4 2 2 1 / 1 1 2 2 2 1 1"},
};

// Storage of one built record; the KERNAL points into it.
struct BuiltKernel {
    // Points and weights run in parallel: entry i of one belongs to entry i of the other. Neither
    // vector may grow once record is filled, since a reallocation would leave its pointers
    // dangling. A copied BuiltKernel would have a record that still points into the source's
    // vectors.
    std::vector<KernelPoint> points;
    std::vector<int32_t> weights;
    KERNAL record{};
};

// Splits the pattern text into rows of tokens, then turns each cell that is not '.' into an offset
// from the anchor and a weight. It appends to out, so out must start empty.
void Build(const KernelPattern& pattern, BuiltKernel& out)
{
    // Starts with one open row, because '/' only separates rows: a pattern without a slash, such
    // as "X X X", still yields one row.
    std::vector<std::vector<std::string>> rows(1);
    std::string token;
    const std::string_view cells(pattern.cells);
    // Ends the current token. Empty tokens are dropped, so the spaces on both sides of a '/' do
    // not create extra cells.
    auto flush = [&]() {
        if (!token.empty())
            rows.back().push_back(token);
        token.clear();
    };
    for (const char ch : cells) {
        if (ch == ' ') {
            flush();
        } else if (ch == '/') {
            flush();
            rows.emplace_back();
        } else {
            // Collects characters until a separator comes, which lets a cell be longer than one
            // character, as in "-1" or "48".
            token += ch;
        }
    }
    // The last cell has no separator after it and would be lost without this call.
    flush();
    const int height = int(rows.size());
    const int width = int(rows.front().size());
    // Integer division gives the middle of an odd side: 3 gives 1, 7 gives 3, and the one-column
    // "Colomn 1x3" gives column 0 and row 1. For a side of 2 it would give 1, which is why "Square
    // 2x2" states its anchor 0, 0.
    const int ax = pattern.anchorX >= 0 ? pattern.anchorX : width / 2;
    const int ay = pattern.anchorY >= 0 ? pattern.anchorY : height / 2;
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            // Compared as whole tokens, so "." and "X" are matched exactly and anything else is
            // parsed as a number.
            const std::string& cell = rows[size_t(row)][size_t(col)];
            if (cell == ".")
                continue;
            // Rows count downward but dy counts upward, hence ay - row. In a 3x3 pattern with
            // anchor 1, 1 the top left cell (row 0, col 0) becomes dx -1, dy 1 and the bottom
            // right cell becomes dx 1, dy -1.
            out.points.push_back(KernelPoint{col - ax, ay - row});
            // Pushed in step with the point above, which keeps the two arrays the same length.
            // Skipped cells take no entry: "horzedge 3x3" has nine cells but six points.
            out.weights.push_back(cell == "X" ? 0
                                              : int32_t(std::strtol(cell.c_str(), nullptr, 10)));
        }
    }
    // Filled last, when both vectors have their final size and data() no longer moves. The values
    // follow the member order of KERNAL, where bias stands between the point count and the points
    // pointer.
    out.record = KERNAL{width,
                        height,
                        ax,
                        ay,
                        int32_t(out.points.size()),
                        pattern.bias,
                        out.points.data(),
                        pattern.name,
                        out.weights.data()};
}

// Builds both sets in place inside fixed arrays, so the records' addresses and the arrays they
// point into stay put as long as the library lives.
struct Library {
    std::array<BuiltKernel, PredefinedKernelCount> indexed;
    std::array<BuiltKernel, 3> gauss;
    Library()
    {
        // Runs over the whole declared count, so kIndexed must have an entry for each index. The
        // array bound would accept a shorter list, but the remaining entries would have a null
        // cells pointer, which Build cannot read.
        for (int i = 0; i < PredefinedKernelCount; ++i)
            Build(kIndexed[i], indexed[size_t(i)]);
        for (int i = 0; i < 3; ++i)
            Build(kGauss[i], gauss[size_t(i)]);
    }
};

// The library is built on the first call, and the language guarantees that concurrent first calls
// build it once. It then stays until the program exits, so callers may keep the record pointers
// they get.
const Library& TheLibrary()
{
    static const Library library;
    return library;
}

} // namespace

// Checks the index before touching the library, so a bad index does not trigger the build.
const KERNAL* GetPredefinedKernel(int index)
{
    if (index < 0 || index >= PredefinedKernelCount)
        return nullptr;
    return &TheLibrary().indexed[size_t(index)].record;
}

const KERNAL* GetGaussKernel(int sizeIndex)
{
    if (sizeIndex < 0 || sizeIndex > 2)
        return nullptr;
    return &TheLibrary().gauss[size_t(sizeIndex)].record;
}

// A linear search for an exact, case-sensitive match. Names must be given just as the table spells
// them, including "Colomn 1x3" and the trailing space of "sculpt ".
const KERNAL* FindPredefinedKernel(const char16_t* name)
{
    if (!name)
        return nullptr;
    const std::u16string_view wanted(name);
    for (const auto& k : TheLibrary().indexed) {
        // Compares characters, not pointers: the string_view on the left makes the comparison read
        // the record's name up to its terminator.
        if (wanted == k.record.name)
            return &k.record;
    }
    return nullptr;
}

// Adds in 64 bits, so large 32-bit weights do not overflow the sum. "hipass 3x3" gives 9 - 8 = 1,
// while "laplace 3x3" gives 8 - 8 = 0, the case in which a caller must not divide by it. A record
// without weights also gives 0.
int64_t KernelWeightSum(const KERNAL& kernel)
{
    int64_t sum = 0;
    for (int32_t i = 0; i < kernel.pointCount; ++i)
        sum += kernel.weights ? kernel.weights[i] : 0;
    return sum;
}
