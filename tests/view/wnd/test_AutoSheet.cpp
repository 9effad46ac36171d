// The time-lapse wizard: profile values clamped, the page after page 1 by file type, the AVI
// page's names, numbers and refusals, and the image page's checks and naming hand-over.
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "tests/ReadOnlyFolder.h"
#include "ui/widgets/DialogMessages.h"
#include "ui/widgets/EditControls.h"
#include "ui/widgets/ModalChoosers.h"
#include "view/ViewServices.h"
#include "view/wnd/AutoSheet.h"

#include "WidgetApp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The initialiser registers the environment before main runs, so the QApplication exists before
// the first widget is made. GoogleTest takes ownership of the object and deletes it.
const auto* const kAutoSheetApp = ::testing::AddGlobalTestEnvironment(new WidgetApp);

// Runs the wizard against a temporary profile and records what it reports through its context:
// refusals, questions and the naming it hands over. GoogleTest makes a new fixture for each test,
// so neither the profile nor the records carry over.
class Wizard : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
    }
    void SetUp() override
    {
        // The store comes first because the profile is built on it.
        store = std::make_unique<RegistryStore>(dir.filePath(QStringLiteral("registry")));
        profile = std::make_unique<RegistryProfile>(*store, QStringLiteral("Software\\T\\T\\T"));
        TheViewServices() = ViewServices{};
        TheViewServices().profile = profile.get();
    }
    // The services hold a plain pointer to the profile, which dies with the fixture; clearing them
    // here leaves no dangling pointer for the next test.
    void TearDown() override { TheViewServices() = ViewServices{}; }

    // The callbacks capture the fixture, so a sheet must not outlive it. The capture folder is
    // named here but not created; a test that needs it to exist beforehand makes it.
    AutoSheetContext Context()
    {
        AutoSheetContext c;
        c.captureFolder = dir.filePath(QStringLiteral("captures"));
        c.prefix = QStringLiteral("cell");
        c.nameStyle = 6;
        c.extension = QStringLiteral("png");
        // Pads the number to four digits, so 1 becomes "0001" and 42 becomes "0042".
        c.stem = [](int32_t, uint32_t n) { return QStringLiteral("%1").arg(n, 4, 10, QChar('0')); };
        // Joins the four values into one string, so a test can compare them at once; an empty
        // string means the hand-over did not happen.
        c.storeNaming = [this](const QString& prefix, int32_t style, const QString& ext,
                               int32_t sub) {
            stored = QStringLiteral("%1|%2|%3|%4").arg(prefix).arg(style).arg(ext).arg(sub);
        };
        c.refuse = [this](const QString& text) { refused << text; };
        // Records the question and gives the answer the test has put in yes.
        c.ask = [this](const QString& text) {
            asked << text;
            return yes;
        };
        return c;
    }
    // Looks up a text by its key, so the expectations follow the text table and not a copied
    // wording.
    QString Text(const char* key) { return i18n_string(QString::fromLatin1(key)); }

    // Members are destroyed in reverse order: the profile goes before the store it uses, and the
    // folder holding the registry file goes last.
    QTemporaryDir dir;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<RegistryProfile> profile;
    QStringList refused, asked;
    QString stored;
    bool yes = true;
    // The sheet writes its results into this object, so a test can read them after a page is
    // finished. Tests that open several sheets pass the same object on from one to the next.
    TimeLapseSettings settings;
};

} // namespace

