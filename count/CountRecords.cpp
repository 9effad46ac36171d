// JSON form of the counting records and the digest-guarded preset blobs.
#include "count/CountRecords.h"

#include "image/ImageServices.h"
#include "libsrc/md5/Md5.h"
#include "platform/i18n/NumberText.h"
#include "platform/win/RegistryProfile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

using nlohmann::json;

namespace {

// A JSON number as an integer: integer literals exactly (so every 32-bit value survives, which
// a detour through a float would not), floating literals truncated towards zero; true and
// false count as 1 and 0 where allowed.
int64_t JsonInteger(const json& j, bool allowBool = true)
{
    // Unsigned comes first because is_number_integer is true for unsigned numbers too.
    if (j.is_number_unsigned())
        return int64_t(j.get<uint64_t>());
    if (j.is_number_integer())
        return j.get<int64_t>();
    if (j.is_number_float()) {
        const double d = j.get<double>();
        // The limit keeps the value well inside int64_t, where converting a double that does not
        // fit would be undefined.
        if (!std::isfinite(d) || std::fabs(d) > 9.0e15)
            throw std::runtime_error("bad number");
        return int64_t(std::trunc(d));
    }
    if (allowBool && j.is_boolean())
        return j.get<bool>() ? 1 : 0;
    throw std::runtime_error("bad number");
}

// A missing key makes at() throw, as a wrong type does in JsonInteger. None of these helpers
// catches anything; ReadList turns the exception into an empty list.
int32_t I32(const json& o, const char* key, bool allowBool = true)
{
    return int32_t(JsonInteger(o.at(key), allowBool));
}

uint32_t U32(const json& o, const char* key)
{
    // The value passes through a signed 64-bit integer, so 4294967295 arrives intact, and a colour
    // written as -1 gives the same bits.
    return uint32_t(JsonInteger(o.at(key)));
}

QString Text(const json& o, const char* key)
{
    const json& j = o.at(key);
    if (!j.is_string())
        throw std::runtime_error("not a string");
    const std::string& s = j.get_ref<const std::string&>();
    const QByteArray bytes(s.data(), qsizetype(s.size()));
    const QString text = QString::fromUtf8(bytes);
    // fromUtf8 replaces bad sequences instead of failing, so encoding the text again and comparing
    // is what reveals them.
    if (text.toUtf8() != bytes)
        throw std::runtime_error("not UTF-8");
    return text;
}

// The reference points into the parsed document and is valid only as long as that document lives.
// The same holds for Array.
const json& Object(const json& o, const char* key)
{
    const json& j = o.at(key);
    if (!j.is_object())
        throw std::runtime_error("not an object");
    return j;
}

const json& Array(const json& o, const char* key)
{
    const json& j = o.at(key);
    if (!j.is_array())
        throw std::runtime_error("not an array");
    return j;
}

std::string Utf8(const QString& s)
{
    return s.toUtf8().toStdString();
}

json RangeJson(const ColorRange& r)
{
    return json{{"rmin", r.rmin}, {"rmax", r.rmax}, {"gmin", r.gmin},
                {"gmax", r.gmax}, {"bmin", r.bmin}, {"bmax", r.bmax}};
}

// Takes the six values as stored, without putting the pairs in order or clipping them to a channel
// maximum.
ColorRange RangeFrom(const json& o)
{
    if (!o.is_object())
        throw std::runtime_error("not an object");
    return ColorRange{I32(o, "rmin"), I32(o, "rmax"), I32(o, "gmin"),
                      I32(o, "gmax"), I32(o, "bmin"), I32(o, "bmax")};
}

json SamplesJson(const std::vector<ColorCubeSample>& v)
{
    json a = json::array();
    for (const ColorCubeSample& s : v)
        a.push_back(json{{"r", RangeJson(s.r)}, {"invert", s.invert}});
    return a;
}

// An empty array is valid and gives no samples; one bad sample throws and so rejects the whole
// preset list.
std::vector<ColorCubeSample> SamplesFrom(const json& a)
{
    std::vector<ColorCubeSample> v;
    for (const json& s : a) {
        if (!s.is_object())
            throw std::runtime_error("not an object");
        v.push_back(ColorCubeSample{RangeFrom(s.at("r")), I32(s, "invert")});
    }
    return v;
}

// Only the filter texts are written. The numeric bounds are left out and worked out again from the
// texts by ReadFilter, so a bound changed without its text is lost on saving.
json OptionsJson(const CountOptions& o)
{
    return json{{"labelcolor", o.labelcolor},
                {"bEnableArea", o.bEnableArea},
                {"strminArea", Utf8(o.strminArea)},
                {"strmaxArea", Utf8(o.strmaxArea)},
                {"bEnablePerimeter", o.bEnablePerimeter},
                {"strminPerimeter", Utf8(o.strminPerimeter)},
                {"strmaxPerimeter", Utf8(o.strmaxPerimeter)}};
}

void ReadFilter(const json& o, const char* enableKey, const char* minKey, const char* maxKey,
                int32_t& enable, QString& minText, QString& maxText, double& minValue,
                double& maxValue)
{
    enable = I32(o, enableKey);
    // For a filter that is off, the texts are not even looked up, so their keys may be missing.
    // The outputs are reset to the open range, which means texts kept with a disabled filter do
    // not survive a save and reload.
    if (!enable) {
        minText.clear();
        maxText.clear();
        minValue = 0;
        maxValue = CountFilterOpenMax;
        return;
    }
    minText = Text(o, minKey).trimmed();
    maxText = Text(o, maxKey).trimmed();
    // An empty text is an open bound: "10" and "" give 10 .. CountFilterOpenMax. The order of the
    // two is not checked here; BuildSegmParams sorts them later.
    if (!ParseCountBound(minText, true, minValue) || !ParseCountBound(maxText, false, maxValue))
        throw std::runtime_error("bad format");
}

CountOptions OptionsFrom(const json& o)
{
    CountOptions out;
    out.labelcolor = U32(o, "labelcolor");
    ReadFilter(o, "bEnableArea", "strminArea", "strmaxArea", out.bEnableArea, out.strminArea,
               out.strmaxArea, out.areaMin, out.areaMax);
    ReadFilter(o, "bEnablePerimeter", "strminPerimeter", "strmaxPerimeter", out.bEnablePerimeter,
               out.strminPerimeter, out.strmaxPerimeter, out.perimeterMin, out.perimeterMax);
    return out;
}

json CategoryJson(const CountAutoCategory& c)
{
    return json{{"category", Utf8(c.category)},
                {"color", c.color},
                {"extra", OptionsJson(c.extra)},
                {"param", json{{"enable", c.param.enable},
                               {"method", c.param.method},
                               {"r", RangeJson(c.param.r)},
                               {"v", SamplesJson(c.param.v)}}}};
}

CountAutoCategory CategoryFrom(const json& o)
{
    if (!o.is_object())
        throw std::runtime_error("not an object");
    CountAutoCategory c;
    c.category = Text(o, "category");
    c.color = U32(o, "color");
    const json& p = Object(o, "param");
    c.param.enable = I32(p, "enable");
    // The method must be a real number: true or false is refused here, while the enable flag above
    // accepts both.
    c.param.method = I32(p, "method", false);
    c.param.r = RangeFrom(Object(p, "r"));
    c.param.v = SamplesFrom(Array(p, "v"));
    c.extra = OptionsFrom(Object(o, "extra"));
    return c;
}

// The digest covers the exact text, so changing even a space afterwards makes BlobArray reject the
// blob.
std::vector<uint8_t> Blob(const std::string& text)
{
    // The first 16 bytes are left free for the digest, which Md5Final writes straight into them.
    std::vector<uint8_t> out(16 + text.size());
    Md5Context ctx;
    Md5Init(&ctx);
    Md5Update(&ctx, text.data(), uint32_t(text.size()));
    Md5Final(out.data(), &ctx);
    std::memcpy(out.data() + 16, text.data(), text.size());
    return out;
}

// The JSON array behind a blob whose digest matches; null JSON otherwise.
json BlobArray(const uint8_t* data, size_t size)
{
    // The lower limit keeps size - 16 from wrapping and guarantees some text; the upper one keeps
    // the length within the 32 bits that Md5Update is given.
    if (!data || size <= 16 || size - 16 > 0xFFFFFFFFu)
        return json();
    uint8_t digest[16];
    Md5Context ctx;
    Md5Init(&ctx);
    Md5Update(&ctx, data + 16, uint32_t(size - 16));
    Md5Final(digest, &ctx);
    // The digest is compared before parsing, so damaged text never reaches the parser.
    if (std::memcmp(digest, data, 16) != 0)
        return json();
    // With exceptions switched off, bad JSON comes back as a discarded value, which the next test
    // turns into null.
    json j = json::parse(data + 16, data + size, nullptr, false);
    if (j.is_discarded() || !j.is_array())
        return json();
    return j;
}

// Reading is all or nothing: element converts one array entry, and an entry that is not an object
// or that makes element throw discards the entries already read. A caller therefore cannot tell a
// damaged list from an empty one.
template <class T, class F> std::vector<T> ReadList(const uint8_t* data, size_t size, F element)
{
    try {
        const json a = BlobArray(data, size);
        std::vector<T> out;
        // BlobArray reports its failures as null JSON, which ends here as an empty list.
        if (!a.is_array())
            return out;
        for (const json& e : a) {
            if (!e.is_object())
                return {};
            out.push_back(element(e));
        }
        return out;
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

// One instance, created on first use, is shared by every caller. The reference allows direct
// changes, but those skip the clamping and the profile write in StoreCountGlobalSettings.
CountGlobalSettings& TheCountGlobalSettings()
{
    static CountGlobalSettings settings;
    return settings;
}

void LoadCountGlobalSettings()
{
    CountGlobalSettings& g = TheCountGlobalSettings();
    const QString section = QStringLiteral("CountGlobal");
    // The defaults passed here match those of CountGlobalSettings, so an empty profile leaves the
    // same values as a fresh instance. Clamping turns a stored 7 into 2 and a stored -1 into 0.
    g.os = std::clamp(ImageProfileInt(section, QStringLiteral("os"), 1), 0, 2);
    // Not clamped, here or when stored, so code that reads it may meet values other than 0 and 1.
    g.withholes = ImageProfileInt(section, QStringLiteral("withholes"), 0);
    g.shape = std::clamp(ImageProfileInt(section, QStringLiteral("shape"), 0), 0, 2);
    g.label = std::clamp(ImageProfileInt(section, QStringLiteral("label"), 0), 0, 2);
    g.labeltype = std::clamp(ImageProfileInt(section, QStringLiteral("labeltype"), 0), 0, 2);
}

void StoreCountGlobalSettings(const CountGlobalSettings& settings)
{
    CountGlobalSettings& g = TheCountGlobalSettings();
    // The shared copy is clamped first and the profile is written from it, so both hold the same
    // values: an os of 5 becomes 2 in each.
    g.os = std::clamp(settings.os, 0, 2);
    g.shape = std::clamp(settings.shape, 0, 2);
    g.withholes = settings.withholes;
    g.label = std::clamp(settings.label, 0, 2);
    g.labeltype = std::clamp(settings.labeltype, 0, 2);
    const QString section = QStringLiteral("CountGlobal");
    ImageWriteProfileInt(section, QStringLiteral("os"), g.os);
    ImageWriteProfileInt(section, QStringLiteral("shape"), g.shape);
    ImageWriteProfileInt(section, QStringLiteral("withholes"), g.withholes);
    ImageWriteProfileInt(section, QStringLiteral("label"), g.label);
    ImageWriteProfileInt(section, QStringLiteral("labeltype"), g.labeltype);
}

bool ParseCountBound(const QString& text, bool isMinimum, double& value)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        // An open bound depends on the side: nothing typed as a minimum means 0, nothing typed as
        // a maximum means the largest float.
        value = isMinimum ? 0.0 : CountFilterOpenMax;
        return true;
    }
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok)
        return false;
    // Written only after the conversion succeeded, so a failed call leaves the caller's old bound
    // in place.
    value = d;
    return true;
}

