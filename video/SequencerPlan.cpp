// SequencerPlan: writing and reading the sequencer blob.
#include "video/SequencerPlan.h"

#include "libsrc/md5/Md5.h"

#include <algorithm>
#include <cstring>

namespace {

// GUID {C38CB8B0-C447-4AF7-8154-689C4EFD0F61} in its stored byte order.
constexpr uint8_t Signature[16] = {0xB0, 0xB8, 0x8C, 0xC3, 0x47, 0xC4, 0xF7, 0x4A,
                                   0x81, 0x54, 0x68, 0x9C, 0x4E, 0xFD, 0x0F, 0x61};
// The signature fills bytes 0 to 15, the digest 16 to 31, and the body starts at 32 with the plan
// count, which makes up the 36 header bytes.
constexpr size_t DigestOffset = 16;
constexpr size_t BodyOffset = 32;
// A plan takes at least its name length and its step count.
constexpr size_t MinPlanBytes = 8;

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t GetU32(const uint8_t* p)
{
    // Each byte is widened to unsigned before its shift, because a byte of 0x80 or more moved up
    // 24 bits as int would reach the sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Hashing starts behind the digest's own slot, so storing the digest in the record does not change
// what a reader computes.
void DigestOfBody(const uint8_t* data, size_t size, uint8_t digest[16])
{
    Md5Context ctx;
    Md5Init(&ctx);
    // Profile values are far below 4 GiB; feed in pieces all the same.
    for (size_t at = BodyOffset; at < size;) {
        const size_t piece = std::min<size_t>(size - at, 1u << 30);
        Md5Update(&ctx, data + at, uint32_t(piece));
        at += piece;
    }
    Md5Final(digest, &ctx);
}

// A cursor that refuses to read past the end.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at;
    // Comparing with the remainder avoids overflow in at + bytes, and the subtraction cannot wrap
    // because the cursor moves only after a check that fits.
    bool fits(size_t bytes) const { return bytes <= size - at; }
    bool u32(uint32_t& v)
    {
        if (!fits(4))
            return false;
        v = GetU32(data + at);
        at += 4;
        return true;
    }
};

} // namespace

std::vector<uint8_t> WriteSequencerBlob(const std::vector<SequencerPlan>& plans)
{
    std::vector<uint8_t> out(Signature, Signature + 16);
    out.resize(BodyOffset, 0);
    PutU32(out, uint32_t(plans.size()));
    for (const SequencerPlan& plan : plans) {
        PutU32(out, uint32_t(plan.name.size()));
        for (char16_t c : plan.name) {
            out.push_back(uint8_t(c));
            out.push_back(uint8_t(c >> 8));
        }
        PutU32(out, uint32_t(plan.steps.size()));
        for (const SequencerStep& s : plan.steps) {
            PutU32(out, s.exposureTime);
            PutU32(out, s.gain);
            PutU32(out, s.delay);
        }
    }
    // This must come last: the digest covers the count and all plans, and its 16 bytes were only
    // zero-filled until now.
    DigestOfBody(out.data(), out.size(), out.data() + DigestOffset);
    return out;
}

std::vector<SequencerPlan> ReadSequencerBlob(const uint8_t* data, size_t size)
{
    if (!data || size < SequencerBlobHeaderSize || std::memcmp(data, Signature, 16) != 0)
        return {};
    uint8_t digest[16];
    DigestOfBody(data, size, digest);
    if (std::memcmp(digest, data + DigestOffset, 16) != 0)
        return {};
    // The size check above guarantees these four bytes. The limit below is loose by one: a 52-byte
    // record has 16 bytes behind its header, so a count up to 3 passes.
    const uint32_t count = GetU32(data + BodyOffset);
    // A count the bytes could never hold is a damaged record, not a reason to allocate
    // billions of empty plans.
    if (count > (size - SequencerBlobHeaderSize) / MinPlanBytes + 1)
        return {};
    std::vector<SequencerPlan> plans(count);
    Reader r{data, size, SequencerBlobHeaderSize};
    for (SequencerPlan& plan : plans) {
        uint32_t nameLength = 0;
        // The name length counts 16-bit units, so it is doubled as size_t before the check; the
        // name is sized only once its bytes are known to be there.
        if (!r.u32(nameLength) || !r.fits(size_t(nameLength) * 2))
            break;
        plan.name.resize(nameLength);
        for (uint32_t i = 0; i < nameLength; ++i)
            plan.name[i] = char16_t(data[r.at + 2 * i] | data[r.at + 2 * i + 1] << 8);
        r.at += size_t(nameLength) * 2;
        uint32_t stepCount = 0;
        if (!r.u32(stepCount))
            break;
        // The reservation is capped by the bytes left: with 24 remaining, even a huge step count
        // reserves just 2 steps.
        plan.steps.reserve(std::min<size_t>(stepCount, (size - r.at) / sizeof(SequencerStep)));
        bool complete = true;
        for (uint32_t i = 0; i < stepCount; ++i) {
            SequencerStep s;
            if (!r.u32(s.exposureTime) || !r.u32(s.gain) || !r.u32(s.delay)) {
                // The break leaves only the step loop, so the flag carries the stop to the plan
                // loop. Steps already read stay in the plan.
                complete = false;
                break;
            }
            plan.steps.push_back(s);
        }
        if (!complete)
            break;
    }
    return plans;
}

bool CurrentPlanFromProfileValue(const uint8_t* data, size_t size, SequencerPlan& plan)
{
    if (size <= BodyOffset)
        return false;
    std::vector<SequencerPlan> plans = ReadSequencerBlob(data, size);
    // A refused record yields no plans and ends here too, leaving the caller's plan untouched.
    if (plans.size() != 1)
        return false;
    plan = std::move(plans.front());
    return true;
}
