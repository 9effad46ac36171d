// GigeModels: interning of GigE model records and the cameras' enumeration records.
#include "sdk/device/gige/GigeModels.h"

#include "sdk/device/gige/DiscoveryRules.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

namespace pelmora::gige {
namespace {

// Turns camera descriptions into the records that enumeration shows, converting UTF-8 text to
// bounded UTF-16 on the way. InternModelRecord builds a candidate record and returns an equal one
// from this process-wide list, or appends the candidate. Names and records sit in deques because
// appending to a deque leaves references to its elements valid, and callers keep pointers to them.
// Nothing is removed from either deque, and the mutex covers search and insertion together, so two
// threads cannot add the same model twice.
struct ModelList {
    std::mutex mutex;
    std::deque<std::u16string> names;
    std::deque<ModelRecord> records;
};

ModelList& List()
{
    static ModelList list;
    return list;
}

// Compares the bytes behind the name pointer, which works only while name is the first member of
// ModelRecord. The pointer is left out because equal names can sit at different addresses; the
// caller compares the text.
bool SameAfterName(const ModelRecord& a, const ModelRecord& b)
{
    return std::memcmp(reinterpret_cast<const uint8_t*>(&a) + sizeof a.name,
                       reinterpret_cast<const uint8_t*>(&b) + sizeof b.name,
                       sizeof a - sizeof a.name) == 0;
}

} // namespace

std::u16string WideText(std::string_view s, size_t maxChars)
{
    std::u16string out;
    size_t i = 0;
    while (i < s.size() && out.size() < maxChars) {
        const auto c = static_cast<uint8_t>(s[i]);
        // These defaults stand unless a sequence proves valid, so a bad byte yields one U+FFFD and
        // decoding resumes at the very next byte.
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else {
            const size_t need = (c & 0xE0) == 0xC0   ? 2
                                : (c & 0xF0) == 0xE0 ? 3
                                : (c & 0xF8) == 0xF0 ? 4
                                                     : 0;
            bool valid = need != 0 && i + need <= s.size();
            uint32_t v = need == 2 ? c & 0x1F : need == 3 ? c & 0x0F : c & 0x07;
            for (size_t k = 1; valid && k < need; ++k) {
                const auto t = static_cast<uint8_t>(s[i + k]);
                valid = (t & 0xC0) == 0x80;
                v = v << 6 | (t & 0x3F);
            }
            // The smallest code point each length may encode, indexed by length, which rejects
            // overlong forms. The bytes C0 80 decode to 0, below 0x80, and so become two U+FFFD.
            static const uint32_t kMinOf[5] = {0, 0, 0x80, 0x800, 0x10000};
            if (valid && v >= kMinOf[need] && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF)) {
                cp = v;
                len = need;
            }
        }
        if (cp >= 0x10000) {
            // A surrogate pair is never split: with one unit of room left the text ends here, one
            // short of the limit.
            if (out.size() + 2 > maxChars)
                break;
            // U+1F600 leaves 0xF600 here, which gives the pair D83D DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

const ModelRecord* InternModelRecord(const GCamInfo& info)
{
    ModelRecord r{};
    r.flags = info.flags;
    if (info.flags & ModelFlag::Precise)
        r.maxSpeed = 9;
    else
        r.maxSpeed = info.MaxOf(15);
    r.previewCount = static_cast<uint32_t>(std::min(info.resolutions.size(), kMaxGigeResolutions));
    r.stillCount = 0;
    r.maxFanSpeed = info.MaxOf(28);
    r.ioCount = info.ioCount;
    r.pixelSizeX = info.pixelSizeX;
    r.pixelSizeY = info.pixelSizeY;
    for (uint32_t i = 0; i < r.previewCount; ++i)
        r.resolutions[i] = {info.resolutions[i].width, info.resolutions[i].height};
    const std::u16string name =
        WideText(info.displayModel.empty() ? info.model : info.displayModel, kModelNameChars);

    ModelList& list = List();
    std::lock_guard lock(list.mutex);
    for (const ModelRecord& m : list.records) {
        if (SameAfterName(m, r) && name == m.name)
            return &m;
    }
    // The text is stored first so that the record points at the list's own copy and not at the
    // local string.
    r.name = list.names.emplace_back(name).c_str();
    return &list.records.emplace_back(r);
}

GigeDeviceRecord MakeDeviceRecord(const GCamInfo& info, const ModelRecord* model)
{
    GigeDeviceRecord d;
    const std::string& shown = !info.name.empty()           ? info.name
                               : !info.displayModel.empty() ? info.displayModel
                                                            : info.model;
    d.displayName = WideText(shown, kRecordTextChars);
    // The prefix uses one of the 63 characters, so the id itself is cut at 62.
    d.id = u"~" + WideText(info.id, kRecordTextChars - 1);
    d.model = model;
    return d;
}

} // namespace pelmora::gige
