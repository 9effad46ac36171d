// The kernel editor's rules.
#include "imageops/KernelGrid.h"

#include "platform/i18n/NumberText.h"

// Fills the grid with "0" first and then overwrites the cells that have a point. The requested
// size may differ from the kernel's own, which lets a resized grid keep the points that still fit.
QStringList CellTextsOfKernel(const OwnedKernel& kernel, int32_t width, int32_t height,
                              bool structuring)
{
    QStringList cells;
    if (width < 1 || height < 1)
        return cells;
    for (int32_t i = 0; i < width * height; ++i)
        cells << QStringLiteral("0");
    for (size_t i = 0; i < kernel.points().size(); ++i) {
        const KernelPoint& p = kernel.points()[i];
        const int64_t column = int64_t(p.dx) + kernel.anchorX();
        const int64_t row = int64_t(kernel.anchorY()) - p.dy;
        if (column < 0 || column >= width || row < 0 || row >= height)
            continue;
        int32_t weight = kernel.weights()[i];
        if (structuring && weight == 0)
            weight = 1;
        // Row-major index: in a grid 3 wide, row 1, column 2 is cell 5.
        cells[int(row * width + column)] = QString::number(weight);
    }
    return cells;
}

// A number outside the 32-bit range also counts as 0, so such a cell is no member.
int32_t CellValue(const QString& text)
{
    const std::optional<int64_t> v = ParseWholeNumber(text);
    return v && *v >= INT32_MIN && *v <= INT32_MAX ? int32_t(*v) : 0;
}

// Returns the first failure only, so the order of the tests decides which message wins.
// KernelOfDraft relies on the size test for its cell indexes.
KernelStoreError CheckKernelDraft(const KernelDraft& d)
{
    if (d.name.trimmed().isEmpty())
        return KernelStoreError::EmptyName;
    if (int64_t(d.width) * d.height == 0)
        return KernelStoreError::NoSize;
    // The cells scanned are the grid's: a size the grid was not rebuilt for (above 9, or
    // negative) is refused rather than read past the cells that exist.
    if (d.width != d.gridWidth || d.height != d.gridHeight ||
        d.cells.size() != qsizetype(d.gridWidth) * d.gridHeight)
        return KernelStoreError::SizeNotTaken;
    bool member = false;
    for (const QString& c : d.cells)
        member = member || CellValue(c) != 0;
    if (!member)
        return KernelStoreError::NoMember;
    // Comes last, when width and height are known to match the grid.
    if (d.anchorX < 0 || d.anchorX >= d.width || d.anchorY < 0 || d.anchorY >= d.height)
        return KernelStoreError::AnchorOutside;
    return KernelStoreError::None;
}

// Expects a draft that passed CheckKernelDraft, as it indexes the cells without a test of its own.
OwnedKernel KernelOfDraft(const KernelDraft& d)
{
    std::vector<KernelPoint> points;
    std::vector<int32_t> weights;
    for (int32_t r = 0; r < d.gridHeight; ++r) {
        for (int32_t c = 0; c < d.gridWidth; ++c) {
            const int32_t v = CellValue(d.cells[int(r * d.gridWidth + c)]);
            if (v == 0)
                continue;
            // The inverse of the mapping in CellTextsOfKernel: with anchor 1, 1 the cell at row 0,
            // column 2 becomes dx 1, dy 1.
            points.push_back({c - d.anchorX, d.anchorY - r});
            weights.push_back(v);
        }
    }
    return OwnedKernel(d.gridWidth, d.gridHeight, d.anchorX, d.anchorY, d.bias, std::move(points),
                       std::move(weights), d.name.left(MaxKernelNameLength).toStdU16String());
}

// Rectangles come in the same row-by-row order as the cell texts. A client width of 320 and a band
// of 230 give cells of 30 x 20 with gaps of 5 and 5; a 3 x 3 grid then starts at left (320 - 90 -
// 10) / 2 = 110 and 80 below the band's top.
std::vector<QRect> CellGridRects(int32_t clientWidth, int32_t bandTop, int32_t bandHeight,
                                 int32_t width, int32_t height)
{
    std::vector<QRect> rects;
    if (width < 1 || height < 1)
        return rects;
    const int32_t cw = clientWidth * 3 / 32, gx = cw / 6;
    const int32_t ch = 2 * bandHeight / 23, gy = ch / 4;
    const int32_t left = (clientWidth - width * cw - (width - 1) * gx) / 2;
    const int32_t top = bandTop + (bandHeight - height * ch - (height - 1) * gy) / 2;
    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < width; ++c)
            rects.emplace_back(left + c * (cw + gx), top + r * (ch + gy), cw, ch);
    return rects;
}
