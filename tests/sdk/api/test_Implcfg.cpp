// Tests of the settings store: option tokens, lookups, blobs and the four backends.
#include "sdk/api/LibraryIdentity.h"
#include "sdk/api/TextConvert.h"
#include "sdk/api/camera/HexText.h"
#include "sdk/api/camera/Implcfg.h"
#include "sdk/api/camera/SettingsBlob.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace pelmora;

namespace {

// An EEPROM of 64 KiB that answers short reads past its end.
class FakeEeprom : public EepromAccess {
public:
    // Tests may shrink this vector; reads and writes take their limit from its current size.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(65536, 0xFF);
    int writes = 0;
    // Returns the number of bytes copied, which may be less than asked: with 1000 bytes held, a
    // read of 20 at address 990 returns 10, and one at address 1000 returns 0.
    int32_t ReadEeprom(uint32_t address, uint8_t* buffer, uint32_t length) override {
        if (address >= bytes.size())
            return 0;
        // The check above keeps this subtraction from wrapping below zero.
        const uint32_t n =
            std::min<uint32_t>(length, static_cast<uint32_t>(bytes.size()) - address);
        std::memcpy(buffer, bytes.data() + address, n);
        return static_cast<int32_t>(n);
    }
    HRESULT WriteEeprom(uint32_t address, const uint8_t* data, uint32_t length) override {
        // The sum is taken in 64 bits, so an address near the 32-bit limit cannot wrap round and
        // pass. A refused write changes no byte and is not counted.
        if (uint64_t{address} + length > bytes.size())
            return HrInvalidArg;
        std::memcpy(bytes.data() + address, data, length);
        ++writes;
        return HrOk;
    }
};

// One option string and the state expected after parsing it. A backend of 0 means that no token
// chose one.
struct OptionCase {
    const char* options;
    char backend;
    const char* param;
    bool wbTempTint;
    bool autoExposure;
    bool updateFw;
    bool god;
};

// GoogleTest finds this by argument-dependent lookup and shows the option text for a failing case
// instead of the raw bytes of the struct.
void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << '"' << c.options << '"';
}

class OptionTokens : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionTokens, ParseLeftToRight) {
    const OptionCase& c = GetParam();
    Implcfg cfg(u"Cam", u"");
    cfg.parse(c.options);
    EXPECT_EQ(cfg.backend, c.backend);
    EXPECT_EQ(cfg.backendParam, c.param);
    EXPECT_EQ(cfg.wbTempTint, c.wbTempTint);
    EXPECT_EQ(cfg.autoExposure, c.autoExposure);
    EXPECT_EQ(cfg.updateFw, c.updateFw);
    EXPECT_EQ(cfg.god, c.god);
}

// Later tokens override earlier ones, but just in what they set: "registry" after "ini=a.ini"
// changes the backend to 'r' and leaves "a.ini" as the parameter, while "json=" sets an empty one.
// Unknown or malformed tokens leave the defaults, temptint and auto exposure on, as they were.
INSTANTIATE_TEST_SUITE_P(
    Settings, OptionTokens,
    ::testing::Values(OptionCase{"wb=temptint;ae=true", 0, "", true, true, false, false},
                      OptionCase{"wb=rgb;ae=false", 0, "", false, false, false, false},
                      OptionCase{"wb=RGB", 0, "", true, true, false, false}, // case matters
                      OptionCase{"ae=0", 0, "", true, true, false,
                                 false}, // only "false" turns it off
                      OptionCase{"wb=rgb;wb=temptint", 0, "", true, true, false, false},
                      OptionCase{"ini=a.ini;json=b.json", 'j', "b.json", true, true, false, false},
                      OptionCase{"ini=a.ini;registry", 'r', "a.ini", true, true, false, false},
                      OptionCase{"eeprom=512", 'e', "512", true, true, false, false},
                      OptionCase{"ini=a=b", 0, "", true, true, false, false}, // two '=': ignored
                      OptionCase{"unknown=1;;ae", 0, "", true, true, false, false},
                      OptionCase{"ae=true;ae=false", 0, "", true, false, false, false},
                      OptionCase{"wb=rgb;ae=true;updatefw", 0, "", false, true, true, false},
                      OptionCase{"god=1;json=", 'j', "", true, true, false, true}));

