// The Misc page over a profile: the tree per edition, values read back from the tree, numbers
// refused with nothing written, and Cancel that keeps every stored value.
#include "WidgetTestApp.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "ui/widgets/MiscPage.h"
#include "ui/widgets/TreeOptionsCtrl.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Drives the Misc page through its option tree instead of through mouse clicks. A test builds a
// page from a set of values, changes ticks, radios and texts on items found by their text key, and
// calls OnApply. The result is then read from the profile in a temporary folder, from the values
// and effects recorded by the page's hook, and from the caught messages. The last test goes
// through the whole preferences sheet, where accept or reject decides what is stored.
const auto* const kMiscPageApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

class MiscPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only these four texts exist, so other items show their key, as "ids_default" and
        // "ids_blackbalance" do below. The ampersands are deliberate: "&Flip" must come out as
        // "Flip", and "Black && white" as "Black & white".
        lang = UseTestLanguage("en", {{"en",
                                       {{"ids_flip", "&Flip"},
                                        {"ids_bl", "Black && white"},
                                        {"ids_intminmax", "Between %1 and %2"},
                                        {"ids_integerinvalid", "Please enter a whole number."}}}});
    }
    // The page shows the values passed in, not those in the profile; a test that needs stored ones
    // calls ReadMiscProfileValues first. The hook captures the fixture, so the page must not
    // outlive it.
    std::unique_ptr<CMiscPage> makePage(bool astro, MiscValues values = {})
    {
        // The context is shared by the pages of one test: a second call changes the edition in it
        // while the first page is still in use.
        context.astro = astro;
        context.profile = &profile;
        MiscPageHooks hooks;
        hooks.values = values;
        hooks.languages = {{true, "en", "English", ""}, {true, "de", "Deutsch", "German"}};
        // One entry goes into both vectors for each call, so applied[i] and effects[i] describe
        // the same Apply.
        hooks.applied = [this](const MiscValues&, const MiscValues& after, const MiscEffects& e) {
            applied.push_back(after);
            effects.push_back(e);
        };
        return std::make_unique<CMiscPage>(context, hooks);
    }
    int get(const char* section, const char* entry) const
    {
        // -99 stands for an entry that is not stored; tests compare with it to prove that nothing
        // was written.
        return profile.getInt(QString::fromLatin1(section), QString::fromLatin1(entry), -99);
    }
    QStringList childTexts(QTreeWidgetItem* item) const
    {
        QStringList texts;
        // A null item gives an empty list, so a missing group fails the comparison instead of
        // crashing the test.
        for (int i = 0; item && i < item->childCount(); ++i)
            texts << item->child(i)->text(0);
        return texts;
    }

    std::unique_ptr<QTemporaryDir> lang;
    // Members are initialised in the order declared: the store needs the folder's path and the
    // profile needs the store, so these three must stay in this order.
    QTemporaryDir dir;
    RegistryStore store{dir.filePath(QStringLiteral("registry"))};
    RegistryProfile profile{store, QStringLiteral("Software\\T\\T\\T")};
    PreferencesContext context;
    std::vector<MiscValues> applied;
    std::vector<MiscEffects> effects;
};

} // namespace

