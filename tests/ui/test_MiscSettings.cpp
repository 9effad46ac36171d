// The Misc page's values: where each is stored, the edition's keys, the checks of the numbers
// and what the running program is told to do.
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "ui/MiscSettings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Exercises the settings rules in two ways: plain tests call the conversion and range functions
// directly, and tests on this fixture read and write a profile kept in a temporary folder. The
// write tests pass a before and an after set to WriteMiscValues, then read the stored keys back
// and check the effects it returns. googletest builds a new fixture for each test, so stored
// values do not carry over. The members must keep their order, because store needs the path from
// dir and profile needs store, and destruction runs in reverse.
class MiscProfile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    RegistryStore store{dir.filePath(QStringLiteral("registry"))};
    RegistryProfile profile{store, QStringLiteral("Software\\T\\T\\T")};
    // No test stores -99, so getting it back with the default fallback shows that the entry was
    // never written.
    int get(const char* section, const char* entry, int fallback = -99) const
    {
        return profile.getInt(QString::fromLatin1(section), QString::fromLatin1(entry), fallback);
    }
};

// The first field tells whether a language is offered. The hidden entry stands in the middle on
// purpose for the tests: radio 0 is the default, so "zh_CN" must come out as radio 3, and counting
// the hidden one would make it 4.
const std::vector<I18nLanguage> Languages = {
    {true, "en", "English", ""},
    {false, "xx", "Hidden", ""},
    {true, "de", "Deutsch", "German"},
    {true, "zh_CN", "简体中文", "Chinese"},
};

} // namespace

