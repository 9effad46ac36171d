// Resolution, DPI, wait, compare, export-option and name dialogs, and extra programs.
#include "WidgetTestApp.h"
#include "platform/win/RegistryProfile.h"
#include "tests/platform/i18n/ScopedDecimalSeparator.h"
#include "ui/widgets/CompareDlg.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/ExportOptionsDlg.h"
#include "ui/widgets/ResDlg.h"
#include "ui/widgets/SmallDialogs.h"
#include "ui/widgets/SpinButtonCtrl.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Fills in each small dialog through its widgets, calls accept() or a step method directly, and
// reads the outcome from the result, the getters, the profile and the captured messages. No modal
// loop runs, so one dialog object can be refused, corrected and accepted in sequence. The fixture
// gives each test its own profile directory and English text table, so stored settings do not
// carry over from one test to the next. Where a message is expected, CaughtMessages is created
// before the dialog is accepted and collects icon and text in order.
const auto* const kSmallDialogsApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

class DialogTest : public ::testing::Test {
protected:
    // The order of these members matters: the store lives in dir and the profile refers to the
    // store, so they are built in this order and destroyed in reverse.
    QTemporaryDir dir;
    RegistryStore store{dir.filePath("profile")};
    RegistryProfile profile{store, RegistryProfile::profileKeyPath("Corvane", "Orbelund")};
    // Kept as a member so that the text files last for the whole test: a QTemporaryDir removes its
    // directory when it is destroyed.
    std::unique_ptr<QTemporaryDir> lang =
        UseTestLanguage("en", {{"en",
                                {{"ids_custom", "Custom"},
                                 {"ids_px", "px"},
                                 {"ids_inputv", "Not a number"},
                                 {"ids_numberambiguous", "%1 could be read two ways; type %2 or %3."},
                                 {"ids_outofrange", "Out of range"},
                                 {"ids_integerinvalid", "Not an integer"},
                                 {"ids_intminmax", "Between %1 and %2"},
                                 {"ids_cmptip", "Compare %s with:"},
                                 {"ids_fontweightbold", "Bold"}}}});

    ResDlgSetup setup()
    {
        ResDlgSetup s;
        // The number is how many of the unit make one metre, and the dialog shows the resolution
        // divided by it: 2000 px/m is 2000 / 1000 = 2.00 per millimetre, but 0.002 per micrometre,
        // which two decimals show as 0.00.
        s.units = {{"pixel", "px", 1, true},        {"metre", "m", 1, true},
                   {"centimetre", "cm", 100, true}, {"millimetre", "mm", 1000, true},
                   {"micrometre", "um", 1e6, true}, {"", "", 0, false}};
        // The second value is a resolution in pixels per metre that replaces a typed one when the
        // entry is chosen.
        s.magnifications = {{"10x", 1e6}, {"40x", 4e6}, {"", 0}, {"hidden", 9}};
        s.precision = 2;
        s.profile = &profile;
        return s;
    }
};

} // namespace

