// Shape records: the base record's size and ReadShape, which makes the right kind from a record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class CLayer;
class RecordReader;
class Shape;

// The base record every shape record starts with.
inline constexpr uint32_t kBaseRecordSize = 206;

// Reads one record at the reader's position (blob version 1..19) into a new shape of the layer.
// Null for a size of 3 or less, a size beyond the data, an unknown or never-stored type, no
// layer or a kind reader that fails; the reader is then left somewhere inside the record.
// The shape's label flags are masked to what its geometry offers.
std::unique_ptr<Shape> ReadShape(RecordReader& r, int32_t version, CLayer* layer);

// The empty shape of the class that reads a record of this stored type (null for the types
// never stored). Stored type 3 is a three-point rectangle when the record ends with "POLY".
std::unique_ptr<Shape> CreateShapeForRecord(int32_t storedType, RecordReader& r, size_t recordStart,
                                            uint32_t size);

// True when the record's last four bytes are "POLY".
bool EndsWithPolyMarker(const RecordReader& r, size_t recordStart, uint32_t size);
