// The program's cursors from its SVG resources.
#include "ui/ProgramCursors.h"

#include "ui/SvgBitmap.h"

#include <QPixmap>

#include <map>

namespace {

// Hot spots in the 32 x 32 pictures (each SVG names its own).
QPoint HotSpot(uint32_t id)
{
    switch (id) {
    case CursorId::ManualErase:
        return {6, 26};
    case CursorId::ManualMark:
        return {15, 15};
    default:
        return {2, 29};
    }
}

} // namespace

QCursor ProgramCursor(uint32_t id)
{
    static std::map<uint32_t, QCursor> made;
    if (const auto it = made.find(id); it != made.end())
        return it->second;
    const QImage picture = LoadSvgBitmap(id, 32, 32);
    QCursor cursor(Qt::CrossCursor);
    if (!picture.isNull()) {
        const QPoint hot = HotSpot(id);
        cursor = QCursor(QPixmap::fromImage(picture), hot.x(), hot.y());
    }
    made.emplace(id, cursor);
    return cursor;
}