TEST_F(Wizard, ProfileValuesOutsideTheirBoundsAreClamped)
{
    // One value lies below or above its range in each entry: the slot 0 rises to 1, the count
    // 200000 falls to 99999, the quality 24 rises to 25 and the frame rate 31 falls to 30.
    profile->writeInt("Auto", "Slot", 0);
    profile->writeInt("Auto", "Times", 200000);
    profile->writeInt("Auto", "Quality", 24);
    profile->writeInt("Auto", "FrameRate", 31);
    // Left over from an earlier run, as it were; the constructor has to clear both.
    settings.seqEnable = true;
    settings.path = QStringLiteral("/old");
    CAutoSheet sheet(Context(), settings);
    EXPECT_EQ(sheet.intervalEdit()->value(), 1);
    EXPECT_EQ(sheet.countEdit()->value(), 99999);
    EXPECT_EQ(sheet.qualityEdit()->text(), "25");
    EXPECT_EQ(sheet.frameRateEdit()->text(), "30");
    // Every opening starts unnumbered and without a path.
    EXPECT_FALSE(settings.seqEnable);
    EXPECT_TRUE(settings.path.isEmpty());
}

TEST_F(Wizard, NextSkipsThePageOfTheOtherFileType)
{
    // The fresh profile holds no file type, so the wizard starts on images and Next leads to the
    // image page.
    CAutoSheet sheet(Context(), settings);
    sheet.show();
    sheet.next();
    EXPECT_EQ(sheet.currentId(), CAutoSheet::Step2);
    // Back on page 1, so the following page is chosen again from the changed radio button.
    sheet.back();
    sheet.aviRadio()->setChecked(true);
    sheet.next();
    EXPECT_EQ(sheet.currentId(), CAutoSheet::Step3);
    // Leaving page 1 stored the choice.
    EXPECT_TRUE(settings.avi);
    EXPECT_EQ(profile->getInt("Auto", "Avi", 0), 1);
    // The image page is not checked for an AVI run.
    sheet.folderEdit()->setText(QString());
    // An empty folder would be refused in an image run; here it passes because the settings say
    // AVI.
    EXPECT_TRUE(sheet.FinishStep2());
}

TEST_F(Wizard, AviNamesEndInAviBelowTheCaptureFolder)
{
    const QString folder = dir.filePath(QStringLiteral("captures"));
    // The trailing dot is dropped before the extension is added, so both entries give "night.avi"
    // and not "night..avi".
    for (const char* typed : {"night", "night."}) {
        CAutoSheet sheet(Context(), settings);
        sheet.aviRadio()->setChecked(true);
        // The page is left without showing the sheet. This step stores the AVI choice in the
        // settings, so it comes before the page's own Finish.
        ASSERT_TRUE(sheet.LeaveStep1());
        sheet.aviFileEdit()->setText(QString::fromLatin1(typed));
        ASSERT_TRUE(sheet.FinishStep3()) << typed;
        EXPECT_EQ(settings.path, QDir(folder).filePath(QStringLiteral("night.avi"))) << typed;
    }
    EXPECT_TRUE(refused.isEmpty());
}

