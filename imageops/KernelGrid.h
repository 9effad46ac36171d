// The kernel editor's rules: the grid of cells a kernel shows, the kernel a filled grid makes,
// where the anchor goes when the size changes, and where the cells sit in the editor.
#pragma once

#include "imageops/KernelList.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

inline constexpr int32_t MaxKernelSide = 9;
inline constexpr int32_t MaxKernelNameLength = 48;

// The cell texts of a width x height grid (row by row from the top) showing a kernel: each
// point's weight in its cell at column dx + anchor x, row anchor y - dy; other cells "0".
// Structuring elements ignore weights, so an element's point of weight 0 shows 1 (a member).
// Points outside the grid are not shown.
QStringList CellTextsOfKernel(const OwnedKernel& kernel, int32_t width, int32_t height,
                              bool structuring);

// The value of a cell's text: its integer, 0 for text that is no number.
int32_t CellValue(const QString& text);

enum class KernelStoreError {
    None,
    EmptyName,    // "ids_pdmustname"
    NoSize,       // "ids_pdkernelsize": width x height is 0
    SizeNotTaken, // "ids_pdexceed": the size boxes hold a size the grid was not built for
    NoMember,     // "ids_pdinputvalue": no cell differs from 0
    AnchorOutside // the anchor boxes name a cell outside the grid
};

struct KernelDraft {
    QString name;
    int32_t width = 3; // the size boxes
    int32_t height = 3;
    int32_t gridWidth = 3; // the grid the cells were built for
    int32_t gridHeight = 3;
    int32_t anchorX = 1;
    int32_t anchorY = 1;
    int32_t bias = 0;
    QStringList cells; // gridWidth x gridHeight texts, row by row from the top
};

// Checks a draft in the editor's order (name, size, members) and the grid it was built for.
KernelStoreError CheckKernelDraft(const KernelDraft& draft);
// The kernel of a checked draft: its member cells (non-zero values) row by row from the top,
// left to right, offset (column - anchor x, anchor y - row) and the entered value as weight.
OwnedKernel KernelOfDraft(const KernelDraft& draft);

// The anchor after a size typed into a size box: the middle cell.
inline int32_t MiddleAnchor(int32_t side)
{
    return (side - 1) / 2;
}
// The anchor after an up-down click changed the size: the middle when the old anchor lies
// inside the new side, else 0.
inline int32_t AnchorAfterSpin(int32_t anchor, int32_t side)
{
    return anchor < side ? MiddleAnchor(side) : 0;
}

// The cell boxes in the editor: the client width, the band between the bottom of the size box
// and the top of the anchor boxes. Cells are W * 3 / 32 wide with a sixth of that between
// columns, 2 * S / 23 high with a quarter of that between rows, centred in width and band.
std::vector<QRect> CellGridRects(int32_t clientWidth, int32_t bandTop, int32_t bandHeight,
                                 int32_t width, int32_t height);
