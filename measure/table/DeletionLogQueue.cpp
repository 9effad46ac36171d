// The deletion log's waiting rows and the listener that writes them as values arrive.
#include "measure/table/DeletionLogQueue.h"

#include "measure/shapes/LuaEvaluations.h"
#include "measure/shapes/Shape.h"
#include "measure/table/LuaColumns.h"
#include "measure/table/MeasureExports.h"
#include "measure/table/MeasureTable.h"
#include "platform/i18n/NumberText.h"
#include "platform/win/FileByName.h"
#include "platform/win/FileNameText.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace {

struct WaitingCell {
    size_t row = 0;
    int32_t slot = 0;
    LuaCellRequest request;
};

struct WaitingDeletion {
    QString path;
    MeasureListLayout layout;
    bool utf8 = false;
    DeletionLogError onError;
    std::vector<MeasureTableRow> rows;
    std::vector<WaitingCell> cells;
};

struct DeletionLogState {
    std::deque<WaitingDeletion> waiting;
    int listener = 0;
};

DeletionLogState& State()
{
    static DeletionLogState s;
    return s;
}

// Fills the cells whose values are there; true when none is left.
bool Answer(WaitingDeletion& d)
{
    const CNotationScope files; // the log's numbers, as the rows' own
    std::erase_if(d.cells, [&d](const WaitingCell& c) {
        const std::optional<QString> text = AnsweredLuaCellText(c.request);
        if (text)
            d.rows[c.row].cells[size_t(c.slot)] = *text;
        return text.has_value();
    });
    return d.cells.empty();
}

void Write(const WaitingDeletion& d)
{
    QString error;
    if (!AppendDeletionLog(d.path, d.rows, d.layout, d.utf8, &error) && d.onError)
        d.onError(d.path, error);
}

void StopListening()
{
    DeletionLogState& s = State();
    if (s.listener != 0)
        LuaEvaluations::Unsubscribe(s.listener);
    s.listener = 0;
}

// Writes the deletions from the oldest on, up to the first that still waits.
void WriteAnswered()
{
    DeletionLogState& s = State();
    while (!s.waiting.empty() && Answer(s.waiting.front())) {
        const WaitingDeletion done = std::move(s.waiting.front());
        s.waiting.pop_front();
        Write(done);
    }
    if (s.waiting.empty())
        StopListening();
}

// Whether the file can take the rows of a deletion that waits for values: it opens for
// writing, and its disk has room for them (with their values still missing, and some more).
bool CanTakeRows(const WaitingDeletion& d, QString* error)
{
    QFile file;
    const bool existed = PathExists(d.path);
    if (!OpenFileByName(file, d.path, QIODevice::ReadWrite, error))
        return false;
    file.close();
    // Only a look: the file is made when its rows are written.
    if (!existed)
        RemoveFileByName(d.path);
    const qint64 needed =
        2 * EncodeCsvText(CsvRowsText(d.layout, d.rows, true), d.utf8).size() + 4096;
    const qint64 free = FreeBytesAt(ParentFolderPath(d.path));
    if (free >= 0 && free < needed) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(ENOSPC));
        return false;
    }
    return true;
}

} // namespace

bool LogDeletedShapes(const QString& path, std::span<Shape* const> shapes,
                      const MeasureListLayout& layout, bool utf8, DeletionLogError onError,
                      QString* error)
{
    if (path.isEmpty())
        return true;
    WaitingDeletion d{path, layout, utf8, std::move(onError), {}, {}};
    for (Shape* shape : shapes) {
        if (!shape)
            continue;
        d.rows.push_back(BuildShapeRowTexts(*shape, 0, layout));
        for (int32_t slot = 0; slot < kListSlots; ++slot) {
            // Past the index and name columns.
            if (!layout.IsShown(slot) || layout.key[size_t(slot)] <= 1)
                continue;
            if (std::optional<LuaCellRequest> request =
                    PendingShapeLuaCell(*shape, layout.key[size_t(slot)]))
                d.cells.push_back(WaitingCell{d.rows.size() - 1, slot, std::move(*request)});
        }
    }
    DeletionLogState& s = State();
    if (d.cells.empty() && s.waiting.empty())
        return AppendDeletionLog(d.path, d.rows, d.layout, d.utf8, error);
    if (!CanTakeRows(d, error))
        return false;
    s.waiting.push_back(std::move(d));
    if (s.listener == 0)
        s.listener = LuaEvaluations::Subscribe(&WriteAnswered);
    return true;
}

size_t WaitingDeletionLogEntries()
{
    return State().waiting.size();
}

void FlushDeletionLog()
{
    const LuaEvaluations::ImmediateScope now;
    WriteAnswered();
    StopListening();
}