TEST_F(DialogTest, ResolutionCustomValueAndUnitChoice)
{
    CaughtMessages messages;
    CResDlg dialog(2000, setup());
    // Six units give four rows: the pixel entry and the empty one are not offered. Row n is
    // therefore units[n + 1], so row 2 is the millimetre and row 3 the micrometre.
    EXPECT_EQ(dialog.unitCombo()->count(), 4);
    EXPECT_EQ(dialog.unitCombo()->itemText(2), "millimetre (mm)");
    EXPECT_EQ(dialog.unitCombo()->currentIndex(), 3);   // Settings\ResDlgCombo defaults to 3
    EXPECT_EQ(dialog.magnificationCombo()->count(), 3); // custom + entries up to the first empty
    EXPECT_EQ(dialog.valueEdit()->text(), "0.00");      // 2000 px/m in micrometres
    EXPECT_EQ(GetDlgItem<QLabel>(&dialog, 1138)->text(), "px /");
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    // Changing the unit converts the shown value but does not count as an edit, so OK stays
    // disabled.
    dialog.unitCombo()->setCurrentIndex(2);
    EXPECT_EQ(dialog.valueEdit()->text(), "2.00"); // px per mm
    EXPECT_FALSE(dialog.okButton()->isEnabled());  // custom: only after an edit
    dialog.valueEdit()->setText("2.5");
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // 2.5 px per millimetre times 1000 gives 2500 px per metre.
    EXPECT_DOUBLE_EQ(dialog.resolution(), 2500);
    // Accepting stores the chosen unit row, which the next dialog starts with.
    EXPECT_EQ(profile.getInt("Settings", "ResDlgCombo", -1), 2);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(DialogTest, ResolutionRefusesBadValuesAndTakesMagnifications)
{
    CaughtMessages messages;
    profile.writeInt("Settings", "ResDlgCombo", 99);
    CResDlg dialog(1000, setup());
    EXPECT_EQ(dialog.unitCombo()->currentIndex(), 3); // clamped to the last unit
    // Trailing text makes the whole entry invalid; the leading 2.5 is not taken on its own.
    dialog.valueEdit()->setText("2.5 px");
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], std::make_pair(MsgIcon::Stop, QStringLiteral("Not a number")));
    dialog.valueEdit()->setText("1e-45");
    dialog.unitCombo()->setCurrentIndex(0); // metres: 1e-45 px/m
    // Typed again because the change of unit above rewrites the field.
    dialog.valueEdit()->setText("1e-45");
    dialog.accept();
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].second, "Out of range");

    // Row 0 is the custom entry, so row 2 is the second magnification. Choosing it is enough to
    // enable OK, and the value field is locked because the entry supplies the number.
    dialog.magnificationCombo()->setCurrentIndex(2); // "40x"
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    EXPECT_FALSE(dialog.valueEdit()->isEnabled());
    // The unit is still the metre, with factor 1, so 4e6 appears undivided with two decimals.
    EXPECT_EQ(dialog.valueEdit()->text(), "4000000.00");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(dialog.resolution(), 4e6);
    // Going back to the custom entry unlocks the field but asks for a new edit before OK is
    // enabled, even though a value is shown.
    dialog.magnificationCombo()->setCurrentIndex(0);
    EXPECT_TRUE(dialog.valueEdit()->isEnabled());
    EXPECT_FALSE(dialog.okButton()->isEnabled());
}

TEST_F(DialogTest, ResolutionTypedInTheUsersNotation)
{
    // As under a German locale: the dialog shows commas and takes "2,5" and "2.5" alike.
    const ScopedDecimalSeparator german(u',');
    CaughtMessages messages;
    // Each call uses a fresh dialog and real key events. The selection makes the keys replace the
    // shown number; without it they would be added to the existing text.
    const auto typed = [&](const char* keys, double shownResolution) {
        CResDlg dialog(shownResolution, setup());
        dialog.unitCombo()->setCurrentIndex(2); // millimetres
        dialog.valueEdit()->selectAll();
        QTest::keyClicks(dialog.valueEdit(), QString::fromLatin1(keys));
        dialog.accept();
        return std::make_pair(dialog.result() == QDialog::Accepted, dialog.resolution());
    };
    {
        CResDlg dialog(2500, setup());
        dialog.unitCombo()->setCurrentIndex(2);
        EXPECT_EQ(dialog.valueEdit()->text(), "2,50");
    }
    // None of these can be misread: two digits or fewer after the separator cannot be a thousands
    // group, so both separators mean 2.5 px/mm, which is 2500 px/m.
    for (const char* keys : {"2,5", "2.5", "2,50"}) {
        const auto [accepted, resolution] = typed(keys, 1000);
        EXPECT_TRUE(accepted) << keys;
        EXPECT_DOUBLE_EQ(resolution, 2500) << keys;
    }
    EXPECT_TRUE(messages.shown.empty());
    // 1.234 px/mm to some, 1234 to others: refused rather than guessed, and the user learns why.
    EXPECT_FALSE(typed("1.234", 1000).first);
    // The accepted entries above left no message, so this count belongs to the ambiguous one
    // alone.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].second, "1.234 could be read two ways; type 1234 or 1,234.");
    EXPECT_FALSE(typed("2,5x", 1000).first);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].second, "Not a number");
}