bool ParseTypedCountBound(const QString& text, bool isMinimum, double& value)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        value = isMinimum ? 0.0 : CountFilterOpenMax;
        return true;
    }
    // The one difference from ParseCountBound is the notation. Using this function for stored
    // presets would make their meaning depend on the user's settings.
    const std::optional<double> d = ParseDecimal(t);
    if (!d)
        return false;
    value = *d;
    return true;
}

// The text is also what WriteCountAutoPresets puts behind the digest. An empty list gives "[]".
std::string CountAutoPresetsJson(const std::vector<CountAutoSave>& presets)
{
    json a = json::array();
    for (const CountAutoSave& p : presets) {
        json vec = json::array();
        for (const CountAutoCategory& c : p.vec)
            vec.push_back(CategoryJson(c));
        a.push_back(json{{"name", Utf8(p.name)}, {"bits", p.bits}, {"vec", vec}});
    }
    return a.dump(4);
}

std::vector<uint8_t> WriteCountAutoPresets(const std::vector<CountAutoSave>& presets)
{
    return Blob(CountAutoPresetsJson(presets));
}

std::vector<CountAutoSave> ReadCountAutoPresets(const uint8_t* data, size_t size)
{
    return ReadList<CountAutoSave>(data, size, [](const json& e) {
        CountAutoSave p;
        p.name = Text(e, "name");
        p.bits = I32(e, "bits");
        // One category that cannot be read throws out of this loop, so the whole list comes back
        // empty, not just this preset without the category.
        for (const json& c : Array(e, "vec"))
            p.vec.push_back(CategoryFrom(c));
        return p;
    });
}