// With no tree, a put is dropped without an error, getters hand back the caller's default or an
// empty blob, and dump reports HrInvalidArg.
TEST(Implcfg, WithoutBackendNothingPersists) {
    Implcfg cfg(u"Cam", u"wb=temptint;ae=true");
    EXPECT_FALSE(cfg.tree.has_value());
    cfg.PutInt("Hue", 5);
    EXPECT_EQ(cfg.GetRangeInt("Hue", -7, -180, 180), -7);
    EXPECT_EQ(cfg.GetBlob("pgt").size(), 0u);
    EXPECT_EQ(cfg.dump(nullptr), HrInvalidArg);
}

// The backend letter is set even though there is no tree, so code that needs storage has to test
// the tree and not the letter.
TEST(Implcfg, JsonWithEmptyNameHasNoTree) {
    Implcfg cfg(u"Cam", u"json=");
    EXPECT_EQ(cfg.backend, 'j');
    EXPECT_FALSE(cfg.tree.has_value());
}

TEST(Implcfg, MissingJsonFileGivesEmptyTreeAndDumpCreatesIt) {
    TempDir dir;
    const std::string path = dir.file("cam.json");
    Implcfg cfg(u"Cam", Utf16("json=" + path));
    // A named file that does not exist yet gives an empty tree, not a missing one; that is what
    // lets the puts below be kept and dumped.
    ASSERT_TRUE(cfg.tree.has_value());
    EXPECT_TRUE(cfg.tree->empty());
    cfg.PutInt("Gamma", 120);
    ASSERT_EQ(cfg.dump(nullptr), HrOk);

    // A second object has to get the value from disk. The default passed is 100, so 120 proves
    // that the file was read.
    Implcfg again(u"Cam", Utf16("json=" + path));
    EXPECT_EQ(again.GetRangeInt("Gamma", 100, 20, 180), 120);
}

TEST(Implcfg, IniRoundTripAndBadSyntax) {
    TempDir dir;
    // The unclosed section header spoils the whole file: the valid x=1 line after it is not kept
    // either, yet the tree exists and can take new settings.
    dir.write("bad.ini", "[unterminated\nx=1\n");
    Implcfg bad(u"Cam", Utf16("ini=" + dir.file("bad.ini")));
    ASSERT_TRUE(bad.tree.has_value());
    EXPECT_TRUE(bad.tree->empty());

    const std::string good = dir.file("good.ini");
    Implcfg cfg(u"Cam", Utf16("ini=" + good));
    cfg.PutUInt("ExposureTime", 40000);
    const uint8_t blob[] = {0x0A, 0x0B};
    cfg.PutBlob("pgt", blob, 2);
    ASSERT_EQ(cfg.dump(nullptr), HrOk);
    EXPECT_NE(dir.read("good.ini").find("pgt=x0a0b"), std::string::npos);

    Implcfg again(u"Cam", Utf16("ini=" + good));
    EXPECT_EQ(again.GetRangeUInt("ExposureTime", 1, 0, 0xFFFFFFFF), 40000u);
    EXPECT_EQ(again.GetBlob("pgt"), std::vector<uint8_t>({0x0A, 0x0B}));
}