// Both pages' browse buttons: the image page's folder chooser starts at the capture folder and
// its answer is the series' folder; the AVI page names a new file, starting in the capture
// folder while the field is empty, and a name chosen without an extension gets ".avi".
TEST_F(Wizard, BrowseButtonsChooseTheSeriesFolderAndTheAviFile)
{
    const QString chosen = dir.filePath(QStringLiteral("series"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("captures"))));
    // This list of chooser requests hides the fixture's list of questions, which has the same
    // name.
    std::vector<ChooserRequest> asked;
    QString answer = chosen;
    // Stands in for the chooser until the end of the test. It reads answer by reference, so the
    // second block can change what is chosen without a new hook.
    const ScopedChooserHook chooser([&](const ChooserRequest& r) -> std::optional<ChooserAnswer> {
        asked.push_back(r);
        return ChooserAnswer{answer, 0, {}};
    });
    {
        CAutoSheet sheet(Context(), settings);
        ASSERT_TRUE(sheet.LeaveStep1());
        sheet.folderEdit()->browseAction()->trigger();
        // The list is not cleared between the blocks, so the image page's request is number 0 and
        // the AVI page's is number 1.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].kind, ChooserKind::Folder);
        EXPECT_EQ(asked[0].initial, dir.filePath(QStringLiteral("captures")));
        EXPECT_EQ(sheet.folderEdit()->text(), chosen);
        ASSERT_TRUE(sheet.FinishStep2());
        EXPECT_EQ(settings.path, chosen);
        EXPECT_EQ(profile->getString(QStringLiteral("Auto"), QStringLiteral("Path"), QString()), chosen);
    }
    {
        answer = QDir(chosen).filePath(QStringLiteral("moon"));
        CAutoSheet sheet(Context(), settings);
        sheet.aviRadio()->setChecked(true);
        ASSERT_TRUE(sheet.LeaveStep1());
        sheet.aviFileEdit()->browseAction()->trigger();
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[1].kind, ChooserKind::NewFile);
        EXPECT_EQ(asked[1].initial, dir.filePath(QStringLiteral("captures")));
        EXPECT_TRUE(asked[1].filter.startsWith(QStringLiteral("Avi Files|*.avi|")));
        // The extension is already in the field after browsing, before Finish has run.
        EXPECT_EQ(sheet.aviFileEdit()->text(), answer + QStringLiteral(".avi"));
        ASSERT_TRUE(sheet.FinishStep3());
        EXPECT_EQ(settings.path, answer + QStringLiteral(".avi"));
        // A file name typed with a character no file name may hold is refused by the button and
        // by Finish alike.
        QStringList told;
        // The browse button reports through the dialog messages, while Finish reports through the
        // context's refuse callback. Hence the two lists, told and refused, and the need to put
        // the previous hook back once the button has been tried.
        const DialogMessageHook previousMessages = SetDialogMessageHook([&](MsgIcon, const QString& t) {
            told << t;
            return true;
        });
        sheet.aviFileEdit()->setText(QStringLiteral("a?b"));
        sheet.aviFileEdit()->browseAction()->trigger();
        SetDialogMessageHook(previousMessages);
        // Still two requests: the bad name is refused before a chooser opens.
        EXPECT_EQ(asked.size(), 2u);
        EXPECT_EQ(told, QStringList{Text("ids_filenr")});
        EXPECT_FALSE(sheet.FinishStep3());
        EXPECT_EQ(refused, QStringList{Text("ids_filenr")});
        EXPECT_FALSE(QFileInfo::exists(QDir(dir.filePath(QStringLiteral("captures"))).filePath(QStringLiteral("a?b.avi"))));
        refused.clear();
        // A name of dots alone names a folder: Finish says so rather than writing "..avi" or
        // a file named after the folder above.
        for (const QString& typed : {QStringLiteral(".."), QStringLiteral("runs/..")}) {
            // The last part of the path decides, so "runs/.." is refused just like "..".
            sheet.aviFileEdit()->setText(typed);
            EXPECT_FALSE(sheet.FinishStep3()) << typed.toStdString();
            EXPECT_EQ(refused, QStringList{Text("ids_filenamedots")}) << typed.toStdString();
            refused.clear();
        }
    }
    EXPECT_TRUE(refused.isEmpty());
}