std::vector<uint8_t> WriteCountColorCubePresets(const std::vector<CountColorCubeSave>& presets)
{
    // The sample list goes under "vec" here, while a category keeps its samples under "v" in
    // "param". The reader below depends on this key.
    json a = json::array();
    for (const CountColorCubeSave& p : presets)
        a.push_back(json{{"name", Utf8(p.name)},
                         {"category", Utf8(p.category)},
                         {"bits", p.bits},
                         {"color", p.color},
                         {"extra", OptionsJson(p.extra)},
                         {"vec", SamplesJson(p.vec)}});
    return Blob(a.dump(4));
}

std::vector<CountColorCubeSave> ReadCountColorCubePresets(const uint8_t* data, size_t size)
{
    return ReadList<CountColorCubeSave>(data, size, [](const json& e) {
        CountColorCubeSave p;
        p.name = Text(e, "name");
        p.category = Text(e, "category");
        p.bits = I32(e, "bits");
        p.color = U32(e, "color");
        p.extra = OptionsFrom(Object(e, "extra"));
        // The samples are read with the same helper as those of a category, so both forms must
        // change together.
        p.vec = SamplesFrom(Array(e, "vec"));
        return p;
    });
}

std::vector<uint8_t> WriteCountHistogramPresets(const std::vector<CountHistogramSave>& presets)
{
    json a = json::array();
    for (const CountHistogramSave& p : presets)
        a.push_back(json{{"name", Utf8(p.name)},
                         {"category", Utf8(p.category)},
                         {"bits", p.bits},
                         {"color", p.color},
                         {"low", {p.low[0], p.low[1], p.low[2]}},
                         {"high", {p.high[0], p.high[1], p.high[2]}},
                         {"extra", OptionsJson(p.extra)}});
    return Blob(a.dump(4));
}