TEST(Implcfg, GettersConvertWholeTextAndClampWithoutRewriting) {
    TempDir dir;
    Implcfg cfg(u"Cam", Utf16("ini=" + dir.file("c.ini")));
    ASSERT_TRUE(cfg.tree.has_value());
    // Text is put straight into the tree to get values that the typed put methods would not write,
    // such as "12abc".
    cfg.tree->put("Sat", "300");
    cfg.tree->put("Neg", "-5");
    cfg.tree->put("Junk", "12abc");
    cfg.tree->put("Big", "70000");
    EXPECT_EQ(cfg.GetRangeInt("Sat", 128, 0, 255), 255);
    EXPECT_EQ(cfg.tree->get<std::string>("Sat"), "300"); // never rewritten
    EXPECT_EQ(cfg.GetRangeInt("Neg", 0, -3, 3), -3);
    // "-5" becomes 4294967291 as an unsigned 32-bit number, which is then clamped to the maximum
    // of 10.
    EXPECT_EQ(cfg.GetRangeUInt("Neg", 9, 0, 10), 10u); // read as its two's complement
    EXPECT_EQ(cfg.GetRangeUShort("Neg", 9, 0, 10), 9); // not a 16-bit text
    // The leading 12 is not used: text that does not convert as a whole counts as absent and gives
    // the default.
    EXPECT_EQ(cfg.GetRangeInt("Junk", 7, 0, 100), 7);
    EXPECT_EQ(cfg.GetRangeUChar("Big", 4, 0, 255), 4);     // does not fit 8 bits
    EXPECT_EQ(cfg.GetRangeInt("Absent", 999, 0, 10), 999); // default given as is
    EXPECT_EQ(cfg.GetInt("Big", 1), 70000);
    // GetInt takes no range but still has a ceiling: 20000000 comes back as 10000000, while 70000
    // above passed unchanged.
    cfg.tree->put("Rect", "20000000");
    EXPECT_EQ(cfg.GetInt("Rect", 1), 10000000);

    // Unlike the GetRange getters, this one rejects instead of clamping: 70000 against a maximum
    // of 1000 returns false and leaves the 77 in place.
    uint32_t out = 77;
    EXPECT_FALSE(cfg.GetInRangeUInt("Big", &out, 0, 1000));
    EXPECT_EQ(out, 77u);
    EXPECT_TRUE(cfg.GetInRangeUInt("Big", &out, 0, 100000));
    EXPECT_EQ(out, 70000u);

    // Heat is held between 0 and the second argument: -4 gives 0 and 12 gives 10.
    cfg.tree->put("Heat", "-4");
    EXPECT_EQ(cfg.GetHeat(3, 10), 0);
    cfg.tree->put("Heat", "12");
    EXPECT_EQ(cfg.GetHeat(3, 10), 10);
}

TEST(Implcfg, PutLevelRangePacksOneByteAnEntry) {
    TempDir dir;
    Implcfg cfg(u"Cam", Utf16("ini=" + dir.file("c.ini")));
    const uint16_t low[4] = {1, 2, 3, 4};
    const uint16_t high[4] = {255, 254, 253, 252};
    // Entry 0 goes into the lowest byte: 1, 2, 3, 4 become 0x04030201, stored as the decimal text
    // 67305985. The high values pack to 0xFCFDFEFF, too large for a signed 32-bit number, so they
    // are read back unsigned.
    cfg.PutLevelRange(2, low, high);
    EXPECT_EQ(cfg.tree->get<std::string>("LevelRange"), "2");
    EXPECT_EQ(cfg.tree->get<std::string>("LevelRangeLow"), std::to_string(0x04030201));
    EXPECT_EQ(cfg.GetRangeUInt("LevelRangeHigh", 0, 0, 0xFFFFFFFF), 0xFCFDFEFFu);
    cfg.PutPrecise(9, 3, 1);
    EXPECT_EQ(cfg.tree->get<std::string>("PreciseA3"), "9");
}