TEST_F(DialogTest, DpiDialogReadsUnsignedNumbers)
{
    CaughtMessages messages;
    CDpiDlg dialog(96);
    EXPECT_EQ(dialog.edit()->text(), "96");
    // The arrow works on the number in the field, so 96 becomes 97 without any typing.
    dialog.spin()->Step(+1);
    EXPECT_EQ(dialog.edit()->text(), "97");
    // A whole number past either end is told the range; anything else is no whole number.
    const struct {
        // The text put into the field.
        const char* typed;
        // The message expected for it.
        const char* word;
    } refused[] = {{"abc", "Not an integer"},
                   {"", "Not an integer"},
                   {"72,5", "Not an integer"},
                   {"1e2", "Not an integer"},
                   {"-3", "Between 0 and 2147483647"},
                   {"99999999999", "Between 0 and 2147483647"},
                   {"2147483648", "Between 0 and 2147483647"}};
    for (const auto& r : refused) {
        // Cleared for each case, so that the count of one below proves that this entry caused
        // exactly one message.
        messages.shown.clear();
        dialog.edit()->setText(QString::fromLatin1(r.typed));
        dialog.accept();
        // The same dialog serves the whole loop, so a refusal must leave it open to further
        // entries. The 300 typed afterwards is accepted by it.
        EXPECT_NE(dialog.result(), QDialog::Accepted) << r.typed;
        ASSERT_EQ(messages.shown.size(), 1u) << r.typed;
        EXPECT_EQ(messages.shown[0],
                  std::make_pair(MsgIcon::Information, QString::fromLatin1(r.word)))
            << r.typed;
    }
    dialog.edit()->setText("300");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.dpi(), 300);
}

TEST_F(DialogTest, WaitDialogCountsDownAndCloses)
{
    // The time is in milliseconds and is cut to whole seconds: 2500 / 1000 gives 2.
    CWaitDlg dialog(2500);
    QLabel* count = dialog.countLabel();
    EXPECT_EQ(count->text(), "2");
    dialog.show();
    // The elapsed time is passed in by hand, so the test needs no real waiting. The label then
    // shows elapsed and total seconds.
    dialog.OnTick(1000);
    EXPECT_EQ(count->text(), "1/2");
    dialog.OnTick(2000);
    EXPECT_EQ(count->text(), "2/2");
    EXPECT_TRUE(dialog.isVisible());
    // Reaching the total at 2000 ms still leaves the window open; by 3001 ms it has closed itself,
    // with the same result as a cancel.
    dialog.OnTick(3001);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), IDCANCEL);
}

TEST_F(DialogTest, CompareDialogChoosesOneOrThree)
{
    std::vector<CompareCandidate> candidates;
    // Only the addresses are used, as identities to compare with later; the integers themselves
    // are never read.
    int views[14];
    // Candidate 5 has no path. Rows 0 to 4 match their candidates, and from there on a row is one
    // behind: row 5 is candidate 6.
    for (int i = 0; i < 14; ++i)
        candidates.push_back(
            {&views[i], i == 5 ? QString() : QStringLiteral("/img/%1.tif").arg(i), false});
    CCompareDlg dialog(candidates, "current.tif");
    EXPECT_EQ(dialog.tipLabel()->text(), "Compare current.tif with:");
    ASSERT_EQ(dialog.list()->count(), 13); // the one without a path is left out
    // The list shows the file name without its directory.
    EXPECT_EQ(dialog.list()->item(0)->text(), "0.tif");
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    dialog.list()->item(2)->setCheckState(Qt::Checked);
    // OK follows the number of checked rows at once: one or three are accepted, two are not.
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    dialog.list()->item(0)->setCheckState(Qt::Checked);
    EXPECT_FALSE(dialog.okButton()->isEnabled()); // two
    dialog.list()->item(7)->setCheckState(Qt::Checked);
    EXPECT_TRUE(dialog.okButton()->isEnabled()); // three
    dialog.accept();
    ASSERT_EQ(dialog.chosen().size(), 3u);
    EXPECT_EQ(dialog.chosen()[0].view, &views[0]); // list order
    EXPECT_EQ(dialog.chosen()[1].view, &views[2]);
    EXPECT_EQ(dialog.chosen()[2].view, &views[8]); // entry 7 is candidate 8

    // The third field checks the row from the start, so OK is enabled without a click.
    CCompareDlg single({{&views[0], "/img/only.tif", true}}, "current.tif");
    EXPECT_EQ(single.list()->item(0)->checkState(), Qt::Checked);
    EXPECT_TRUE(single.okButton()->isEnabled());
}

