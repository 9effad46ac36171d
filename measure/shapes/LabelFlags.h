// Label flags: which items a shape's label shows, and which items each geometry offers.
#pragma once

#include "measure/shapes/MeasureKind.h"

#include <QString>

#include <cstdint>
#include <span>

// Bit numbers of the label flags (bit i set: item i shown). Items 1..22 are real.
enum LabelItem : uint8_t {
    LabelNone = 0,
    LabelCoordinates = 1,
    LabelLength = 2,
    LabelPerimeter = 3,
    LabelDistance = 4,
    LabelAxes = 5,
    LabelRadius = 6,
    LabelDiameter = 7,
    LabelAngle = 8,
    LabelArea = 9,
    LabelWidthHeight = 10,
    LabelName = 11,
    LabelEccentricity = 12,
    LabelSegmentLength = 13,
    LabelTotalLength = 14,
    LabelAverageLength = 15,
    LabelProfileDegree = 16,
    LabelHollowness = 17,
    LabelFlatnessRatio = 18,
    LabelMeanIntensity = 19,
    LabelSegmentDistance = 20,
    LabelTotalDistance = 21,
    LabelAverageDistance = 22,
};
inline constexpr int kLabelItemCount = 23;

constexpr uint64_t LabelBit(LabelItem item)
{
    return uint64_t(1) << item;
}

// The caption key of item i ("ids_none", "ids_coordinates", ...), index = bit number.
const char* LabelItemCaptionKey(int item);

// The items a geometry offers, in the order of the property grid's rows; empty for text
// boxes, scale bars and any unknown type.
std::span<const uint8_t> GetKindLabelFields(ShapeGeometryType type);

// The union of 1 << item over the items the geometry offers.
uint64_t LabelFieldMask(ShapeGeometryType type);

// Clears every bit the geometry does not offer; zero stays zero.
void MaskLabelFlags(uint64_t& flags, ShapeGeometryType type);

// True when the label shows more than one value item (width and height count as two; the
// name, segment lengths and segment distances are not counted).
bool IsMultiItemLabel(uint64_t flags);
