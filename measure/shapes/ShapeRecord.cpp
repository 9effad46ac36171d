// The base shape record (206 bytes) and ReadShape, which turns a record back into a shape.
#include "measure/shapes/ShapeRecord.h"

#include "measure/layers/Layer.h"
#include "measure/shapes/Angle.h"
#include "measure/shapes/Circle.h"
#include "measure/shapes/LabelFlags.h"
#include "measure/shapes/Line2.h"
#include "measure/shapes/Point.h"
#include "measure/shapes/Poly.h"
#include "measure/shapes/Rect.h"
#include "measure/shapes/Scalebar.h"
#include "measure/shapes/Shape.h"
#include "measure/shapes/ShapeRecordIo.h"
#include "measure/shapes/Text.h"

#include <cstring>

// Writes the common front part of a shape record and rebuilds a shape from such a record.
// Serialize puts the size and the stored type first; ReadShape takes those two off again, lets
// CreateShapeForRecord choose the class and then has Deserialize read the rest, so Deserialize
// must be entered with the reader 8 bytes into the record. Text, for one, runs the base half first
// and adds its own fields behind it. The field order of Serialize and Deserialize must match, and
// a changed layout needs a new blob version, because older ones are still read.
bool Shape::Serialize(RecordWriter& w, int32_t dx, int32_t dy) const
{
    const size_t start = w.position();
    w.PutU32(GetSerializedSize());
    w.PutI32(m_storedType);
    // Bounds go out relative to (dx, dy): a left of 120 with dx 100 is stored as 20. The label
    // offset further down is not shifted, and Deserialize does not add the shift back.
    w.PutI32(m_bounds.left - dx);
    w.PutI32(m_bounds.top - dy);
    w.PutI32(m_bounds.right - dx);
    w.PutI32(m_bounds.bottom - dy);
    w.PutI32(m_border);
    w.PutU32(m_pen.lopnStyle);
    w.PutI32(m_pen.lopnWidth.x);
    w.PutI32(m_pen.lopnWidth.y);
    w.PutU32(m_pen.lopnColor);
    w.PutI32(m_fill);
    w.PutU32(m_brush.lbStyle);
    w.PutU32(m_brush.lbColor);
    w.PutU32(uint32_t(m_brush.lbHatch));
    // The byte keeps its place so that the fields behind it stay where readers expect them; from
    // version 15 on Deserialize reads it but takes the labels from the 64-bit flags.
    w.PutU8(0); // the label item of old versions
    w.PutI32(m_labelOffset.x);
    w.PutI32(m_labelOffset.y);
    for (char16_t c : m_name)
        w.PutU16(uint16_t(c));
    w.PutU8(m_labelPos);
    w.PutU64(m_labelFlags);
    // The sum is 60 bytes up to the hatch, 1 for the item, 8 for the offset, 128 for the name, 1
    // for the position and 8 for the flags: 206. A field added here without changing
    // kBaseRecordSize makes this answer false.
    return !w.failed() && w.position() - start == kBaseRecordSize;
}

// Reads into locals and assigns the members after the last read has succeeded, so a record that is
// cut short leaves no half-set mixture of old and new fields. ClearData has run by then, however,
// so a failed call is not without effect.
bool Shape::Deserialize(RecordReader& r, uint32_t, int32_t version)
{
    if (version < 1 || version > kCurrentBlobVersion)
        return false;
    ClearData();
    RECT b;
    LOGPEN pen;
    LOGBRUSH brush;
    int32_t border = 0, fill = 0;
    uint32_t hatch = 0;
    if (!r.GetI32(b.left) || !r.GetI32(b.top) || !r.GetI32(b.right) || !r.GetI32(b.bottom) ||
        !r.GetI32(border) || !r.GetU32(pen.lopnStyle) || !r.GetI32(pen.lopnWidth.x) ||
        !r.GetI32(pen.lopnWidth.y) || !r.GetU32(pen.lopnColor) || !r.GetI32(fill) ||
        !r.GetU32(brush.lbStyle) || !r.GetU32(brush.lbColor) || !r.GetU32(hatch))
        return false;
    brush.lbHatch = hatch;
    // Fields that an older version lacks keep the values the shape already has, which is why these
    // locals start from the members.
    uint64_t flags = m_labelFlags;
    POINT offset = m_labelOffset;
    std::array<char16_t, 64> name = m_name;
    uint8_t position = m_labelPos;
    // Counted with the size and type, the base part is 60 bytes before version 4, 197 up to
    // version 10, 198 up to version 14 and 206 from version 15.
    if (version >= 4) {
        uint8_t item = 0;
        if (!r.GetU8(item) || !r.GetI32(offset.x) || !r.GetI32(offset.y))
            return false;
        for (char16_t& c : name) {
            uint16_t u = 0;
            if (!r.Get(&u, 2))
                return false;
            c = char16_t(u);
        }
        // Forces a terminator, since a stored name may fill all 64 units.
        name[63] = 0;
        if (version >= 11 && !r.GetU8(position))
            return false;
        // Before version 15 the record names one label item by its bit number: item 5 becomes
        // flags 32. The bound of 64 keeps the shift defined.
        if (version >= 15) {
            if (!r.GetU64(flags))
                return false;
        } else {
            // One item only; a byte beyond the flag word shows nothing.
            flags = item < 64 ? uint64_t(1) << item : 0;
        }
    }
    m_bounds = b;
    m_border = border;
    m_pen = pen;
    m_fill = fill;
    m_brush = brush;
    m_labelFlags = flags;
    m_labelOffset = offset;
    m_name = name;
    m_labelPos = position;
    m_finished = 1;
    return true;
}