TEST_F(Wizard, AviNumbersAreCheckedAndStored)
{
    // The numbers are given as text so that a row can hold an entry that is no number. A quality
    // of 7 is out of range but passes in the uncompressed row, because quality is checked for
    // MJPEG alone.
    struct Case {
        const char* what;
        bool mjpg;
        const char* quality;
        const char* frameRate;
        const char* refusal; // empty: accepted
    } const cases[] = {
        {"quality below range", true, "24", "10", "ids_outofrange"},
        {"quality not a number", true, "x", "10", "ids_integerinvalid"},
        {"empty frame rate", false, "90", "", "ids_integerinvalid"},
        {"frame rate above range", false, "90", "31", "ids_outofrange"},
        {"uncompressed ignores quality", false, "7", "12", ""},
        {"MJPEG with quality", true, "80", "25", ""},
    };
    // The order of the rows matters: the checks after the loop expect the 80 and 25 of the final
    // row, so an accepted row added behind it would change them.
    for (const Case& c : cases) {
        refused.clear();
        CAutoSheet sheet(Context(), settings);
        sheet.aviRadio()->setChecked(true);
        ASSERT_TRUE(sheet.LeaveStep1());
        sheet.aviFileEdit()->setText(QStringLiteral("run.avi"));
        sheet.mjpgRadio()->setChecked(c.mjpg);
        sheet.qualityEdit()->setText(QString::fromLatin1(c.quality));
        sheet.frameRateEdit()->setText(QString::fromLatin1(c.frameRate));
        const bool accepted = sheet.FinishStep3();
        // Tests the first character: an empty key marks a row that has to be accepted.
        if (*c.refusal) {
            EXPECT_FALSE(accepted) << c.what;
            EXPECT_EQ(refused, QStringList{Text(c.refusal)}) << c.what;
        } else {
            EXPECT_TRUE(accepted) << c.what;
            EXPECT_TRUE(refused.isEmpty()) << c.what;
        }
    }
    // The last accepted case is what the profile and the run keep.
    EXPECT_TRUE(settings.mjpg);
    EXPECT_EQ(settings.quality, 80);
    EXPECT_EQ(settings.frameRate, 25);
    EXPECT_EQ(profile->getInt("Auto", "Mjpg", 0), 1);
    EXPECT_EQ(profile->getInt("Auto", "Quality", 0), 80);
    EXPECT_EQ(profile->getInt("Auto", "FrameRate", 0), 25);
}