TEST(Implcfg, RegistryDefaultKeyDwordFallbackAndDump) {
    TempDir dir;
    // Declared after dir, so it is destroyed first, while the directory still exists.
    ScopedConfigHome home(dir.path());
    // The application name outlives any one Implcfg, so it is reset here before the default key is
    // worked out.
    SetApplicationName(nullptr);
    const std::string key = DefaultRegistryKey(u"Model X");
    EXPECT_EQ(key, "Software\\Pelmora\\capi\\Model X");
    {
        // The inner scope closes this key before Implcfg opens the same one.
        auto reg = RegistryKey::Open(UserRegistryRoot(), key, true);
        ASSERT_TRUE(reg.has_value());
        reg->SetDword("Saturation", 70000);
        const uint8_t text[] = {'1', '2'};
        reg->Set("Hue", RegType::String, text); // only DWORDs count
    }
    Implcfg cfg(u"Model X", u"registry");
    ASSERT_TRUE(cfg.registryKey.has_value());
    // 70000 is not in the tree yet, so it is fetched from the registry and clamped. The clamped
    // "255" then goes into the tree, unlike the ini case, where out-of-range text stays as it was.
    EXPECT_EQ(cfg.GetRangeInt("Saturation", 128, 0, 255), 255);
    EXPECT_EQ(cfg.tree->get<std::string>("Saturation"), "255");
    EXPECT_EQ(cfg.GetRangeInt("Hue", 0, -180, 180), 0);

    cfg.PutInt("Brightness", -20);
    const uint8_t blob[] = {1, 2, 3};
    cfg.PutBlob("pgt", blob, 3);
    ASSERT_EQ(cfg.dump(nullptr), HrOk);
    auto reg = RegistryKey::Open(UserRegistryRoot(), key, false);
    ASSERT_TRUE(reg.has_value());
    // A DWORD has no sign: -20 is stored as 2^32 - 20, or 0xFFFFFFEC, and the signed getter below
    // turns it back into -20.
    EXPECT_EQ(reg->QueryDword("Brightness"), 0xFFFFFFECu);
    auto bin = reg->Query("pgt");
    ASSERT_TRUE(bin.has_value());
    // The registry takes the blob as raw binary, where the ini file holds it as hex text.
    EXPECT_EQ(bin->type, RegType::Binary);
    EXPECT_EQ(bin->data, std::vector<uint8_t>({1, 2, 3}));

    Implcfg again(u"Model X", u"registry");
    EXPECT_EQ(again.GetRangeInt("Brightness", 0, -64, 64), -20);
    EXPECT_EQ(again.GetBlob("pgt"), std::vector<uint8_t>({1, 2, 3}));

    SetApplicationName("viewer");
    EXPECT_EQ(DefaultRegistryKey(u"M"), "Software\\Pelmora\\viewer\\M");
    // An empty name falls back to "capi" just as a null one does, which also leaves the default in
    // place for later tests.
    SetApplicationName("");
    EXPECT_EQ(DefaultRegistryKey(u"M"), "Software\\Pelmora\\capi\\M");
}

TEST(Implcfg, RegistryKeyNamesStayInsideTheRoot) {
    TempDir dir;
    // The separators and dots must not act as a path: the key's file has to sit directly in root,
    // however many levels the name tries to climb.
    auto key = RegistryKey::Open(dir.path() / "root", "..\\..\\..\\etc/passwd", true);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->file().parent_path(), dir.path() / "root");
    EXPECT_FALSE(RegistryKey::Open(dir.path(), std::string(300, 'k'), true).has_value());
}

TEST(Implcfg, DumpToFileChoosesFormatByExtension) {
    TempDir dir;
    Implcfg cfg(u"Cam", Utf16("ini=" + dir.file("c.ini")));
    cfg.PutInt("Gamma", 90);
    const struct {
        const char* name;
        bool json;
    } cases[] = {{"a.JSON", true}, {"b.json", true}, {"c.json.bak", false}, {"noext", false}};
    // Just the last extension counts, in either case, so "c.json.bak" is written as ini. A brace
    // tells the formats apart, as ini text with this one setting has none.
    for (const auto& c : cases) {
        ASSERT_EQ(cfg.dump_to_file(dir.file(c.name)), HrOk) << c.name;
        const std::string text = dir.read(c.name);
        EXPECT_EQ(text.find('{') != std::string::npos, c.json) << c.name << ": " << text;
    }
    // Missing parent directories are not created; the dump fails instead.
    EXPECT_EQ(cfg.dump_to_file(dir.file("missing/dir/x.ini")), HrFail);
}

TEST(Implcfg, EepromBlobRoundTrip) {
    FakeEeprom eeprom;
    Implcfg cfg(u"Cam", u"eeprom=1024");
    ASSERT_TRUE(cfg.tree.has_value());
    cfg.PutUInt("ExposureTime", 12345);
    ASSERT_EQ(cfg.dump(&eeprom), HrOk);
    EXPECT_EQ(std::memcmp(eeprom.bytes.data() + 1024, "CFBZ", 4), 0);

    // The constructor has no EEPROM to read from, so the settings arrive with init, which takes
    // the blob from address 1024, where dump put it.
    Implcfg again(u"Cam", u"eeprom=1024");
    again.init(eeprom);
    EXPECT_EQ(again.GetUInt("ExposureTime", 0), 12345u);
}

TEST(Implcfg, EmptyTreeIsNotWrittenToEeprom) {
    FakeEeprom eeprom;
    Implcfg cfg(u"Cam", u"eeprom");
    // An empty tree fails before any write, so a blob already in the EEPROM would not be
    // overwritten with nothing.
    EXPECT_EQ(cfg.dump(&eeprom), HrFail);
    EXPECT_EQ(eeprom.writes, 0);
}

