// Start-up settings: defaults, clamps, hidden switches, exit writes and the machine values.
#include "app/AppSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Every test gets a fresh fixture with its own temporary folder, so no stored value carries over
// from one test to the next. Members are built in the order they are declared: the folder must
// exist before the store is given a path in it, and the store before the profile that works on it.
class AppSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    RegistryStore store{dir.filePath("profile")};
    RegistryProfile profile{store, RegistryProfile::profileKeyPath("Corvane", "Orbelund")};
    // Names a file that is never created, so settings read through it see a machine without system
    // values.
    SystemRegistry noSystem{dir.filePath("no-system-file")};

    void setDword(const QString& section, const QString& key, uint32_t v)
    {
        // The cast keeps the bit pattern, so 0xffffffff is stored as -1. Whether such a value ends
        // at the lower or the upper limit then depends on how the reader takes it. A failed ASSERT
        // leaves only this helper; the calling test goes on.
        ASSERT_TRUE(profile.writeInt(section, key, int32_t(v)));
    }
    // Reads the profile anew on each call, so a test can store a value and read again to see its
    // effect. The defaults stand for a microscope edition without camera values, outside nation 45
    // and with OEM style 0.
    AppSettings read(bool astro, SdkAeDefaults sdk = {}, bool nation45 = false,
                     int32_t oemUiStyle = 0)
    {
        AppSettingsInputs in;
        in.astro = astro;
        in.sdkAe = sdk;
        in.nation45 = nation45;
        in.oemUiStyle = oemUiStyle;
        return ReadAppSettings(profile, noSystem, in);
    }
    SystemRegistry systemFile(const QByteArray& body)
    {
        const QString path = dir.filePath("system");
        QFile f(path);
        // Truncate makes each call replace the former contents, so a table of cases can reuse the
        // one path without values from an earlier row remaining.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("REGISTRY-STORE 1\n[SYSTEM]\n" + body);
        // Closing flushes the text to disk before the registry object is made from the same path.
        f.close();
        return SystemRegistry(path);
    }
};

TEST_F(AppSettingsTest, ProfileLivesUnderCompanyProductProduct)
{
    // The product name appears twice in the key path, once as the product and once as the profile
    // below it. Changing this layout would cut users off from their stored settings.
    setDword("Settings", "CtrlZoom", 0);
    EXPECT_TRUE(store.queryValue("Software\\Corvane\\Orbelund\\Orbelund\\Settings", "CtrlZoom"));
}

TEST_F(AppSettingsTest, EmptyProfileGivesEachEditionsDefaults)
{
    // The camera's values, 200 and 300, become the exposure limits, and the OEM style 7 is taken
    // over because the profile stores none of its own.
    const AppSettings micro = read(false, {200, 300}, false, 7);
    EXPECT_FALSE(micro.astro);
    EXPECT_EQ(micro.languageName, "auto");
    EXPECT_TRUE(micro.ctrlZoom);
    EXPECT_EQ(micro.endPoint, 0u);
    EXPECT_FALSE(micro.rgbGain);
    EXPECT_EQ(micro.aeMaxExpTime, 200u);
    EXPECT_EQ(micro.aeMaxGain, 300u);
    EXPECT_EQ(micro.uiStyle, 7);
    EXPECT_EQ(micro.nameExt, "tif");
    EXPECT_EQ(micro.filenameFormat, 4);
    EXPECT_EQ(micro.dbDecimalFormat, "%.2f");
    EXPECT_EQ(micro.countObjectSize, 1);
    EXPECT_EQ(micro.mouseHv, -1);
    EXPECT_EQ(micro.gridColor, 255u);

    // Zero camera values mean there are none, so the built-in 350 and 500 apply. The same OEM
    // style 7 has no effect in this edition, which starts with style 4.
    const AppSettings astro = read(true, {0, 0}, true, 7);
    EXPECT_TRUE(astro.rgbGain);
    EXPECT_EQ(astro.endPoint, 1u); // nation 45
    EXPECT_EQ(astro.aeMaxExpTime, 350u);
    EXPECT_EQ(astro.aeMaxGain, 500u);
    EXPECT_EQ(astro.uiStyle, 4);
    EXPECT_EQ(astro.nameExt, "png");
    EXPECT_EQ(astro.filenameFormat, 0);
    EXPECT_EQ(astro.target, "NA");
    EXPECT_EQ(astro.recordLimitFrame, 1000);
    EXPECT_EQ(astro.autoastroInterval, 6u);
}