TEST(MiscSettings, StripMnemonic)
{
    // A doubled "&" becomes one literal "&", and a single one before a letter or at the end
    // disappears. In "a&&&b" the first two give "&" and the third marks b, which leaves "a&b". An
    // "&" followed by a blank is kept.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"&Flip", "Flip"}, {"Black && White", "Black & White"}, {"a&&&b", "a&b"},
                 {"&&&&", "&&"},    {"trailing&", "trailing"},           {"", ""},
                 // Pane titles: the "&" is a character ("Capture  Resolution" before).
                 {"Capture & Resolution", "Capture & Resolution"},
                 {"Exposure & Gain", "Exposure & Gain"}};
    for (const auto& c : cases)
        EXPECT_EQ(StripMnemonic(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(MiscSettings, LanguageRadiosCountOnlyOfferedLanguages)
{
    // The second name follows in brackets only where the table has one, so English stands alone.
    EXPECT_EQ(MiscLanguageTexts(Languages), QStringList({"English", "Deutsch (German)",
                                                         QString::fromUtf8("简体中文 (Chinese)")}));
    EXPECT_EQ(MiscLanguageIndex(Languages, "auto"), 0);
    EXPECT_EQ(MiscLanguageIndex(Languages, "en"), 1);
    EXPECT_EQ(MiscLanguageIndex(Languages, "zh_CN"), 3);
    EXPECT_EQ(MiscLanguageIndex(Languages, "xx"), 0); // not offered: Default
    EXPECT_EQ(MiscLanguageIndex(Languages, "fr"), 0);
    EXPECT_EQ(MiscLanguageIndex({}, "de"), 0);
    EXPECT_EQ(MiscLanguageAt(Languages, 0), "auto");
    EXPECT_EQ(MiscLanguageAt(Languages, 2), "de");
    EXPECT_EQ(MiscLanguageAt(Languages, 3), "zh_CN");
    // Three languages are offered, so radio 4 does not exist and falls back to "auto".
    EXPECT_EQ(MiscLanguageAt(Languages, 4), "auto");
}

TEST(MiscSettings, SmallRules)
{
    // With BMP switched off, a stored "bmp" in either case is replaced by "tif"; other extensions
    // pass unchanged.
    EXPECT_EQ(AutoSaveExtensionAfterBmp(false, "bmp"), "tif");
    EXPECT_EQ(AutoSaveExtensionAfterBmp(false, "BMP"), "tif");
    EXPECT_EQ(AutoSaveExtensionAfterBmp(true, "bmp"), "bmp");
    EXPECT_EQ(AutoSaveExtensionAfterBmp(false, "jpg"), "jpg");
    // The result is the index minus one, held within -1 to 5: 2 gives 1, while 9 stops at 5 and -3
    // at -1.
    const int hv[][2] = {{0, -1}, {1, 0}, {2, 1}, {6, 5}, {9, 5}, {-3, -1}};
    for (const auto& c : hv)
        EXPECT_EQ(CursorHvFromIndex(c[0]), c[1]) << c[0];
    // Zero stands for "nothing stored" and yields the built-in default; other values here come
    // back as they are.
    EXPECT_EQ(MiscDefaultAeExpTime(0), 350);
    EXPECT_EQ(MiscDefaultAeExpTime(2000), 2000);
    EXPECT_EQ(MiscDefaultAeGain(0), 500);
    EXPECT_EQ(MiscDefaultAeGain(1600), 1600);
}

TEST(MiscSettings, PanelTablesPerEdition)
{
    // Building a std::string makes == compare the characters; key is a bare pointer.
    auto has = [](bool astro, const char* key) {
        for (const MiscCameraPanel& p : MiscCameraPanels(astro))
            if (std::string(p.textKey) == key)
                return true;
        return false;
    };
    EXPECT_TRUE(has(false, "ids_blackbalance"));
    EXPECT_FALSE(has(true, "ids_blackbalance"));
    for (const char* key : {"ids_cvtgain", "ids_livestack"}) {
        EXPECT_TRUE(has(true, key));
        EXPECT_FALSE(has(false, key));
    }
    // The counts agree with the keys above: astronomy loses one panel and gains two, 29 - 1 + 2 =
    // 30. Adding or removing a panel means changing these numbers too.
    EXPECT_EQ(MiscCameraPanels(false).size(), 29u);
    EXPECT_EQ(MiscCameraPanels(true).size(), 30u);
    EXPECT_EQ(MiscCameraPanels(true)[2].panel, 27u);     // focus after the fixed two
    EXPECT_EQ(MiscCameraPanels(true).back().panel, 21u); // property format last
}

TEST(MiscSettings, NumbersCheckedOnlyWhenChanged)
{
    MiscValues before;
    before.aeDefaultGain = 400;
    before.aeMaxExpTime = 9000; // stored by hand beyond the range
    MiscValues after = before;
    // Both sets hold the same 9000, so the out-of-range value is let through. Otherwise a user
    // with such a stored value could not confirm the page without correcting a field left
    // untouched.
    EXPECT_EQ(FindBadMiscNumber(before, after), MiscBadNumber::None);

    // The upper limit follows the default gain: 10 x 400 = 4000 passes and 4001 fails. The lower
    // limit is 100, so 99 fails.
    after.aeMaxGain = 4001; // 10 x G + 1
    EXPECT_EQ(FindBadMiscNumber(before, after), MiscBadNumber::AeMaxGain);
    after.aeMaxGain = 4000;
    EXPECT_EQ(FindBadMiscNumber(before, after), MiscBadNumber::None);
    after.aeMaxGain = 99;
    EXPECT_EQ(FindBadMiscNumber(before, after), MiscBadNumber::AeMaxGain);
    after.aeMaxGain = 100;

    // 5001 is nearer the range than the stored 9000 but is now a change, and so it is checked.
    after.aeMaxExpTime = 5001;
    EXPECT_EQ(FindBadMiscNumber(before, after), MiscBadNumber::AeMaxExpTime);
    after.aeMaxExpTime = 10;
    // Each field gets a valid value back before the next one is broken, so just one error is
    // present at a time.
    after.aeThreshold = 16;
    EXPECT_EQ(FindBadMiscNumber(before, after), MiscBadNumber::AeThreshold);
    after.aeThreshold = 2;
    after.maxRecentFiles = 9;
    EXPECT_EQ(FindBadMiscNumber(before, after), MiscBadNumber::RecentFiles);
    after.maxRecentFiles = 0;
    // This last None also confirms that gain 100, exposure time 10, threshold 2 and 0 recent files
    // are accepted.
    EXPECT_EQ(FindBadMiscNumber(before, after), MiscBadNumber::None);
}

TEST_F(MiscProfile, ReadsDefaultsAndClampsStoredEdfChoices)
{
    MiscValues v;
    ReadMiscProfileValues(profile, v);
    EXPECT_TRUE(v.splash);
    EXPECT_TRUE(v.screenSaver);
    EXPECT_EQ(v.edfSize, 3);
    EXPECT_EQ(v.edfMethod, 0);
    EXPECT_EQ(v.language, "auto");
    EXPECT_TRUE(v.saveCurrentDirectory);
    EXPECT_FALSE(v.bmp);

    // Both values lie outside their ranges: 9 comes back as the largest size, 6, and -4 as method
    // 0. The stored entries themselves are not checked here.
    profile.writeInt("EDF", "Size", 9);
    profile.writeInt("EDF", "Method", -4);
    profile.writeInt("Settings", "ScreenSaver", 0);
    profile.writeString("Settings", "LanguageName", "de");
    ReadMiscProfileValues(profile, v);
    EXPECT_EQ(v.edfSize, 6);
    EXPECT_EQ(v.edfMethod, 0);
    EXPECT_FALSE(v.screenSaver);
    EXPECT_EQ(v.language, "de");
}

TEST_F(MiscProfile, MicroscopeWritesItsKeys)
{
    MiscValues before;
    // Each pair is a panel number and its tick; the number becomes the entry name under
    // "CameraSidebar".
    before.panels = {{27, true}, {17, false}};
    MiscValues v = before;
    v.remindSaveNotSft = false;
    v.bmp = true;
    v.csvUtf8 = true;
    v.edfSize = 6;
    v.edfMethod = 2;
    v.cursorHv = 3;
    v.centigrade = false;
    v.ctrlZoom = false;
    v.language = "de";
    v.external = "/usr/bin/gimp";
    v.maxRecentFiles = 2;
    v.saveCurrentDirectory = false;
    // Stored beforehand so that the check after the write can show that turning off
    // saveCurrentDirectory clears the remembered folder. Without this line the later comparison
    // with an empty array would pass by itself.
    profile.writeBinary("titleext", "bdir", QByteArray("/home/x"));

    const MiscEffects e = WriteMiscValues(profile, false, false, before, v);
    EXPECT_EQ(get("Settings", "RemindSaveNotSft"), 0);
    EXPECT_EQ(get("Auto", "BMP"), 1);
    EXPECT_EQ(get("Settings", "CSVUTF8"), 1);
    EXPECT_EQ(get("EDF", "Size"), 6);
    EXPECT_EQ(get("EDF", "Method"), 2);
    EXPECT_EQ(get("imgMouse", "hv"), 3);
    EXPECT_EQ(get("Settings", "Centigrade"), 0);
    EXPECT_EQ(get("Settings", "CtrlZoom"), 0);
    EXPECT_EQ(get("Settings", "MaxRecentFiles"), 2);
    EXPECT_EQ(get("Settings", "SaveCurrentDirectory"), 0);
    EXPECT_EQ(get("CameraSidebar", "27"), 1);
    EXPECT_EQ(get("CameraSidebar", "17"), 0);
    EXPECT_EQ(profile.getString("Settings", "LanguageName", ""), "de");
    EXPECT_EQ(profile.getString("Settings", "External", ""), "/usr/bin/gimp");
    EXPECT_EQ(profile.getBinary("titleext", "bdir"), QByteArray());
    // Not offered or not there: never written.
    EXPECT_EQ(get("Settings", "FousNew"), -99);
    EXPECT_EQ(get("Settings", "SplashWnd"), -99);
    EXPECT_EQ(get("Settings", "Opencl"), -99);

    EXPECT_FALSE(e.panelsChanged); // ticks as before: written, nothing to rebuild
    EXPECT_TRUE(e.cursorChanged);
    EXPECT_TRUE(e.centigradeChanged);
    EXPECT_TRUE(e.recentCountChanged);
    EXPECT_FALSE(e.uiStyleChanged);
    // No exposure or gain value differs between the two sets, so nothing is due for the camera.
    EXPECT_FALSE(e.sendAeLimits || e.sendAePolicy || e.sendAeThreshold);
}

TEST_F(MiscProfile, AstronomyKeepsToItsKeys)
{
    MiscValues before;
    before.splashExists = true;
    before.panels = {{16, true}};
    MiscValues v = before;
    v.focusNew = false;
    v.splash = false;
    v.panels = {{16, false}};
    v.aeThreshold = 9;
    const MiscEffects e = WriteMiscValues(profile, true, false, before, v);
    // The entry name must match the stored spelling letter for letter, or get returns -99.
    EXPECT_EQ(get("Settings", "FousNew"), 0);
    EXPECT_EQ(get("Settings", "SplashWnd"), 0);
    EXPECT_EQ(get("Settings", "AeThreshold"), 9);
    EXPECT_EQ(get("CameraSidebar", "16"), 0);
    // These entries belong to the other edition and must stay absent even though the value set
    // carries fields for them.
    for (const auto& [section, entry] :
         std::vector<std::pair<const char*, const char*>>{{"Settings", "RemindSaveNotSft"},
                                                          {"Auto", "BMP"},
                                                          {"EDF", "Size"},
                                                          {"imgMouse", "hv"},
                                                          {"ExportOptions", "ShowDlg"},
                                                          {"Settings", "RGBGain"}})
        EXPECT_EQ(get(section, entry), -99) << section << "\\" << entry;
    EXPECT_TRUE(e.panelsChanged);
    // Only the threshold changed: only the threshold goes to the camera.
    EXPECT_TRUE(e.sendAeThreshold);
    EXPECT_FALSE(e.sendAeLimits);
    EXPECT_FALSE(e.sendAePolicy);
}

TEST_F(MiscProfile, OpenClWrittenOnlyWhenDevicesWereOffered)
{
    MiscValues v;
    v.opencl = true;
    v.openclDev = "gpu0";
    // The same object serves as before and after, so the second call shows that the keys are
    // written without any change. The third argument alone makes the difference between the two
    // calls.
    WriteMiscValues(profile, false, false, v, v);
    EXPECT_EQ(get("Settings", "Opencl"), -99);
    WriteMiscValues(profile, false, true, v, v);
    EXPECT_EQ(get("Settings", "Opencl"), 1);
    EXPECT_EQ(profile.getString("Settings", "OpenclDev", ""), "gpu0");
}
