// The group record of blobs and the clipboard: members by position, catalogue key and name.
#pragma once

#include "measure/layers/ShapeGroup.h"

#include <functional>
#include <span>
#include <string>

class RecordReader;
class RecordWriter;

// Keys and names are stored with a one-byte length: at most 255 bytes of key and 255 UTF-16
// units of name. Longer ones are cut to that, so the length byte always tells what follows.
inline constexpr size_t kMaxGroupKeyBytes = 255;
inline constexpr size_t kMaxGroupNameUnits = 255;

// The bytes a group record takes (9 + 4 per member + key + 2 per name unit reserve three
// bytes more than the record uses; the blob size counts them).
size_t GroupRecordReserve(const ShapeGroup& group);

// Writes the member positions (from position(), -1 for a member not found), the key and the
// name (version 10 and later layout).
bool WriteGroupRecord(RecordWriter& w, const ShapeGroup& group,
                      const std::function<int32_t(const Shape*)>& position);

enum class GroupReadResult {
    Ok,         // the group holds its members
    Unresolved, // a position outside the list: the record's bytes were skipped
    Damaged,    // the record passes the end of the data
};

// Reads one record of the blob version; positions index shapes. The key is kept only when
// findKey gives a catalogue entry for it (a plain group otherwise). The name is read from
// version 10 on. Every byte of the record is consumed unless it is damaged.
GroupReadResult
ReadGroupRecord(RecordReader& r, int32_t version, std::span<Shape* const> shapes,
                const std::function<const std::string*(const std::string&)>& findKey,
                ShapeGroup& out);