TEST_F(MiscPageTest, EditionsShowTheirGroups)
{
    const auto micro = makePage(false);
    for (const char* key : {"ids_whitebalance", "ids_misctft", "ids_edf", "ids_exportmea",
                            "ids_external", "ids_cursor", "ids_miscsidebarmeasurement"})
        EXPECT_NE(micro->item(key), nullptr) << key;
    EXPECT_EQ(micro->item("ids_fnew"), nullptr);
    EXPECT_EQ(micro->item("ids_miscsplash"), nullptr); // no splash file
    EXPECT_EQ(micro->tree()->topLevelItem(0), micro->item("ids_miscscreensaver"));

    const auto astro = makePage(true);
    for (const char* key : {"ids_whitebalance", "ids_misctft", "ids_edf", "ids_exportmea",
                            "ids_external", "ids_cursor", "ids_miscsidebarmeasurement"})
        EXPECT_EQ(astro->item(key), nullptr) << key;
    EXPECT_NE(astro->item("ids_fnew"), nullptr);

    // Panel texts lose their mnemonics; the two fixed panels are ticked and disabled.
    const QStringList panels = childTexts(micro->item("ids_shcsidebar"));
    EXPECT_TRUE(panels.contains("Flip"));
    EXPECT_TRUE(panels.contains("Black & white"));
    EXPECT_TRUE(panels.contains("ids_blackbalance"));
    EXPECT_FALSE(panels.contains("ids_livestack"));
    QTreeWidgetItem* fixed = micro->item("ids_shcsidebar")->child(0);
    // Both flags start opposite to what is expected, so a getter that leaves them untouched fails
    // the test.
    bool on = false, enabled = true;
    micro->tree()->GetCheck(fixed, on);
    micro->tree()->GetCheckEnable(fixed, enabled);
    EXPECT_TRUE(on);
    EXPECT_FALSE(enabled);

    // Languages after Default; without OpenCL devices the choice is No, disabled.
    EXPECT_EQ(childTexts(micro->item("ids_misclang")),
              QStringList({"ids_default", "English", "Deutsch (German)"}));
    QTreeWidgetItem* cl = micro->item("ids_miscopencl");
    ASSERT_EQ(cl->childCount(), 2);
    int index = -1;
    ASSERT_TRUE(micro->tree()->GetRadioIndex(cl, index));
    EXPECT_EQ(index, 0);
    micro->tree()->GetRadioEnable(cl->child(1), enabled);
    EXPECT_FALSE(enabled);
}

TEST_F(MiscPageTest, StoredEdfSizeBeyondTheListIsWrittenBackAsTheLast)
{
    // 9 lies past the end of the size list. The page selects the last size, "10%", and Apply
    // replaces the 9 with 6.
    profile.writeInt("EDF", "Size", 9);
    MiscValues values;
    ReadMiscProfileValues(profile, values);
    const auto page = makePage(false, values);
    int index = -1;
    ASSERT_TRUE(page->tree()->GetRadioIndex(page->item("ids_edfsize"), index));
    EXPECT_EQ(page->item("ids_edfsize")->child(index)->text(0), "10%");
    ASSERT_TRUE(page->OnApply());
    EXPECT_EQ(get("EDF", "Size"), 6);
}

TEST_F(MiscPageTest, ApplyTakesTheTreesValues)
{
    MiscValues values;
    // Panel 8 is the one shown as "Flip": unticking it below stores 0 under the entry "8".
    values.panels = {{8, true}};
    const auto page = makePage(false, values);
    CTreeOptionsCtrl* tree = page->tree();
    tree->SetCheck(page->item("ids_miscbmp"), true);
    // Index 2 counts Default as 0 and English as 1, so it picks Deutsch, and the code "de" is
    // stored rather than the index.
    tree->SetRadioIndex(page->item("ids_misclang"), 2);
    tree->SetRadioIndex(page->item("ids_cursorcross"), 3);
    tree->SetRadioIndex(page->item("ids_miscuistyle"), 4);
    tree->SetEditText(page->item("ids_threshold"), "12");
    tree->SetEditText(page->item("ids_miscrecent"), "6");
    for (int i = 0; i < page->item("ids_shcsidebar")->childCount(); ++i)
        if (page->item("ids_shcsidebar")->child(i)->text(0) == "Flip")
            tree->SetCheck(page->item("ids_shcsidebar")->child(i), false);

    ASSERT_TRUE(page->OnApply());
    EXPECT_EQ(get("Auto", "BMP"), 1);
    EXPECT_EQ(profile.getString("Settings", "LanguageName", ""), "de");
    EXPECT_EQ(get("imgMouse", "hv"), 2); // the fourth radio, the 3-pixel cross
    EXPECT_EQ(get("Settings", "AeThreshold"), 12);
    EXPECT_EQ(get("Settings", "MaxRecentFiles"), 6);
    EXPECT_EQ(get("CameraSidebar", "8"), 0);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].uiStyle, 4);
    EXPECT_TRUE(effects[0].uiStyleChanged);
    EXPECT_TRUE(effects[0].panelsChanged);
    // Only the threshold was edited, so the limits are not sent along with it.
    EXPECT_TRUE(effects[0].sendAeThreshold);
    EXPECT_FALSE(effects[0].sendAeLimits);

    // Applying again with nothing changed re-applies nothing.
    ASSERT_TRUE(page->OnApply());
    // The second Apply still calls the hook, but compares with what the first one applied, not
    // with the values the page was built with.
    EXPECT_FALSE(effects[1].uiStyleChanged);
    EXPECT_FALSE(effects[1].panelsChanged);
    EXPECT_FALSE(effects[1].sendAeThreshold);
}

