// The label-field table per geometry and the label-flag tests.
#include "measure/shapes/LabelFlags.h"

#include <array>

namespace {

// Ties label fields to shape geometries. An item number serves both as the index into this caption
// table and as the bit position in a shape's label flags, so the order here must not change on its
// own. GetKindLabelFields picks the item list of a geometry, LabelFieldMask turns it into bits,
// and MaskLabelFlags uses those to drop fields the geometry does not offer. IsMultiItemLabel
// judges the resulting flags by themselves.
constexpr std::array<const char*, kLabelItemCount> kCaptionKeys = {
    "ids_none",        "ids_coordinates", "ids_sheet5",           "ids_perimeter",
    "ids_sheet9",      "ids_labelaxis",   "ids_radius",           "ids_sheet3",
    "ids_angle",       "ids_sheet4",      "ids_labelwidthheight", "ids_name",
    "ids_ecce",        "ids_seglength",   "ids_ttllength",        "ids_avglength",
    "ids_pdegree",     "ids_hollowness",  "ids_fratio",           "ids_meanintensity",
    "ids_segdistance", "ids_ttldistance", "ids_avgdistance",
};

// The numbers are item numbers, indices into kCaptionKeys: 11 is ids_name, which begins every
// list, and 1 is ids_coordinates.
constexpr uint8_t kPoint[] = {11, 1};
constexpr uint8_t kAngle[] = {11, 8};
constexpr uint8_t kLength[] = {11, 2};
constexpr uint8_t kRectangle[] = {11, 9, 3, 10, 19};
constexpr uint8_t kEllipse[] = {11, 9, 3, 5, 12, 19};
constexpr uint8_t kPolygon[] = {11, 9, 3, 19};
constexpr uint8_t kParallel[] = {11, 4};
constexpr uint8_t kCircle[] = {11, 9, 3, 7, 6, 19};
constexpr uint8_t kArc[] = {11, 2, 7, 6, 8};
constexpr uint8_t kTwoCircles[] = {11, 4, 19};
constexpr uint8_t kSegments[] = {11, 14, 13, 15};
constexpr uint8_t kNameOnly[] = {11};
constexpr uint8_t kProfile[] = {11, 16};
constexpr uint8_t kHollowness[] = {11, 17};
constexpr uint8_t kFlatness[] = {11, 18};
constexpr uint8_t kParallelAny[] = {11, 21, 22, 20};
constexpr uint8_t kPerpendicularAny[] = {11, 2, 21, 22, 20};

} // namespace

const char* LabelItemCaptionKey(int item)
{
    // Out-of-range items give an empty string, so the caller always gets a pointer it can read as
    // text if the table is fully filled.
    return item >= 0 && item < kLabelItemCount ? kCaptionKeys[size_t(item)] : "";
}

// The spans point at constant arrays that live as long as the program, so callers may keep them.
std::span<const uint8_t> GetKindLabelFields(ShapeGeometryType type)
{
    using G = ShapeGeometryType;
    switch (type) {
    case G::Point:
        return kPoint;
    case G::Angle:
        return kAngle;
    case G::Line:
    case G::Perpendicular:
    case G::Curve:
        return kLength;
    case G::Rectangle:
        return kRectangle;
    case G::Ellipse:
        return kEllipse;
    case G::Polygon:
    case G::RandomPolygon:
        return kPolygon;
    case G::Parallel:
    case G::Parallel4:
    case G::Parallel3:
        return kParallel;
    case G::Circle:
    case G::Annulus:
        return kCircle;
    case G::Arc:
        return kArc;
    case G::TwoCircles:
        return kTwoCircles;
    case G::CurveThroughPoints:
    case G::MultiLine:
        return kSegments;
    case G::Arrow:
        return kNameOnly;
    case G::ProfileDegree:
        return kProfile;
    case G::CircleHollowness:
    case G::PolyHollowness:
        return kHollowness;
    case G::FlatnessRatio:
        return kFlatness;
    case G::ParallelAny:
        return kParallelAny;
    case G::PerpendicularAny:
        return kPerpendicularAny;
    default:
        // An unlisted geometry has no fields; its mask is 0 and MaskLabelFlags then clears every
        // flag.
        return {};
    }
}

uint64_t LabelFieldMask(ShapeGeometryType type)
{
    uint64_t mask = 0;
    // The list's order is lost in the mask. Point, with items 11 and 1, gives 2048 + 2 = 2050. The
    // 64-bit one keeps the shift valid for items above 31.
    for (uint8_t item : GetKindLabelFields(type))
        mask |= uint64_t(1) << item;
    return mask;
}

void MaskLabelFlags(uint64_t& flags, ShapeGeometryType type)
{
    flags &= LabelFieldMask(type);
}

bool IsMultiItemLabel(uint64_t flags)
{
    if (flags == 0)
        return false;
    int counted = 0;
    // Starts at 1, so bit 0, the ids_none item, has no influence.
    for (int bit = 1; bit < kLabelItemCount; ++bit) {
        // The name does not count: a name with one ordinary field is still a single-item label,
        // with two it is not.
        if (bit == LabelName || !(flags & (uint64_t(1) << bit)))
            continue;
        // Enough on its own, without a second field.
        if (bit == LabelWidthHeight)
            return true;
        // These two are passed over, so neither adds to the count however they are combined.
        if (bit == LabelSegmentLength || bit == LabelSegmentDistance)
            continue;
        if (++counted == 2)
            return true;
    }
    return false;
}
