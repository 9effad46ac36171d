// Building and reading the shape clipboard block, and the system clipboard around it.
#include "measure/layers/ShapeClipboard.h"

#include "measure/layers/GroupRecord.h"
#include "measure/layers/Layer.h"
#include "measure/layers/MeasureBlob.h"
#include "measure/layers/MeasureController.h"
#include "measure/shapes/Shape.h"
#include "measure/shapes/ShapeRecord.h"
#include "measure/shapes/ShapeRecordIo.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <cstring>

namespace {

// Turns shapes and their groups into one byte block and back, and carries that block over the
// system clipboard. The block holds the key, a shape count, the shape records, a group count and
// the group records, which name their members by position in the shape list. Pasting reads in that
// same order into local lists and adds to the layer only after every shape record has passed.
constexpr size_t kKeyBytes = sizeof kShapeClipboardKey; // with the terminating zero: 39

QString MimeFormat()
{
    return QString::fromLatin1(kShapeClipboardKey);
}

} // namespace

std::vector<uint8_t> BuildShapeClipboardBlock(const std::vector<Shape*>& shapes)
{
    if (shapes.empty())
        return {};
    // Groups are looked up in the first shape's layer only; shapes without a layer bring none.
    const CLayer* layer = shapes.front()->layer();
    std::vector<const ShapeGroup*> groups;
    if (layer)
        for (const ShapeGroup& g : layer->groups())
            if (!g.members.empty() &&
                std::find(shapes.begin(), shapes.end(), g.members.front()) != shapes.end())
                groups.push_back(&g);
    // The 8 bytes are the two counts. Group sizes are a reserve rather than an exact length, so
    // the block is cut to the written position at the end.
    size_t size = kKeyBytes + 8;
    for (const Shape* s : shapes)
        size += s->GetSerializedSize();
    for (const ShapeGroup* g : groups)
        size += GroupRecordReserve(*g);
    std::vector<uint8_t> block(size, 0);
    RecordWriter w(block);
    w.Put(kShapeClipboardKey, kKeyBytes);
    w.PutI32(int32_t(shapes.size()));
    for (const Shape* s : shapes)
        if (!s->Serialize(w, 0, 0))
            return {};
    w.PutI32(int32_t(groups.size()));
    auto position = [&](const Shape* s) {
        // Linear search per member; a member that is not among the copied shapes gets -1.
        const auto it = std::find(shapes.begin(), shapes.end(), s);
        return it == shapes.end() ? -1 : int32_t(it - shapes.begin());
    };
    for (const ShapeGroup* g : groups)
        WriteGroupRecord(w, *g, position);
    if (w.failed())
        return {};
    block.resize(w.position());
    return block;
}

int32_t PasteShapeClipboardBlock(CLayer& layer, std::span<const uint8_t> block)
{
    if (block.size() < kKeyBytes + 4 || std::memcmp(block.data(), kShapeClipboardKey, kKeyBytes))
        return 0;
    RecordReader r(block);
    r.Skip(kKeyBytes);
    int32_t count = 0;
    // The count is bounded by the bytes left before it drives the loop: with 80 bytes remaining,
    // more than 10 shapes are refused.
    if (!r.GetI32(count) || count <= 0 || size_t(count) > r.remaining() / 8)
        return 0;
    std::vector<std::unique_ptr<Shape>> pasted;
    for (int32_t i = 0; i < count; ++i) {
        const size_t start = r.position();
        uint32_t size = 0;
        // The record's first four bytes give its length, counted from its own start. If they
        // cannot be read, size stays 0 and the check below rejects the block.
        if (const auto head = r.bytes(start, 4); head.size() == 4)
            std::memcpy(&size, head.data(), 4);
        std::unique_ptr<Shape> s = ReadShape(r, kCurrentBlobVersion, &layer);
        // Skips what the reader left unread: a record at 43 with size 100 that was read up to 130
        // skips 13 bytes to 143. A reader that ran past the end is not moved back and fails the
        // next check.
        if (s && r.position() <= start + size)
            r.Skip(start + size - r.position());
        if (!s || r.position() != start + size)
            return 0; // a record Copy never writes: the block is not trusted further
        pasted.push_back(std::move(s));
    }
    // Group records refer to positions in this list. The pointers stay valid when the owning
    // unique_ptrs are moved.
    std::vector<Shape*> raw;
    for (const auto& s : pasted)
        raw.push_back(s.get());
    std::vector<ShapeGroup> groups;
    int32_t groupCount = 0;
    if (r.GetI32(groupCount) && groupCount > 0 && size_t(groupCount) <= r.remaining() / 5) {
        for (int32_t i = 0; i < groupCount; ++i) {
            ShapeGroup g;
            const GroupReadResult res =
                ReadGroupRecord(r, kCurrentBlobVersion, raw, FindMeasurementTypeKey, g);
            // After a damaged group the start of the next one is unknown, so reading ends; the
            // shapes and the groups read so far are still pasted.
            if (res == GroupReadResult::Damaged)
                break;
            if (res == GroupReadResult::Ok && !g.members.empty())
                groups.push_back(std::move(g));
        }
    }
    MeasureController* c = layer.owner();
    if (!c)
        return 0;
    MeasureViewState& vs = c->viewState();
    if (!vs.selection.empty())
        vs.Select(nullptr, true, false, false);
    for (auto& s : pasted) {
        Shape* added = layer.AppendReadShape(std::move(s));
        // Filled directly instead of through Select, so the whole paste gives one SelectionChanged
        // below, after the groups are in the layer.
        vs.selection.push_back(added);
    }
    for (ShapeGroup& g : groups)
        layer.groups().push_back(std::move(g));
    c->InvalidateView();
    c->Announce(MeasureEvent::ShapesAdded);
    c->Announce(MeasureEvent::SelectionChanged, &vs.viewWindow);
    c->NotifyModified();
    return int32_t(raw.size());
}

void CopyShapesToClipboard(const std::vector<Shape*>& shapes)
{
    // The cast gives null without an application object or with a console-only one, where the GUI
    // clipboard cannot be used.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || shapes.empty())
        return;
    std::vector<uint8_t> block = BuildShapeClipboardBlock(shapes);
    if (block.empty())
        return;
    auto* data = new QMimeData; // the clipboard takes it
    data->setData(MimeFormat(),
                  QByteArray(reinterpret_cast<const char*>(block.data()), qsizetype(block.size())));
    QGuiApplication::clipboard()->setMimeData(data);
}

bool IsShapeClipboardAvailable()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(MimeFormat());
}

int32_t PasteShapesFromClipboard(CLayer& layer)
{
    if (!IsShapeClipboardAvailable())
        return 0;
    const QByteArray bytes = QGuiApplication::clipboard()->mimeData()->data(MimeFormat());
    return PasteShapeClipboardBlock(
        layer, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), size_t(bytes.size())));
}