// Two kinds of rule are checked here. Some values outside their range fall back to the default,
// while others move to the nearest limit. Rows sit on both sides of a limit where the exact
// boundary matters, such as 5000 and 5001.
TEST_F(AppSettingsTest, StoredValuesAreClampedAsAtStartUp)
{
    using Get = std::function<int64_t(const AppSettings&)>;
    // The getter widens the field to 64 bits, so signed, unsigned and bool fields can share one
    // expected column and a large unsigned value is not mistaken for a negative one.
    struct Case {
        const char* section;
        const char* key;
        uint32_t stored;
        bool astro;
        SdkAeDefaults sdk;
        Get get;
        int64_t expected;
    };
    const Get expTime = [](const AppSettings& s) { return s.aeMaxExpTime; };
    const Get gain = [](const AppSettings& s) { return s.aeMaxGain; };
    const Get threshold = [](const AppSettings& s) { return s.aeThreshold; };
    const Get limitFrame = [](const AppSettings& s) { return s.recordLimitFrame; };
    const Get times = [](const AppSettings& s) { return s.autoastroTimes; };
    // With no camera values the exposure settings fall back to the built-in defaults; with the
    // second set they fall back to 200 and 300.
    const SdkAeDefaults none{0, 0};
    const SdkAeDefaults sdk{200, 300};
    // Exposure time holds from 10 to 5000 and otherwise takes the default: 9 gives the camera's
    // 200, not 10. The gain's upper limit depends on the camera values: 3001 is refused with them,
    // yet 5000 is kept without. The threshold returns to 5 outside 2 to 15. The other numeric rows
    // mostly clamp, and 0xffffffff shows the signedness: MaxRecentFiles takes it as negative and
    // gives 0, AutoastroTimes as huge and gives 99999. LimitFrame turns 0 into 1 but a negative
    // value into 0.
    const Case cases[] = {
        {"Settings", "AeMaxExpTime", 5001, false, none, expTime, 350},
        {"Settings", "AeMaxExpTime", 9, false, sdk, expTime, 200},
        {"Settings", "AeMaxExpTime", 10, false, sdk, expTime, 10},
        {"Settings", "AeMaxExpTime", 5000, false, sdk, expTime, 5000},
        {"Settings", "AeMaxExpTime", 0xffffffff, false, sdk, expTime, 200},
        {"Settings", "AeMaxGain", 99, false, sdk, gain, 300},
        {"Settings", "AeMaxGain", 3000, false, sdk, gain, 3000},
        {"Settings", "AeMaxGain", 3001, false, sdk, gain, 300},
        {"Settings", "AeMaxGain", 5000, false, none, gain, 5000},
        {"Settings", "AeMaxGain", 5001, false, none, gain, 500},
        {"Settings", "AeThreshold", 1, false, sdk, threshold, 5},
        {"Settings", "AeThreshold", 16, false, sdk, threshold, 5},
        {"Settings", "AeThreshold", 2, false, sdk, threshold, 2},
        {"Settings", "AeThreshold", 15, false, sdk, threshold, 15},
        {"Settings", "AutoExpoPolicy", 0xffffffff, false, sdk,
         [](const AppSettings& s) { return s.autoExpoPolicy; }, 1},
        {"Settings", "AutoExpoPolicy", 3, false, sdk,
         [](const AppSettings& s) { return s.autoExpoPolicy; }, 3},
        {"Settings", "EndPoint", 0xffffffff, false, sdk,
         [](const AppSettings& s) { return s.endPoint; }, 1},
        {"Settings", "MaxRecentFiles", 17, false, sdk,
         [](const AppSettings& s) { return s.maxRecentFiles; }, 16},
        {"Settings", "MaxRecentFiles", 0xffffffff, false, sdk,
         [](const AppSettings& s) { return s.maxRecentFiles; }, 0},
        {"Settings", "UIStyle", 11, false, sdk, [](const AppSettings& s) { return s.uiStyle; }, 10},
        {"Settings", "UIStyle", 0xffffffff, true, sdk,
         [](const AppSettings& s) { return s.uiStyle; }, 0},
        {"Record", "LimitFrame", 0, true, sdk, limitFrame, 1},
        {"Record", "LimitFrame", uint32_t(-5), true, sdk, limitFrame, 0},
        {"Record", "LimitFrame", 1000001, true, sdk, limitFrame, 1000000},
        {"Record", "LimitFrame", 5, false, sdk, limitFrame, 1000}, // astronomy edition only
        {"Record", "LimitTime", 36001, true, sdk,
         [](const AppSettings& s) { return s.recordLimitTime; }, 36000},
        {"Record", "Format", 5, true, sdk, [](const AppSettings& s) { return s.recordFormat; }, 4},
        {"Record", "Subdir", 0xffffffff, true, sdk,
         [](const AppSettings& s) { return s.recordSubdir; }, 7},
        {"Autoastro", "AutoastroTimes", 0, true, sdk, times, 1},
        {"Autoastro", "AutoastroTimes", 100000, true, sdk, times, 99999},
        {"Autoastro", "AutoastroTimes", 0xffffffff, true, sdk, times, 99999},
        {"Autoastro", "AutoastroInteval", 86401, true, sdk,
         [](const AppSettings& s) { return s.autoastroInterval; }, 86400},
        {"imgMouse", "hv", uint32_t(-7), false, sdk, [](const AppSettings& s) { return s.mouseHv; },
         -1},
        {"imgMouse", "hv", 6, false, sdk, [](const AppSettings& s) { return s.mouseHv; }, 5},
        {"Auto", "seqmode", 0xffffffff, false, sdk, [](const AppSettings& s) { return s.seqMode; },
         2},
        {"Auto", "Subdir", 3, false, sdk, [](const AppSettings& s) { return s.autoSubdir; }, 2},
        {"Auto", "filenameFormat", 7, false, sdk,
         [](const AppSettings& s) { return s.filenameFormat; }, 6},
        {"Db", "Decimal", 7, false, sdk, [](const AppSettings& s) { return s.dbDecimal; }, 6},
        {"Db", "DateFormat", uint32_t(-1), false, sdk,
         [](const AppSettings& s) { return s.dbDateFormat; }, 0},
        {"CountGlobal", "os", 3, false, sdk, [](const AppSettings& s) { return s.countObjectSize; },
         2},
        {"Ruler", "GridStyle", 4, false, sdk, [](const AppSettings& s) { return s.gridStyle; }, 3},
        {"Ruler", "clrGrid", 0x00ff00, false, sdk, [](const AppSettings& s) { return s.gridColor; },
         0x00ff00},
        {"Stitch", "Background", 3, false, sdk,
         [](const AppSettings& s) { return s.stitchBackground; }, 2},
        {"Settings", "RGBGain", 0, true, sdk, [](const AppSettings& s) { return s.rgbGain; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "\\" + c.key + " = " + std::to_string(c.stored) +
                     (c.astro ? " (astro)" : " (micro)"));
        // Clears what the previous row stored, so each result comes from one value alone and
        // everything else is at its default.
        store.deleteKeyTree(profile.rootKey());
        setDword(c.section, c.key, c.stored);
        EXPECT_EQ(c.get(read(c.astro, c.sdk)), c.expected);
    }
}

// The format text is built from the digits after clamping: a stored 9 becomes 6 and gives %.6f.
// Zero digits is a valid choice and gives %.0f.
TEST_F(AppSettingsTest, DecimalFormatFollowsTheClampedDigits)
{
    setDword("Db", "Decimal", 9);
    EXPECT_EQ(read(false).dbDecimalFormat, "%.6f");
    setDword("Db", "Decimal", 0);
    EXPECT_EQ(read(false).dbDecimalFormat, "%.0f");
}

// A value of another type is not converted. The string 0 would switch CtrlZoom off if it were
// parsed, and the binary value has the four bytes of a DWORD, so it is the type and not the size
// that rules it out.
TEST_F(AppSettingsTest, ValueOfTheWrongTypeReadsAsItsDefault)
{
    profile.writeString("Settings", "CtrlZoom", "0");
    setDword("Settings", "External", 5);
    profile.writeBinary("Settings", "AeThreshold", QByteArray(4, '\3'));
    const AppSettings s = read(false);
    EXPECT_TRUE(s.ctrlZoom);
    EXPECT_EQ(s.external, "");
    EXPECT_EQ(s.aeThreshold, 5u);
}

TEST_F(AppSettingsTest, NationDecidesOnlyTheDefaultEndPoint)
{
    EXPECT_EQ(read(false, {}, true).endPoint, 1u);
    EXPECT_EQ(read(false, {}, false).endPoint, 0u);
    // A stored 0 is a real choice and must win over the nation's default of 1; treating zero as
    // missing would break this.
    setDword("Settings", "EndPoint", 0);
    EXPECT_EQ(read(false, {}, true).endPoint, 0u);
}

TEST_F(AppSettingsTest, NameTextsAreCleaned)
{
    struct Case {
        QString title, ext;
        bool astro;
        QString cleanTitle, cleanExt;
    };
    // Titles lose the characters that file names cannot hold on Windows and the spaces at both
    // ends. Extensions are also lower-cased and cut at the first space, so the first row yields
    // jpg. If nothing is left, the title stays empty but the extension takes the edition's
    // default, tif or png.
    const Case cases[] = {
        {"  a<b>:c\"d/e\\f|g?h*i ", " JPG extra", false, "abcdefghi", "jpg"},
        {"plain", "", false, "plain", "tif"},
        {"", "   ", true, "", "png"},
        {"x", " *? ", true, "x", "png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString() + " / " + c.ext.toStdString());
        profile.writeString("titleext", "title", c.title);
        profile.writeString("titleext", "ext", c.ext);
        profile.writeString("Record", "Title", c.title);
        const AppSettings s = read(c.astro);
        EXPECT_EQ(s.nameTitle, c.cleanTitle);
        EXPECT_EQ(s.nameExt, c.cleanExt);
        // The record title follows the same cleaning as the file title, but it is checked for the
        // astronomy edition only.
        if (c.astro) {
            EXPECT_EQ(s.recordTitle, c.cleanTitle);
        }
    }
    // An empty stored target counts as none and reads as NA, the same as in an empty profile.
    profile.writeString("Settings", "Target", "");
    EXPECT_EQ(read(true).target, "NA");
    profile.writeString("Settings", "Target", "M31");
    EXPECT_EQ(read(true).target, "M31");
}

TEST_F(AppSettingsTest, HiddenSwitchesNeedADwordEqualToTheCode)
{
    // The body is placed directly below the [SYSTEM] heading, so each row must be complete value
    // lines ending in a newline.
    struct Case {
        const char* body;
        bool astro;
        uint32_t logLevel;
        bool hidden;
        bool direct2d;
    };
    // The log level is clamped as an unsigned number, so 7 and ffffffff both give 2. A string or a
    // QWORD is ignored even when its number would fit. The two switches work independently and
    // need an exact match: a code that differs by one, or the right number stored as a QWORD,
    // leaves them off.
    const Case cases[] = {
        {"", false, 0, false, false},
        {"\"AppLogLevel\"=dword:00000001\n", false, 1, false, false},
        {"\"AppLogLevel\"=dword:00000007\n", false, 2, false, false},
        {"\"AppLogLevel\"=dword:ffffffff\n", false, 2, false, false},
        {"\"AppLogLevel\"=\"2\"\n", false, 0, false, false},
        {"\"AppLogLevel\"=qword:0000000000000002\n", false, 0, false, false},
        {"\"Magic\"=dword:005a3c91\n\"QZRW\"=dword:005a3c91\n", false, 0, true, true},
        {"\"Magic\"=dword:005a3c91\n", true, 0, false, false}, // astronomy edition ignores Magic
        {"\"Magic\"=dword:005a3c92\n\"QZRW\"=dword:00000001\n", false, 0, false, false},
        {"\"QZRW\"=qword:00000000005a3c91\n", false, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const SystemRegistry sys = systemFile(c.body);
        AppSettingsInputs in;
        in.astro = c.astro;
        const AppSettings s = ReadAppSettings(profile, sys, in);
        EXPECT_EQ(s.appLogLevel, c.logLevel);
        EXPECT_EQ(s.hiddenMode, c.hidden);
        EXPECT_EQ(s.direct2dSwitch, c.direct2d);
    }
}

TEST_F(AppSettingsTest, BrowseFormatTableAndExitWrites)
{
    // One key is written in capitals to show that the stored switch is found whatever its case.
    // The jpg switch is stored before its row exists and must take effect when the row is appended
    // later.
    setDword("filefmt", "FIT", 0);
    setDword("filefmt", "jpg", 0);
    BrowseFormatTable astro = MakeBrowseFormatTable(profile, true);
    ASSERT_EQ(astro.rows.size(), 3u);
    EXPECT_EQ(astro.rows[0].ext, "ser");
    EXPECT_EQ(astro.rows[1].name, "FITS");
    EXPECT_TRUE(astro.rows[1].enabled);
    EXPECT_FALSE(astro.rows[2].enabled);
    // Two formats join the three built-in rows, and each takes its switch from the profile: jpg
    // comes up disabled because of the 0 stored above.
    AppendBrowseFormats(astro, {{"jpg", "JPEG", "JPEG image"}, {"png", "PNG", "PNG image"}},
                        profile);
    ASSERT_EQ(astro.rows.size(), 5u);
    ASSERT_NE(astro.find("JPG"), nullptr);
    EXPECT_FALSE(astro.find("JPG")->enabled);
    // The search goes by extension and not by display name, so jpeg finds nothing although the row
    // is named JPEG.
    EXPECT_EQ(astro.find("jpeg"), nullptr);
    // The microscope edition has no built-in rows; its table holds only what is appended.
    EXPECT_TRUE(MakeBrowseFormatTable(profile, false).rows.empty());

    // More formats than the table takes: appending stops at kMaxRows and drops the rest without an
    // error.
    std::vector<ImageFormatInfo> many(200, ImageFormatInfo{"x", "X", ""});
    BrowseFormatTable full;
    AppendBrowseFormats(full, many, profile);
    EXPECT_EQ(full.rows.size(), BrowseFormatTable::kMaxRows);

    AppSettings s = read(true);
    s.nameTitle = "obs";
    s.nameExt = "";
    s.filenameFormat = 3;
    astro.find("png")->enabled = false;
    // Stored after the settings were read, so the exit write meets a value that differs from the
    // empty nameExt in memory. The stored fits must survive.
    profile.writeString("titleext", "ext", "fits");
    WriteAppSettingsAtExit(profile, s, astro, {2, 1, 1});
    EXPECT_EQ(profile.getInt("browse", "sortby", -1), 2);
    EXPECT_EQ(profile.getInt("browse", "bLargemode", -1), 1);
    EXPECT_EQ(profile.getString("titleext", "title", "?"), "obs");
    EXPECT_EQ(profile.getString("titleext", "ext", "?"), "fits"); // an empty text is not written
    EXPECT_EQ(profile.getInt("Auto", "filenameFormat", -1), 3);
    // The switch changed in the table in memory reaches the profile only through the exit write.
    EXPECT_EQ(profile.getInt("filefmt", "png", -1), 0);
    // Enabled rows are written too: ser had no stored value before and now holds 1.
    EXPECT_EQ(profile.getInt("filefmt", "ser", -1), 1);
}

TEST_F(AppSettingsTest, ValuesReadAtOtherMoments)
{
    // An empty profile gives the defaults: preview and focus on, the other two off.
    EXPECT_TRUE(ReadOpenDialogPreview(profile));
    EXPECT_TRUE(ReadFocusNewWindows(profile));
    EXPECT_FALSE(ReadKeepBmpExtension(profile));
    EXPECT_FALSE(ReadClearRecentFiles(profile));
    setDword("Settings", "Preview", 0);
    setDword("Auto", "BMP", 1);
    setDword("Settings", "ClearRecentFiles", 1);
    // The same profile object returns the new values at once, so these settings are looked up on
    // each call and not kept from start-up.
    EXPECT_FALSE(ReadOpenDialogPreview(profile));
    EXPECT_TRUE(ReadKeepBmpExtension(profile));
    EXPECT_TRUE(ReadClearRecentFiles(profile));
}

TEST_F(AppSettingsTest, WorkspaceResetRules)
{
    // A uiVersion of 0 and a null language mean the value is not stored at all; resetLayout is
    // stored in every row, even as 0.
    struct Case {
        const char* what;
        int32_t uiVersion;
        int32_t resetLayout;
        const char* savedLanguage; // null: not stored
        bool wholeWorkspaceDeleted;
    };
    // The whole workspace goes if a reset is requested, the saved language differs from the
    // current one, or the version is not the current 21. A language that was never stored does not
    // count as a change, so the second row keeps its layout.
    const Case cases[] = {
        {"same version and language", 21, 0, "en", false},
        {"language never stored", 21, 0, nullptr, false},
        {"reset requested", 21, 0x12345678, "en", true},
        {"language changed", 21, 0, "de", true},
        {"older version", 20, 0, "en", true},
        {"first start", 0, 0, nullptr, true},
    };
    const QString ws = profile.sectionPath("Workspace");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store.deleteKeyTree(profile.rootKey());
        if (c.uiVersion)
            setDword("Ui", "UiVersion", uint32_t(c.uiVersion));
        setDword("Ui", "ResetLayout", uint32_t(c.resetLayout));
        if (c.savedLanguage)
            profile.writeString("Ui", "UiLangName", c.savedLanguage);
        // Three keys stand for the parts of a saved workspace. The tool bar and command manager
        // keys are removed in every case, while the docking key shows whether the whole workspace
        // was deleted.
        store.setValue(ws + "\\MFCToolBar-1", "Buttons", RegistryValue::fromBinary("b"));
        store.setValue(ws + "\\CommandManager", "x", RegistryValue::fromDword(1));
        store.setValue(ws + "\\DockingManager-128", "Layout", RegistryValue::fromBinary("d"));

        ResetWorkspaceIfNeeded(profile, "en");

        EXPECT_FALSE(store.keyExists(ws + "\\MFCToolBar-1"));
        EXPECT_FALSE(store.keyExists(ws + "\\CommandManager"));
        EXPECT_EQ(store.keyExists(ws + "\\DockingManager-128"), !c.wholeWorkspaceDeleted);
        // The call records the current version and clears the request, so the same reason does not
        // reset the workspace again at the next start.
        EXPECT_EQ(profile.getInt("Ui", "UiVersion", 0), 21);
        EXPECT_EQ(profile.getInt("Ui", "ResetLayout", -1), 0);
        // The language is checked only after a full reset; the other rows do not fix whether it is
        // written.
        if (c.wholeWorkspaceDeleted) {
            EXPECT_EQ(profile.getString("Ui", "UiLangName", ""), "en");
        }
    }
}

TEST(MemoryBudget, FollowsPhysicalMemory)
{
    constexpr uint64_t MiB = 1ull << 20;
    // Each step is tested on both sides of its limit: 2047 MiB still gives 512 MiB and 2048 gives
    // 1024. The budget then holds until the next step, at 8192 and at 16384, and stays at 4096 MiB
    // even for a machine with 1 TiB. Zero gives the smallest budget. Input is in MiB, the result
    // in bytes.
    const std::pair<uint64_t, uint64_t> cases[] = {
        {0, 512 * MiB},      {2047, 512 * MiB},   {2048, 1024 * MiB},
        {3072, 1024 * MiB},  {8191, 1024 * MiB},  {8192, 2048 * MiB},
        {16383, 2048 * MiB}, {16384, 4096 * MiB}, {1 << 20, 4096 * MiB},
    };
    for (const auto& [mib, budget] : cases)
        EXPECT_EQ(MemoryBudgetForMiB(mib), budget) << mib << " MiB";
    // The amount depends on the machine running the test, so only a reading above zero can be
    // required.
    EXPECT_GT(PhysicalMemoryMiB(), 0u);
}

} // namespace
