// Reading and writing group records with every count checked against the bytes present.
#include "measure/layers/GroupRecord.h"

#include "measure/shapes/ShapeRecordIo.h"

#include <algorithm>

// Turns a shape group into a flat byte record and back, with members stored as positions in a
// shape list instead of pointers. The writer cuts key and name to their one-byte limits, and the
// reserve uses the same limits, so it covers what the writer puts. The reader tests each stored
// length against the bytes left before using it, builds the group in a local, and touches out only
// on success.
size_t GroupRecordReserve(const ShapeGroup& group)
{
    const size_t key =
        group.catalogueKey ? std::min(group.catalogueKey->size(), kMaxGroupKeyBytes) : 0;
    const size_t name = std::min(size_t(group.name.size()), kMaxGroupNameUnits);
    return 9 + 4 * group.members.size() + key + 2 * name;
}

bool WriteGroupRecord(RecordWriter& w, const ShapeGroup& group,
                      const std::function<int32_t(const Shape*)>& position)
{
    w.PutU32(uint32_t(group.members.size()));
    for (const Shape* s : group.members)
        w.PutI32(position ? position(s) : -1);
    const std::string key =
        group.catalogueKey ? group.catalogueKey->substr(0, kMaxGroupKeyBytes) : std::string();
    w.PutU8(uint8_t(key.size()));
    w.Put(key.data(), key.size());
    const QString name = group.name.left(qsizetype(kMaxGroupNameUnits));
    w.PutU8(uint8_t(name.size()));
    for (QChar c : name)
        w.PutU16(c.unicode());
    return !w.failed();
}

GroupReadResult
ReadGroupRecord(RecordReader& r, int32_t version, std::span<Shape* const> shapes,
                const std::function<const std::string*(const std::string&)>& findKey,
                ShapeGroup& out)
{
    uint32_t count = 0;
    // Dividing the remaining bytes keeps the test free of overflow, where count * 4 could wrap;
    // with 10 bytes left at most 2 members pass. It also bounds the vector allocated next.
    if (!r.GetU32(count) || count > r.remaining() / 4)
        return GroupReadResult::Damaged;
    std::vector<int32_t> positions(count);
    for (int32_t& p : positions)
        r.GetI32(p);
    uint8_t keyLength = 0;
    std::string key;
    if (!r.GetU8(keyLength) || keyLength > r.remaining())
        return GroupReadResult::Damaged;
    key.resize(keyLength);
    r.Get(key.data(), keyLength);
    QString name;
    if (version >= 10) {
        uint8_t nameLength = 0;
        if (!r.GetU8(nameLength) || size_t(nameLength) * 2 > r.remaining())
            return GroupReadResult::Damaged;
        for (int i = 0; i < nameLength; ++i) {
            uint16_t u = 0;
            r.Get(&u, 2);
            name += QChar(u);
        }
    }
    ShapeGroup g;
    // Positions are resolved only after key and name have been read, so an Unresolved record
    // leaves the reader at the next one. A -1 put by the writer ends here.
    for (int32_t p : positions) {
        if (p < 0 || size_t(p) >= shapes.size())
            return GroupReadResult::Unresolved;
        g.members.push_back(shapes[size_t(p)]);
    }
    g.catalogueKey = keyLength && findKey ? findKey(key) : nullptr;
    g.name = name;
    g.finished = true;
    out = std::move(g);
    return GroupReadResult::Ok;
}
