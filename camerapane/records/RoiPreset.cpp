// ROI preset JSON conversion, validity test and blob reading and writing.
#include "camerapane/records/RoiPreset.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Stores lists of image rectangles as a binary blob and restores them. The blob is a 16-byte
// signature, the model name with its terminator, a 32-bit resolution index and JSON text; writer
// and reader must agree on that order. Reading checks those parts in turn, converts the array
// elements and drops rectangles that do not fit the resolution. DefaultRoiRectangle picks from
// such a list the first rectangle marked as default.
constexpr std::array<uint8_t, 16> RoiSignature = {0x69, 0xe6, 0xe5, 0x80, 0xd8, 0xdf, 0x2f, 0x4b,
                                                  0xa8, 0x80, 0xd4, 0x73, 0xab, 0x58, 0xda, 0x2e};

// A number of any JSON kind (integer, unsigned, floating point truncated, boolean) as 32 bits.
int32_t NumberField(const nlohmann::json& object, const char* key)
{
    const nlohmann::json& v = object.at(key);
    if (v.is_boolean())
        return v.get<bool>() ? 1 : 0;
    // Clamped before the cast, since converting an out-of-range double to int32_t is undefined;
    // 2.9 becomes 2.
    if (v.is_number_float())
        return int32_t(std::clamp(v.get<double>(), -2147483648.0, 2147483647.0));
    // Must precede the integer test, which is also true for unsigned values: reading 2^64 - 1 as
    // int64_t would give -1 instead of the maximum.
    if (v.is_number_unsigned())
        return int32_t(std::min<uint64_t>(v.get<uint64_t>(), 0x7FFFFFFF));
    if (v.is_number_integer())
        return int32_t(std::clamp<int64_t>(v.get<int64_t>(), INT32_MIN, INT32_MAX));
    return v.get<int32_t>(); // raises the library's type error
}

// Little-endian UTF-16 with a two-byte terminator: "X1" takes 6 bytes.
QByteArray ModelBytes(const QString& model)
{
    QByteArray bytes;
    bytes.reserve((model.size() + 1) * 2);
    for (QChar c : model) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    bytes.append('\0');
    bytes.append('\0');
    return bytes;
}

} // namespace

RoiPreset RoiPresetFromJson(const nlohmann::json& object)
{
    RoiPreset p;
    p.left = NumberField(object, "left");
    p.top = NumberField(object, "top");
    p.right = NumberField(object, "right");
    p.bottom = NumberField(object, "bottom");
    p.def = NumberField(object, "def");
    const std::string utf8 = object.at("name").get<std::string>();
    // Parsed text is valid UTF-8 already: the JSON parser refuses ill-formed strings.
    const QString name = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    p.name = name.left(RoiPresetMaxNameLength).toStdU16String();
    return p;
}

nlohmann::json RoiPresetToJson(const RoiPreset& preset)
{
    // nlohmann's object keeps its keys sorted, as the stored form has them.
    return nlohmann::json{{"left", preset.left},
                          {"top", preset.top},
                          {"right", preset.right},
                          {"bottom", preset.bottom},
                          {"def", preset.def ? 1 : 0},
                          {"name", QString::fromStdU16String(preset.name).toStdString()}};
}

bool IsRoiPresetInvalid(const RoiPreset& p, int32_t width, int32_t height)
{
    if (p.left < 0)
        return true;
    // Four zeros count as valid, as a fresh RoiPreset has them; the size test below would
    // otherwise drop them.
    if (p.left == 0 && p.top == 0 && p.right == 0 && p.bottom == 0)
        return false;
    // 64-bit differences: stored edges may be anything.
    const int64_t w = int64_t(p.right) - p.left;
    const int64_t h = int64_t(p.bottom) - p.top;
    // Edges 100 and 116 are 16 apart and pass; 100 and 115 do not. A reversed pair gives a
    // negative difference and fails too.
    if (p.top < 0 || w < 16 || h < 16)
        return true;
    return !(w <= width && h <= height && p.right <= width && p.bottom <= height);
}

int ReadRoiPresetBlob(const QByteArray& blob, const QString& model, uint32_t resolutionIndex,
                      int32_t width, int32_t height, std::vector<RoiPreset>& list)
{
    const QByteArray modelBytes = ModelBytes(model);
    const qsizetype indexAt = 16 + modelBytes.size();
    // For "X1" the index starts at byte 22 and the JSON at 26, so at least 27 bytes are needed.
    // This also covers the fixed-offset reads below.
    if (blob.size() <= indexAt + 4)
        return -5;
    if (std::memcmp(blob.constData(), RoiSignature.data(), RoiSignature.size()) != 0)
        return -5;
    // The terminator is part of the comparison, so a blob for "X10" does not pass for "X1".
    if (blob.mid(16, modelBytes.size()) != modelBytes)
        return -6;
    const auto* p = reinterpret_cast<const uint8_t*>(blob.constData() + indexAt);
    const uint32_t index =
        uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    if (index != resolutionIndex)
        return -8;
    std::vector<RoiPreset> presets;
    // One element with a missing key or wrong type rejects the whole blob, whereas a rectangle
    // that does not fit is dropped alone.
    try {
        const char* text = blob.constData() + indexAt + 4;
        const nlohmann::json array = nlohmann::json::parse(text, blob.constData() + blob.size());
        if (!array.is_array())
            return -5;
        for (const nlohmann::json& element : array) {
            RoiPreset preset = RoiPresetFromJson(element);
            if (!IsRoiPresetInvalid(preset, width, height))
                presets.push_back(std::move(preset));
        }
    } catch (const nlohmann::json::exception&) {
        return -5;
    }
    list = std::move(presets);
    return 0;
}

QByteArray WriteRoiPresetBlob(const std::vector<RoiPreset>& list, const QString& model,
                              uint32_t resolutionIndex)
{
    nlohmann::json array = nlohmann::json::array();
    for (const RoiPreset& p : list)
        array.push_back(RoiPresetToJson(p));
    const std::string text = array.dump(4);
    QByteArray blob(reinterpret_cast<const char*>(RoiSignature.data()), RoiSignature.size());
    blob.append(ModelBytes(model));
    for (int i = 0; i < 4; ++i)
        blob.append(char((resolutionIndex >> (8 * i)) & 0xFF));
    blob.append(text.data(), qsizetype(text.size()));
    return blob;
}

QString RoiPresetValueName(const QString& model, uint32_t resolutionIndex)
{
    return QStringLiteral("%1#%2").arg(model).arg(resolutionIndex);
}

RoiPreset DefaultRoiRectangle(const std::vector<RoiPreset>& list)
{
    for (const RoiPreset& p : list) {
        // The copy clears def and the name, so the caller gets bare edges.
        if (p.def)
            return RoiPreset{p.left, p.top, p.right, p.bottom, 0, {}};
    }
    return {};
}
