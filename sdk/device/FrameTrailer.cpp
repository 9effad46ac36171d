// FrameTrailer: reading and writing the stamp fields at their offsets from the frame's end.
#include "sdk/device/FrameTrailer.h"

namespace pelmora {
namespace {

// Stamp fields are found by counting back from the frame's end, so neither direction needs the
// pixel count. Reading and writing pass the same bounds check before a byte is touched and use the
// same byte order, so a written sequence number reads back unchanged. The minimums of 4 and 8 keep
// each field from running past the frame's end. An unstamped layout succeeds when its trailer size
// fits, and nothing is read or written.
bool Fits(const TrailerLayout& l, size_t frameSize)
{
    // Both fields lie inside the trailer and the trailer inside the frame.
    return l.size <= frameSize && l.sequenceFromEnd >= 4 && l.sequenceFromEnd <= l.size &&
           l.timeFromEnd >= 8 && l.timeFromEnd <= l.size;
}

} // namespace

bool ReadTrailer(const TrailerLayout& l, std::span<const uint8_t> frame, FrameStamp& stamp)
{
    if (!l.stamped)
        return l.size <= frame.size();
    // The divisor is checked before anything is stored, so a refused frame leaves the stamp as it
    // was.
    if (!Fits(l, frame.size()) || l.timeDivisor <= 0)
        return false;
    const uint8_t* s = frame.data() + frame.size() - l.sequenceFromEnd;
    const uint8_t* t = frame.data() + frame.size() - l.timeFromEnd;
    uint32_t seq = 0;
    uint64_t raw = 0;
    // Starting at the last byte makes the first one lowest: 01 02 00 00 gives 513.
    for (int i = 3; i >= 0; --i)
        seq = seq << 8 | s[i];
    for (int i = 7; i >= 0; --i)
        raw = raw << 8 | t[i];
    stamp.sequence = seq;
    // The fraction is dropped: 2500 counts with divisor 1000 give 2. Counts above 2^53 lose low
    // bits in the double.
    stamp.timestamp = static_cast<uint64_t>(static_cast<double>(raw) / l.timeDivisor);
    stamp.flags |= kFrameHasSequence | kFrameHasTimestamp;
    return true;
}

bool WriteTrailer(const TrailerLayout& l, std::span<uint8_t> frame, uint32_t sequence,
                  uint64_t rawTime)
{
    if (!l.stamped)
        return l.size <= frame.size();
    if (!Fits(l, frame.size()))
        return false;
    uint8_t* s = frame.data() + frame.size() - l.sequenceFromEnd;
    uint8_t* t = frame.data() + frame.size() - l.timeFromEnd;
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<uint8_t>(sequence >> (8 * i));
    for (int i = 0; i < 8; ++i)
        t[i] = static_cast<uint8_t>(rawTime >> (8 * i));
    return true;
}

} // namespace pelmora