std::unique_ptr<Shape> CreateShapeForRecord(int32_t storedType, RecordReader& r, size_t recordStart,
                                            uint32_t size)
{
    using G = ShapeGeometryType;
    switch (G(storedType)) {
    case G::Point:
        return std::make_unique<Point>();
    case G::Rectangle:
        // A three-point rectangle of the point-list class ends with "POLY"; any other is a Rect.
        if (EndsWithPolyMarker(r, recordStart, size))
            return std::make_unique<Poly>(storedType);
        return MakeRectForRecord();
    case G::Circle:
    case G::Arc:
    case G::Annulus:
    case G::TwoCircles:
    case G::CircleHollowness:
        return MakeCircleForRecord();
    case G::Angle:
        return MakeAngleForRecord();
    case G::Ellipse:
    case G::Polygon:
    case G::Curve:
    case G::CurveThroughPoints:
    case G::MultiLine:
    case G::PolyHollowness:
    case G::RandomPolygon:
        return std::make_unique<Poly>(storedType);
    case G::Scalebar:
        return MakeScalebarForRecord();
    case G::Parallel:
    case G::Perpendicular:
    case G::Parallel4:
    case G::ProfileDegree:
    case G::FlatnessRatio:
    case G::ParallelAny:
    case G::Parallel3:
    case G::PerpendicularAny:
        return MakeLine2ForRecord();
    case G::TextBox:
        return MakeTextForRecord();
    default:
        // Types never stored (2, 4, 18, 24) and the kinds whose classes are not linked here.
        return nullptr;
    }
}

std::unique_ptr<Shape> ReadShape(RecordReader& r, int32_t version, CLayer* layer)
{
    const size_t start = r.position();
    uint32_t size = 0;
    int32_t type = 0;
    if (!r.GetU32(size) || size <= 3)
        return nullptr;
    // A record that claims more bytes than the data holds is refused before it is read.
    if (size > r.size() - start)
        return nullptr;
    if (!r.GetI32(type) || type < 0 || type > kMaxGeometryType)
        return nullptr;
    std::unique_ptr<Shape> shape = CreateShapeForRecord(type, r, start, size);
    if (!shape || !layer)
        return nullptr;
    shape->SetLayer(layer);
    if (!shape->Deserialize(r, size, version))
        return nullptr;
    // Masking has to wait until Deserialize has set the flags, and it goes by the geometry type
    // the finished shape reports, not by the type number in the record.
    uint64_t flags = shape->labelFlags();
    MaskLabelFlags(flags, shape->GetGeometryType());
    shape->SetLabelFlagsField(flags);
    return shape;
}

bool EndsWithPolyMarker(const RecordReader& r, size_t recordStart, uint32_t size)
{
    // Without this test a size below 4 at record start 0 would wrap the offset. The look at the
    // tail does not move the reader.
    if (size < 4)
        return false;
    const std::span<const uint8_t> tail = r.bytes(recordStart + size - 4, 4);
    return tail.size() == 4 && std::memcmp(tail.data(), "POLY", 4) == 0;
}
