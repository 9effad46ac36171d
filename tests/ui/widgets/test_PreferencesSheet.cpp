// The preferences sheet: pages per edition, the start page, pages made on first show, and
// Apply that a page may refuse.
#include "WidgetTestApp.h"
#include "ui/widgets/PreferencesSheet.h"

#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Registers a recording page for the page classes of both editions, then drives CPreferencesSheet
// and reads back what it made and applied. The factories from SetUp put each received context into
// contexts, while a page writes its construction and its OnApply into log, so order shows as plain
// strings. The log and contexts belong to the fixture and the pages keep a raw pointer to the log,
// so a sheet has to be gone before its fixture is.
const auto* const kPreferencesSheetApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

struct Page : CPreferencesPage {
    explicit Page(std::vector<std::string>* log, std::string name, bool refuse)
        : log(log), name(std::move(name)), refuse(refuse)
    {
        log->push_back("made " + this->name);
    }
    bool OnApply() override
    {
        log->push_back("apply " + name);
        return !refuse;
    }
    std::vector<std::string>* log;
    std::string name;
    bool refuse;
};

class SheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The editions differ in their pages, so both lists are walked. A class found in both is
        // registered twice with an equivalent factory, so it does not matter which of the two
        // stays.
        for (bool astro : {true, false})
            for (const PreferencesPageSlot& s : PreferencesPageSlots(astro))
                RegisterPreferencesPage(s.pageClass, [this, name = std::string(s.pageClass)](
                                                         const PreferencesContext& c) {
                    contexts.push_back(c);
                    // The comparison with refusing runs when the sheet makes the page, not at
                    // registration. A test must therefore set refusing before that page is first
                    // shown.
                    return new Page(&log, name, name == refusing);
                });
    }
    void TearDown() override
    {
        // The factories capture this fixture, so they must not stay registered after it. A test
        // may already have removed some of these classes itself.
        for (bool astro : {true, false})
            for (const PreferencesPageSlot& s : PreferencesPageSlots(astro))
                UnregisterPreferencesPage(s.pageClass);
    }
    std::vector<std::string> log;
    std::vector<PreferencesContext> contexts;
    std::string refusing;
};

} // namespace

TEST_F(SheetTest, EditionsHaveTheirPagesAndTheMiscStart)
{
    const auto lang =
        UseTestLanguage("en", {{"en", {{"ids_video", "Video"}, {"ids_misc", "Misc"}}}});
    PreferencesContext astro;
    astro.astro = true;
    astro.astroPageValue = 3;
    CPreferencesSheet astroSheet(nullptr, astro,
                                 PreferencesStartPage(PrefCmd::CameraPaneMisc, true));
    EXPECT_EQ(astroSheet.pageCount(), 9);
    EXPECT_EQ(astroSheet.navigation()->item(6)->text(), "Video");
    EXPECT_EQ(astroSheet.currentPage(), 8);
    EXPECT_EQ(log, (std::vector<std::string>{"made CMiscPage"})); // only the shown page is made
    ASSERT_EQ(contexts.size(), 1u);
    // The context reaches the factory unchanged: the 3 set above arrives with the page.
    EXPECT_EQ(contexts[0].astroPageValue, 3);

    CPreferencesSheet microSheet(nullptr, PreferencesContext{},
                                 PreferencesStartPage(PrefCmd::CameraPaneMisc, false));
    EXPECT_EQ(microSheet.pageCount(), 8);
    EXPECT_EQ(microSheet.navigation()->currentItem()->text(), "Misc");
    EXPECT_FALSE(microSheet.applyButton()->isEnabled());
}

TEST_F(SheetTest, ApplyGoesToShownPagesAndARefusalKeepsThatPage)
{
    refusing = "CFilefmtPage";
    CPreferencesSheet sheet(nullptr, PreferencesContext{}, 0);
    // Page 0 was shown at the start, so with these two calls pages 0, 2 and 4 exist and pages 1
    // and 3 do not.
    sheet.setCurrentPage(2); // file formats
    sheet.setCurrentPage(4); // grids
    // Drops the "made" entries, so that the later comparison sees apply calls alone.
    log.clear();
    static_cast<Page*>(sheet.page(4))->SetModified();
    EXPECT_TRUE(sheet.applyButton()->isEnabled());
    sheet.accept();
    EXPECT_NE(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(sheet.currentPage(), 2); // the refusing page
    // Apply runs in page order and stops at the first refusal: page 0 agrees, page 2 refuses, and
    // page 4 is not asked although it is the one marked as modified.
    EXPECT_EQ(log, (std::vector<std::string>{"apply CQuickSavePage", "apply CFilefmtPage"}));
    EXPECT_FALSE(sheet.pageMade(1)); // never shown: never made
}

TEST_F(SheetTest, MissingPagesAreSkippedAndTheListShowsEveryCaption)
{
    UnregisterPreferencesPage("CQuickRecordPage");
    UnregisterPreferencesPage("CReportPage");
    CPreferencesSheet sheet(nullptr, PreferencesContext{},
                            PreferencesStartPage(PrefCmd::GridSettings, false));
    // Eight pages without the two unregistered ones leave six.
    EXPECT_EQ(sheet.pageCount(), 6);
    // Skipped pages shift the indexes of those after them, so the start page is checked by its
    // class and not by a number.
    EXPECT_STREQ(sheet.pageSlots()[size_t(sheet.currentPage())].pageClass, "CGridPage");
    // A row is the font height plus 12 pixels, and the list must be tall enough for six of them
    // without scrolling.
    const int rowHeight = sheet.navigation()->fontMetrics().height() + 12;
    EXPECT_GE(sheet.navigation()->minimumHeight(), 6 * rowHeight);
    EXPECT_GE(sheet.navigation()->width(), 64 + 8 + 20);
}
