// Column width memory of the count result list.
#include "count/CountColumnWidths.h"

#include "platform/win/ScreenDpi.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

// Stores column widths as fractions of the usable list width, so they can be applied to a list of
// another size. The entry name carries the column count, which keeps layouts with different
// columns apart. Fractions are saved as little-endian doubles, eight bytes per column, and checked
// again when read.
QString CountColumnWidthsEntry(int columns)
{
    return QStringLiteral("CountResult%1").arg(columns);
}

std::optional<QByteArray> CountColumnFractions(const std::vector<int>& widths, int clientWidth,
                                               int scrollBarWidth, int dpi)
{
    const int margin = MulDiv(16, dpi, 96);
    const int usable = clientWidth - margin - scrollBarWidth;
    if (usable <= margin || widths.empty())
        return std::nullopt;
    QByteArray bytes;
    for (int w : widths) {
        // With 468 usable pixels, a column of 117 is stored as 0.25.
        const double f = double(w) / double(usable);
        uint64_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        char le[8];
        qToLittleEndian(bits, le);
        bytes.append(le, 8);
    }
    return bytes;
}

std::optional<std::vector<int>> CountColumnWidthsFrom(const std::optional<QByteArray>& stored,
                                                      int columns, int clientWidth,
                                                      int scrollBarWidth, int dpi)
{
    const int margin = MulDiv(64, dpi, 96);
    const int usable = clientWidth - margin - scrollBarWidth;
    if (usable <= margin || columns <= 0)
        return std::nullopt;
    // A missing entry or one of the wrong length is ignored as a whole, and the columns share the
    // width equally.
    const bool valid = stored && stored->size() == qsizetype(columns) * 8;
    const int narrowest = MulDiv(8, dpi, 96);
    std::vector<int> widths;
    for (int i = 0; i < columns; ++i) {
        double f = 0;
        if (valid) {
            const uint64_t bits = qFromLittleEndian<uint64_t>(stored->constData() + 8 * i);
            std::memcpy(&f, &bits, sizeof f);
        }
        // Not-a-number fails this test too and takes the equal share.
        if (!(f >= 0.001))
            f = 1.0 / columns;
        const double w = std::round(usable * f);
        // Capping before the cast keeps a huge or infinite stored fraction from overflowing int.
        widths.push_back(w < narrowest ? narrowest : w > 1e6 ? 1000000 : int(w));
    }
    return widths;
}