std::vector<CountHistogramSave> ReadCountHistogramPresets(const uint8_t* data, size_t size)
{
    return ReadList<CountHistogramSave>(data, size, [](const json& e) {
        CountHistogramSave p;
        p.name = Text(e, "name");
        p.category = Text(e, "category");
        p.bits = I32(e, "bits");
        p.color = U32(e, "color");
        const json& low = Array(e, "low");
        const json& high = Array(e, "high");
        // The check must come before the indexing below, because operator[] on a const array does
        // no range check. Entries after the third are ignored.
        if (low.size() < 3 || high.size() < 3)
            throw std::runtime_error("short levels");
        for (int i = 0; i < 3; ++i) {
            // Levels are cut to 16 bits and kept as stored; a low above its high is put in order
            // later by RangeFromLevels.
            p.low[i] = uint16_t(JsonInteger(low[size_t(i)]));
            p.high[i] = uint16_t(JsonInteger(high[size_t(i)]));
        }
        p.extra = OptionsFrom(Object(e, "extra"));
        return p;
    });
}

std::vector<uint8_t> WriteCountOptionsPresets(const std::vector<CountOptionsSave>& presets)
{
    json a = json::array();
    // Unlike the other lists this one has no "bits" key, so an options preset is not tied to a bit
    // depth.
    for (const CountOptionsSave& p : presets)
        a.push_back(
            json{{"name", Utf8(p.name)}, {"color", p.color}, {"extra", OptionsJson(p.extra)}});
    return Blob(a.dump(4));
}