TEST(Implcfg, EepromHeadersOutsideTheLimitsAreRefused) {
    const std::string text = "Gamma=150\n";
    const std::vector<uint8_t> good = PackSettingsText(text);
    ASSERT_FALSE(good.empty());
    // Returns a copy of the good blob with one little-endian 32-bit field replaced: the compressed
    // length at offset 4 or the text length at offset 8. A value of 65536 becomes the bytes 00 00
    // 01 00.
    auto patched = [&](uint32_t offset, uint32_t value) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < 4; ++i)
            b[offset + i] = static_cast<uint8_t>(value >> (8 * i));
        return b;
    };
    std::vector<uint8_t> badSig = good;
    badSig[0] = 'X';
    const struct {
        const char* what;
        std::vector<uint8_t> blob;
        bool loads;
    } cases[] = {
        {"good", good, true},
        {"signature", badSig, false},
        {"text length 65536", patched(8, 65536), false},
        {"text length 0", patched(8, 0), false},
        {"text length wrong", patched(8, static_cast<uint32_t>(text.size() + 1)), false},
        {"compressed length 0", patched(4, 0), false},
        {"compressed length past data", patched(4, 60000), false},
    };
    for (const auto& c : cases) {
        FakeEeprom eeprom;
        std::copy(c.blob.begin(), c.blob.end(), eeprom.bytes.begin());
        // In the full 64 KiB a length of 60000 would still lie inside the EEPROM; cut to 1000
        // bytes, it runs past the end. The std::string makes this compare text and not pointers.
        if (c.what == std::string("compressed length past data"))
            eeprom.bytes.resize(1000);
        Implcfg cfg(u"Cam", u"eeprom=0");
        cfg.init(eeprom);
        // A refused blob leaves Gamma unset, so the default of 100 shows the refusal without a
        // separate error code.
        EXPECT_EQ(cfg.GetRangeInt("Gamma", 100, 20, 180), c.loads ? 150 : 100) << c.what;
    }
}

TEST(Implcfg, OversizedTextIsNotPacked) {
    // The limit of 65535 applies to the text before compression: a run of one letter would pack
    // very small, yet one character more is refused.
    EXPECT_TRUE(PackSettingsText(std::string(65536, 'a')).empty());
    EXPECT_FALSE(PackSettingsText(std::string(65535, 'a')).empty());
}

TEST(HexText, DecodeRules) {
    // The leading x is optional and digits may be of either case. An odd digit count or a stray
    // character gives an empty result, never the bytes decoded so far, so bad text and an empty
    // blob look the same to the caller.
    const struct {
        const char* text;
        std::vector<uint8_t> bytes;
    } cases[] = {{"x0a0b", {0x0A, 0x0B}},
                 {"0a0b", {0x0A, 0x0B}},
                 {"x0a0", {}},
                 {"x", {}},
                 {"", {}},
                 {"y0a0b", {}},
                 {"x0g", {}},
                 {"0A0B", {0x0A, 0x0B}}};
    for (const auto& c : cases)
        EXPECT_EQ(DecodeHexText(c.text), c.bytes) << c.text;
    const uint8_t b[] = {0xAB, 0x01};
    EXPECT_EQ(EncodeHexText(b, 2), "xab01");
    EXPECT_EQ(EncodeHexText(nullptr, 0), "x");
}

TEST(OptionText, LongStringsKeepWholeTokensOnly) {
    const std::string head = "wb=rgb;ae=false;";
    const std::string path(5000, 'p');
    // The ini token does not fit, so it is dropped whole along with the short "god" after it; a
    // path cut in the middle would name a different file.
    const std::string text = OptionText(Utf16(head + "ini=" + path + ";god"));
    EXPECT_EQ(text, "wb=rgb;ae=false");
    Implcfg cfg(u"Cam", Utf16(head + "ini=" + path));
    EXPECT_EQ(cfg.backend, 0);
    EXPECT_FALSE(cfg.wbTempTint);
    // A single token that is too long leaves nothing at all.
    EXPECT_EQ(OptionText(Utf16(std::string(5000, 'a'))), "");
    EXPECT_EQ(OptionText(u"ini=a.ini"), "ini=a.ini");
}

} // namespace