TEST_F(Wizard, AnExistingAviIsReplacedOnlyWhenTheUserSaysSo)
{
    const QString folder = dir.filePath(QStringLiteral("captures"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile existing(QDir(folder).filePath(QStringLiteral("old.avi")));
    // An empty file is enough, since its existence is what brings up the question.
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    // No comes first, so the file has not yet been given up for replacement when the second round
    // asks again.
    for (bool answer : {false, true}) {
        yes = answer;
        asked.clear();
        CAutoSheet sheet(Context(), settings);
        sheet.aviRadio()->setChecked(true);
        ASSERT_TRUE(sheet.LeaveStep1());
        sheet.aviFileEdit()->setText(QStringLiteral("old"));
        // The typed "old" becomes "old.avi" before the check for an existing file. Finish then
        // succeeds or fails with the user's answer, and the question comes exactly once.
        EXPECT_EQ(sheet.FinishStep3(), answer);
        EXPECT_EQ(asked.size(), 1);
    }
}

TEST_F(Wizard, ImagePageChecksThePrefixAndHandsOverTheNaming)
{
    CAutoSheet sheet(Context(), settings);
    ASSERT_TRUE(sheet.LeaveStep1());
    // The numbered style without its start check box begins at 0001.
    sheet.seqCheck()->setChecked(false);
    EXPECT_TRUE(sheet.ExamplePath().endsWith(QStringLiteral("/cell0001.png")))
        << sheet.ExamplePath().toStdString();

    // A slash would turn the prefix into a folder. The refusal has to come before the naming is
    // handed over, so stored is still empty afterwards.
    sheet.prefixEdit()->setText(QStringLiteral("a/b"));
    EXPECT_FALSE(sheet.FinishStep2());
    EXPECT_EQ(refused, QStringList{Text("ids_filenr")});
    EXPECT_TRUE(stored.isEmpty());

    // The blanks around the prefix are trimmed, both in the example path and in what is handed
    // over.
    sheet.prefixEdit()->setText(QStringLiteral("  run "));
    sheet.seqCheck()->setChecked(true);
    sheet.seqEdit()->setValue(42);
    sheet.subfolderList()->setCurrentIndex(1);
    EXPECT_TRUE(sheet.ExamplePath().endsWith(QStringLiteral("run0042.png")));
    ASSERT_TRUE(sheet.FinishStep2());
    // Prefix, name style, extension and subfolder choice, in the order the callback joins them.
    EXPECT_EQ(stored, QStringLiteral("run|6|png|1"));
    EXPECT_TRUE(settings.seqEnable);
    EXPECT_EQ(settings.seqStart, 42);
    // The folder field was left alone, so the series goes to the capture folder; the subfolder
    // choice is stored on its own and is not added to this path.
    EXPECT_EQ(settings.path, dir.filePath(QStringLiteral("captures")));
    EXPECT_EQ(profile->getInt("Auto", "SeqStart", 0), 42);
    EXPECT_EQ(profile->getInt("Auto", "Subdir", 0), 1);
    EXPECT_EQ(profile->getString("Auto", "Path", QString()), settings.path);
}

TEST_F(Wizard, RawCapturesOfferOnlyDng)
{
    AutoSheetContext c = Context();
    // Capture format 1 leaves a single entry in the list, even though the context's extension is
    // still "png".
    c.captureFormat = 1;
    CAutoSheet sheet(std::move(c), settings);
    ASSERT_EQ(sheet.formatList()->count(), 1);
    EXPECT_EQ(sheet.formatList()->itemText(0), "dng (DNG)");
}

TEST_F(Wizard, ImageFoldersResolveBelowTheCaptureFolderAndMustBeUsable)
{
    const QString captures = dir.filePath(QStringLiteral("captures"));
    // A plain file named like a folder: nothing can be created below it, so "blocker/sub" has to
    // fail.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString home = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    // Keeps the folder read-only for the rest of the test. The check that it took effect matters,
    // because the last row would otherwise succeed in creating its folder.
    const ReadOnlyFolder readOnly(home);
    ASSERT_TRUE(readOnly.active());
    // A row expects one of three outcomes: a path, a refusal with a text, or a refusal without
    // one. The text is given either as a key or in full, since the read-only message contains the
    // path and the system's reason.
    struct Case {
        const char* what;
        QString typed;
        QString path;        // empty: refused
        const char* refusal; // key of the shown text; empty: none
        QString text;        // or the whole shown text
    } const cases[] = {
        {"relative name", QStringLiteral(" series "), QDir(captures).filePath("series"), "", {}},
        {"absolute name", dir.filePath(QStringLiteral("abs/x/../y")), dir.filePath("abs/y"), "",
         {}},
        {"nothing typed", QStringLiteral("  "), QString(), "ids_invaliddir", {}},
        // A file where a folder should be: refused without a message.
        {"file in the way", dir.filePath(QStringLiteral("blocker/sub")), QString(), "", {}},
        // A read-only home: the folder is named with the system's reason.
        {"read-only home", home + QStringLiteral("/Pictures"), QString(), "",
         QStringLiteral("The folder cannot be written to. Please choose another folder.\n") +
             home + QStringLiteral("/Pictures: ") +
             QString::fromLocal8Bit(std::strerror(readOnly.code()))},
    };
    for (const Case& c : cases) {
        refused.clear();
        // With the path emptied first, a refused row shows that Finish stored nothing.
        settings.path.clear();
        CAutoSheet sheet(Context(), settings);
        ASSERT_TRUE(sheet.LeaveStep1());
        sheet.folderEdit()->setText(c.typed);
        EXPECT_EQ(sheet.FinishStep2(), !c.path.isEmpty()) << c.what;
        EXPECT_EQ(settings.path, c.path) << c.what;
        if (!c.path.isEmpty()) {
            // The test did not create these folders, so finding them shows that Finish did.
            EXPECT_TRUE(QDir(c.path).exists()) << c.what;
        }
        // The key is tried first, then the full text; with neither, as for the file in the way,
        // the list of refusals has to stay empty.
        const QStringList told = *c.refusal       ? QStringList{Text(c.refusal)}
                                 : !c.text.isEmpty() ? QStringList{c.text}
                                                     : QStringList();
        EXPECT_EQ(refused, told) << c.what;
    }
}

TEST_F(Wizard, ADngSeriesKeepsTheQuickSaveFormat)
{
    // Format 1 makes DNG the sheet's sole choice, while the context still names "png" for single
    // images.
    AutoSheetContext c = Context();
    c.captureFormat = 1;
    CAutoSheet sheet(std::move(c), settings);
    ASSERT_TRUE(sheet.LeaveStep1());
    ASSERT_TRUE(sheet.FinishStep2());
    // The image-file library does not write DNG: the stored extension stays "png".
    EXPECT_EQ(stored, QStringLiteral("cell|6|png|0"));
}

// The time slot and the number of images are whole numbers in a range: "2,5" in a German
// session once lost its comma to become 25 s, and -3 s, 99999999999 s or 0 images became the
// nearest end in silence. Every key stays, Next refuses the entry with a word and stays on the
// page, and the box keeps its value.
TEST_F(Wizard, ATimeSlotOrCountItCannotHoldIsRefusedAndTheValueKept)
{
    // Values well inside their ranges, so a kept 6 or 10 cannot be mistaken for a range end such
    // as 1 or 99999.
    profile->writeInt("Auto", "Slot", 6);
    profile->writeInt("Auto", "Times", 10);
    CAutoSheet sheet(Context(), settings);
    sheet.show();
    // Typed keys and focus need an active window, so the test waits for it before the first entry.
    QApplication::setActiveWindow(&sheet);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    QSpinBox* slot = sheet.intervalEdit();
    QSpinBox* count = sheet.countEdit();
    ASSERT_EQ(count->value(), 10);
    QStringList said;
    // Page 1 reports through the dialog messages, not through the context's refuse callback, so
    // they are collected here.
    const ScopedDialogMessageHook hook([&](MsgIcon, const QString& text) {
        said << text;
        return true;
    });
    const QString whole = QStringLiteral("Please enter a whole number.");
    const QString slotRange = QStringLiteral("Please enter a number between 1 and 86400.");
    const QString countRange = QStringLiteral("Please enter a number between 1 and 99999.");
    const struct {
        QSpinBox* box;
        const char* typed;
        int kept;
        // A reference to one of the strings above, which therefore have to live as long as the
        // table.
        const QString& word;
    } cases[] = {
        {slot, "2,5", 6, whole},          {slot, "1e1", 6, whole},
        {slot, "-3", 6, slotRange},       {slot, "99999999999", 6, slotRange},
        {slot, "0", 6, slotRange},        {slot, "", 6, slotRange},
        {count, "0", 10, countRange},     {count, "100000", 10, countRange},
        {count, "1.000", 10, whole},
    };
    for (const auto& c : cases) {
        // In German the comma is the decimal sign and the point groups thousands. Read by that
        // locale, "1.000" would be a valid 1000, yet it is refused.
        c.box->setLocale(QLocale(QLocale::German, QLocale::Germany));
        said.clear();
        c.box->setFocus();
        c.box->selectAll();
        // The old text is deleted and the new one typed key by key, so the entry passes through
        // the box's own input checks as a user's would. The next comparison shows that no key was
        // dropped.
        QTest::keyClick(c.box, Qt::Key_Backspace);
        QTest::keyClicks(c.box, QString::fromLatin1(c.typed));
        EXPECT_EQ(c.box->findChild<QLineEdit*>()->text(), QString::fromLatin1(c.typed));
        QTest::mouseClick(sheet.button(QWizard::NextButton), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(sheet.currentId(), CAutoSheet::Step1) << c.typed;
        EXPECT_EQ(c.box->value(), c.kept) << c.typed;
        // Exactly one message: a refusal left over in the other box would add a second.
        EXPECT_EQ(said, QStringList{c.word}) << c.typed;
    }
    // Next succeeds without retyping, so the refused entries no longer stand in the boxes. The
    // slot that is stored is the 6 from the start.
    QTest::mouseClick(sheet.button(QWizard::NextButton), Qt::LeftButton);
    EXPECT_EQ(sheet.currentId(), CAutoSheet::Step2);
    EXPECT_EQ(settings.intervalSeconds, 6);
    EXPECT_EQ(profile->getInt("Auto", "Slot", 0), 6);
    EXPECT_EQ(profile->getInt("Auto", "Times", 0), 10);
}