TEST_F(MiscPageTest, NumberOutOfRangeIsRefusedWithNothingWritten)
{
    MiscValues values;
    values.aeDefaultGain = 300;
    const auto page = makePage(false, values);
    // A valid change beside the bad number: its entry must stay unwritten too, which shows that
    // the numbers are checked before anything is stored.
    page->tree()->SetCheck(page->item("ids_miscbmp"), true);
    // One above the upper limit; 3000 itself is accepted further down.
    page->tree()->SetEditText(page->item("ids_aegainmax"), "3001");
    CaughtMessages caught;
    EXPECT_FALSE(page->OnApply());
    ASSERT_EQ(caught.shown.size(), 1u);
    EXPECT_EQ(caught.shown[0].second, "Between 100 and 3000");
    EXPECT_EQ(page->tree()->currentItem(), page->item("ids_aegainmax"));
    EXPECT_EQ(get("Auto", "BMP"), -99);
    EXPECT_EQ(get("Settings", "AeMaxGain"), -99);
    EXPECT_TRUE(applied.empty());

    // The refused item is selected with its editor open; the user types the value there.
    ASSERT_EQ(page->tree()->editorItem(), page->item("ids_aegainmax"));
    // The editor opened by the refusal is closed before the item gets its new text. The tick held
    // back earlier is then stored together with the number.
    page->tree()->CommitEditor();
    page->tree()->SetEditText(page->item("ids_aegainmax"), "3000");
    EXPECT_TRUE(page->OnApply());
    EXPECT_EQ(get("Settings", "AeMaxGain"), 3000);
    EXPECT_EQ(get("Auto", "BMP"), 1);
}

// A number field keeps every key, so what it holds is read whole or refused: "2,5" read as far
// as its digits go was 2 (and once, its comma dropped, 25). Apply refuses it with a word and
// writes nothing.
TEST_F(MiscPageTest, ANumberThatIsNotWholeIsRefusedWithAWord)
{
    const auto page = makePage(false);
    // "1e3" is refused although it equals 1000, and "8a1" is not cut down to 8.
    for (const char* typed : {"2,5", "1e3", "2.000", "8a1"}) {
        page->tree()->SetEditText(page->item("ids_miscrecent"), QString::fromLatin1(typed));
        // Made anew for each text, so that the count of one message holds in every round.
        CaughtMessages caught;
        EXPECT_FALSE(page->OnApply()) << typed;
        ASSERT_EQ(caught.shown.size(), 1u) << typed;
        EXPECT_EQ(caught.shown[0].second, "Please enter a whole number.") << typed;
        EXPECT_EQ(page->tree()->currentItem(), page->item("ids_miscrecent")) << typed;
        EXPECT_EQ(get("Settings", "MaxRecentFiles"), -99) << typed;
        EXPECT_TRUE(applied.empty()) << typed;
        page->tree()->CommitEditor();
    }
}

TEST_F(MiscPageTest, CancelOfTheSheetKeepsStoredValues)
{
    // The sheet builds the page itself, so its hooks come from this registered function. They are
    // empty here: accept has to work without an applied callback.
    RegisterMiscPage([](const PreferencesContext&) { return MiscPageHooks{}; });
    context.profile = &profile;
    // Cancel must run first: both rounds share one profile, and once OK has stored 1 the entry
    // could no longer read as missing.
    for (bool ok : {false, true}) {
        CPreferencesSheet sheet(nullptr, context,
                                PreferencesStartPage(PrefCmd::CameraPaneMisc, false));
        auto* page = dynamic_cast<CMiscPage*>(sheet.page(sheet.currentPage()));
        ASSERT_NE(page, nullptr);
        page->tree()->SetCheck(page->item("ids_miscclear"), true);
        sheet.setCurrentPage(0); // leaving the page writes nothing either
        if (ok)
            sheet.accept();
        else
            sheet.reject();
        EXPECT_EQ(get("Settings", "ClearRecentFiles"), ok ? 1 : -99) << ok;
    }
    // The registration is not tied to the fixture, so it is taken back here by the page's class
    // name.
    UnregisterPreferencesPage("CMiscPage");
}