TEST_F(DialogTest, ExportOptionsClampTheProfileAndWriteItBack)
{
    // Both stored values lie outside their ranges: a zoom of 10 is raised to 25 and a weight of 9
    // is lowered to 2.
    profile.writeInt("ExportOptions", "fontzoom", 10);
    profile.writeInt("ExportOptions", "fontweight", 9);
    CExportOptionsDlg dialog(1024, &profile); // base 16
    EXPECT_EQ(dialog.zoom(), 25);
    EXPECT_EQ(dialog.weight(), 2);
    EXPECT_EQ(dialog.baseSize(), 16);
    // The effective size is base times zoom in percent: 16 * 25 / 100 = 4, and with the slider at
    // 150 it is 24.
    EXPECT_EQ(dialog.effectiveSize(), 4);
    EXPECT_EQ(dialog.effectiveLabel()->text(), "4");
    dialog.trackbar()->setValue(150);
    EXPECT_EQ(dialog.effectiveSize(), 24);
    EXPECT_EQ(dialog.effectiveLabel()->text(), "24");
    // The defaults are a zoom of 100 and weight row 1, whatever the profile held.
    dialog.OnDefaults();
    EXPECT_EQ(dialog.trackbar()->value(), 100);
    EXPECT_EQ(dialog.weightCombo()->currentIndex(), 1);
    EXPECT_EQ(dialog.weightCombo()->currentText(), "Bold");
    dialog.trackbar()->setValue(200);
    dialog.accept();
    EXPECT_EQ(profile.getInt("ExportOptions", "fontzoom", 0), 200);
    // The weight written is the 1 set by the defaults, not the 9 that was stored before.
    EXPECT_EQ(profile.getInt("ExportOptions", "fontweight", 0), 1);

    // This dialog has a profile section of its own. 1000 is lowered to 400, and on a base of 100
    // that reads as 400%.
    profile.writeInt("ManualCountExport", "zoom", 1000);
    CManualCountExportDlg manual(1024, &profile); // base 100
    EXPECT_EQ(manual.zoom(), 400);
    EXPECT_EQ(manual.baseLabel()->text(), "400%");
}

TEST_F(DialogTest, NameDialogAndExtraPrograms)
{
    CNameDlg dialog("Name", "  first  ", true);
    // Blanks around the name are cut off, which is why a name of blanks alone counts as empty
    // below.
    EXPECT_EQ(dialog.name(), "first");
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    dialog.edit()->setText("   ");
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    // The last argument says whether a name is required; without it an empty one may be accepted.
    CNameDlg optional("Name", "", false);
    EXPECT_TRUE(optional.okButton()->isEnabled());

    // The program path starts from the parent of the given directory, so bin is replaced.
    // Backslashes become slashes, and the first relative path wins over the second unless it is
    // empty.
    EXPECT_EQ(ExtraProgramPath("/opt/orbelund/bin", "tools\\calib", "x86\\calib"),
              "/opt/orbelund/tools/calib");
    EXPECT_EQ(ExtraProgramPath("/opt/orbelund/bin", "", "x86/calib"), "/opt/orbelund/x86/calib");
    // Without a directory there is no path at all, and opening an empty path reports failure.
    EXPECT_EQ(ExtraProgramPath("", "a", "b"), "");
    EXPECT_FALSE(OpenExtraProgram(QString()));
}

// The arrows step within their range, tell who asked after each step, and follow their edit:
// a disabled field cannot be changed through its arrows.
TEST_F(DialogTest, SpinArrowsStepWithinRangeAndFollowTheirEdit)
{
    QWidget parent;
    auto* edit = new QLineEdit(QStringLiteral("58"), &parent);
    auto* spin = new CSpinButtonCtrl(&parent);
    spin->SetRange32(0, 59);
    spin->SetBuddy(edit);
    int stepped = 0;
    spin->SetStepped([&] { ++stepped; });
    spin->Step(+1);
    // The text is already 59, so this step changes nothing, yet the callback still runs: two steps
    // give a count of 2.
    spin->Step(+1);
    EXPECT_EQ(edit->text(), QStringLiteral("59")) << "kept at the top of the range";
    EXPECT_EQ(stepped, 2);

    // Disabling the field alone must disable its arrows as well, and directly, since no event loop
    // runs here.
    edit->setEnabled(false);
    EXPECT_FALSE(spin->isEnabled());
    spin->Step(-1);
    EXPECT_EQ(edit->text(), QStringLiteral("59"));
    EXPECT_EQ(stepped, 2) << "nothing stepped, nobody told";
    edit->setEnabled(true);
    EXPECT_TRUE(spin->isEnabled());
    spin->Step(-1);
    EXPECT_EQ(edit->text(), QStringLiteral("58"));
}