std::vector<CountOptionsSave> ReadCountOptionsPresets(const uint8_t* data, size_t size)
{
    return ReadList<CountOptionsSave>(data, size, [](const json& e) {
        CountOptionsSave p;
        p.name = Text(e, "name");
        p.color = U32(e, "color");
        p.extra = OptionsFrom(Object(e, "extra"));
        return p;
    });
}

// The list shares section "CountOption" with the defaults of a new category, so the entry name
// "preset" must stay distinct from the names read there. A missing value gives an empty blob,
// which the reader turns into an empty list.
std::vector<CountOptionsSave> LoadCountOptionsPresets()
{
    const std::vector<uint8_t> blob =
        ReadCountPresetBlob(QStringLiteral("CountOption"), QStringLiteral("preset"));
    return ReadCountOptionsPresets(blob.data(), blob.size());
}

bool StoreCountOptionsPresets(const std::vector<CountOptionsSave>& presets)
{
    // The whole list replaces the stored value, so a caller that adds one preset must pass the
    // existing ones along with it.
    return WriteCountPresetBlob(QStringLiteral("CountOption"), QStringLiteral("preset"),
                                WriteCountOptionsPresets(presets));
}

std::vector<uint8_t> ReadCountPresetBlob(const QString& section, const QString& entry)
{
    const RegistryProfile* profile = TheImageServices().profile;
    // Without a profile, reading gives nothing and writing reports false, so the presets simply
    // appear empty.
    if (!profile)
        return {};
    const std::optional<QByteArray> value = profile->getBinary(section, entry);
    // A blob of 16 bytes has a digest and no text. A saved empty list is still longer, 16 + 2 = 18
    // bytes for "[]", and passes.
    if (!value || value->size() <= 16)
        return {};
    return std::vector<uint8_t>(value->begin(), value->end());
}

bool WriteCountPresetBlob(const QString& section, const QString& entry,
                          const std::vector<uint8_t>& blob)
{
    const RegistryProfile* profile = TheImageServices().profile;
    if (!profile)
        return false;
    // The QByteArray makes its own copy of the bytes, so blob need not live beyond the call.
    return profile->writeBinary(
        section, entry,
        QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size())));
}

// The blob must stay in a named variable, because the reader works on a bare pointer into it. The
// presets returned own their data and do not depend on it.
std::vector<CountAutoSave> LoadCountAutoPresets()
{
    const std::vector<uint8_t> blob =
        ReadCountPresetBlob(QStringLiteral("CountAutoDlg"), QStringLiteral("preset1"));
    return ReadCountAutoPresets(blob.data(), blob.size());
}
