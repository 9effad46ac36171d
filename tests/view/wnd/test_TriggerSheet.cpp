// The trigger sheet: its pages by the camera's features, the start page, the options page's
// destinations, names and refusals, and the sequencer page's plan, camera writes and profile
// records.
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "ui/widgets/DialogMessages.h"
#include "ui/widgets/EditControls.h"
#include "ui/widgets/ModalChoosers.h"
#include "view/wnd/SequenceManDlg.h"
#include "view/wnd/TriggerPages.h"
#include "view/wnd/TriggerSheet.h"

#include "../../camerapane/FakeCameraControl.h"
#include "WidgetApp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>
#include <vector>

namespace {

// The tests build a CTriggerSheet from a context that points at plain variables, a fake camera and
// a profile kept in a temporary directory. Each one sets the profile and context first, since the
// sheet chooses its start page and reads its records while it is built. It then works the pages'
// widgets as a user would and in most cases calls ApplyPages. The results are read back from the
// profile, the fake camera's list of calls, the naming string and the collected messages. The
// preset menu runs its own event loop, so those clicks come from a timer. This line registers the
// application environment during static initialisation, before the tests run, and GoogleTest then
// owns the object.
const auto* const kTriggerSheetApp = ::testing::AddGlobalTestEnvironment(new WidgetApp);

// GoogleTest makes a new fixture for each test, so the temporary directory, the profile and the
// variables start afresh and no test sees values stored by another.
class TriggerSheetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The texts are loaded once for the suite. The expected messages go through i18n_string as
        // well, so they follow the English resource files and not a wording fixed here.
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
    }
    void SetUp() override
    {
        store = std::make_unique<RegistryStore>(dir.filePath(QStringLiteral("registry")));
        profile = std::make_unique<RegistryProfile>(*store, QStringLiteral("Software\\T\\T\\T"));
        // Message texts are gathered here for the tests to compare. The hook captures the fixture,
        // so TearDown has to remove it before the fixture is destroyed.
        SetDialogMessageHook([this](MsgIcon, const QString& text) {
            messages << text;
            return true;
        });
    }
    void TearDown() override { SetDialogMessageHook({}); }

    // Builds a context whose pointers and callbacks refer to this fixture, so a sheet made from it
    // must not outlive the test body. Tests change the returned copy before they hand it to the
    // sheet.
    TriggerSheetContext Context()
    {
        TriggerSheetContext c;
        c.camera = &camera;
        c.sequencerMode = &mode;
        c.sequencerList = &plan;
        c.uartEnable = &uartEnable;
        c.uartLinemode = &uartLinemode;
        c.uartBaudrate = &uartBaudrate;
        c.profile = profile.get();
        // The sequencer plan is stored under this name in the "Sequencer" section, which is where
        // the tests below look for it.
        c.modelName = QStringLiteral("Zeplo-G");
        c.formats = {QStringLiteral("tif (TIFF)"), QStringLiteral("png (PNG)"),
                     QStringLiteral("jpg (JPEG)")};
        c.naming.prefix = QStringLiteral("cell");
        c.naming.extension = QStringLiteral("png");
        c.naming.nameFormat = 6;
        c.naming.folder = dir.filePath(QStringLiteral("captures"));
        c.captureFolder = c.naming.folder;
        // The name format is ignored and the number is padded to four digits: 41 gives "0041", and
        // with the prefix and extension the sample name ends in "cell0041.png".
        c.stem = [](int32_t, uint32_t n) { return QStringLiteral("%1").arg(n, 4, 10, QChar('0')); };
        // Flattens what the sheet hands over into one string that a test can compare at once:
        // prefix, name format, extension, subfolder choice and the last part of the folder. A "-"
        // in the third place means that the extension was not to be stored.
        c.storeNaming = [this](const TriggerNaming& n, bool extensionToo) {
            stored = QStringLiteral("%1|%2|%3|%4|%5")
                         .arg(n.prefix)
                         .arg(n.nameFormat)
                         .arg(extensionToo ? n.extension : QStringLiteral("-"))
                         .arg(n.subfolder)
                         .arg(QDir(n.folder).dirName());
        };
        return c;
    }
    // The default of -99 is a value no test stores, so reading it back means that the entry was
    // never written.
    int Int(const char* section, const char* entry, int def = -99) const
    {
        return profile->getInt(QString::fromLatin1(section), QString::fromLatin1(entry), def);
    }

    // The order of these members matters: the profile refers to the store and the store lies in
    // the directory. Members are destroyed in reverse order, so each goes before the one it
    // depends on.
    QTemporaryDir dir;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<RegistryProfile> profile;
    FakeCameraControl camera;
    // The sheet writes the chosen mode and the plan through the context's pointers, so after
    // ApplyPages the tests read the outcome straight from these members.
    int32_t mode = 0;
    SequencerPlan plan;
    uint8_t uartEnable = 0, uartLinemode = 0, uartBaudrate = 0;
    QStringList messages;
    // Stays empty until the sheet calls storeNaming, which lets a test prove that the naming was
    // left alone.
    QString stored;
};

TEST_F(TriggerSheetTest, PagesFollowTheCameraAndTheStoredPage)
{
    {
        CTriggerSheet sheet(Context());
        EXPECT_EQ(sheet.pageCount(), 2); // no IO lines, no sequencer
        EXPECT_EQ(sheet.activePage(), 0);
    }
    // Must be written before the second sheet is built, because the start page is taken from the
    // profile at construction. The 3 stored here ends as page 1.
    profile->writeInt(QStringLiteral("IoControl"), QStringLiteral("Page"), 3);
    TriggerSheetContext c = Context();
    c.ioCount = 4;
    c.sequencerSupported = true;
    CTriggerSheet sheet(std::move(c));
    EXPECT_EQ(sheet.pageCount(), 4);
    EXPECT_EQ(sheet.activePage(), 1); // 2 and more open the sequencer page
    // The pages never shown have not read the camera.
    EXPECT_FALSE(sheet.pageOf("CIoControlPage")->initialised);
    EXPECT_TRUE(camera.callsStartingWith(QStringLiteral("IoControl")).isEmpty());
    // A negative stored page falls back to the first page.
    EXPECT_EQ(TriggerSheetStartPage(-4), 0);
}

TEST_F(TriggerSheetTest, SavingDestinationStoresFolderAndNaming)
{
    CTriggerSheet sheet(Context());
    // The cast is unchecked, so the name given to pageOf and the type must agree.
    auto* page = static_cast<CSequencePage*>(sheet.pageOf("CSequencePage"));
    ASSERT_TRUE(page->initialised);
    // The numbered format without a start shows 0001.
    EXPECT_TRUE(page->sampleEdit()->text().endsWith(QStringLiteral("cell0001.png")))
        << page->sampleEdit()->text().toStdString();
    // Button 2 is the saving destination. Its number is what Apply stores as "seqmode", and only
    // with it are the folder and naming options stored too.
    page->destinationRadio(2)->click();
    page->sequenceCheck()->setChecked(true);
    // The sample name follows the start number: without a start it showed 0001, and with 41 it
    // shows 0041.
    page->sequenceStart()->setValue(41);
    page->fileTypeList()->setCurrentIndex(0);
    page->subfolderList()->setCurrentIndex(1);
    EXPECT_TRUE(page->sampleEdit()->text().endsWith(QStringLiteral("cell0041.tif")));
    ASSERT_TRUE(sheet.ApplyPages());
    EXPECT_EQ(Int("Auto", "seqmode"), 2);
    EXPECT_EQ(Int("Sequence", "SeqStart"), 41);
    EXPECT_EQ(Int("Sequence", "SeqEnable"), 1);
    EXPECT_EQ(Int("Auto", "Subdir"), 1);
    EXPECT_EQ(profile->getString(QStringLiteral("Auto"), QStringLiteral("Path"), QString()),
              dir.filePath(QStringLiteral("captures")));
    // Reads as prefix "cell", name format 6, extension "tif" from the first list entry, subfolder
    // choice 1 and folder "captures". The context began with "png", so "tif" shows that the page's
    // choice was handed over.
    EXPECT_EQ(stored, QStringLiteral("cell|6|tif|1|captures"));
    // Apply also stores the active page, here the first, for the next opening of the sheet.
    EXPECT_EQ(Int("IoControl", "Page"), 0);
}

// "Base:" browses for a folder from the one it shows; the folder chosen goes into the sample
// name at once and is what Apply stores for triggered saves.
TEST_F(TriggerSheetTest, BaseFolderIsBrowsedAndStored)
{
    const QString chosen = dir.filePath(QStringLiteral("triggered"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    std::vector<ChooserRequest> asked;
    // Stands in for the folder dialog: it records the request and answers at once with the chosen
    // folder, so no modal window holds up the test.
    const ScopedChooserHook chooser([&](const ChooserRequest& r) -> std::optional<ChooserAnswer> {
        asked.push_back(r);
        return ChooserAnswer{chosen, 0, {}};
    });
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("captures"))));
    CTriggerSheet sheet(Context());
    auto* page = static_cast<CSequencePage*>(sheet.pageOf("CSequencePage"));
    page->destinationRadio(2)->click();
    ASSERT_NE(page->folderEdit()->browseAction(), nullptr);
    page->folderEdit()->browseAction()->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, ChooserKind::Folder);
    EXPECT_EQ(asked[0].initial, dir.filePath(QStringLiteral("captures")));
    EXPECT_EQ(page->folderEdit()->text(), chosen);
    // The sample shows the path with the platform's separators, so the expected folder is
    // converted before the comparison.
    EXPECT_TRUE(page->sampleEdit()->text().startsWith(QDir::toNativeSeparators(chosen)))
        << page->sampleEdit()->text().toStdString();
    ASSERT_TRUE(sheet.ApplyPages());
    EXPECT_EQ(profile->getString(QStringLiteral("Auto"), QStringLiteral("Path"), QString()), chosen);
}

TEST_F(TriggerSheetTest, ShowingInANewWindowStoresOnlyTheDestination)
{
    CTriggerSheet sheet(Context());
    auto* page = static_cast<CSequencePage*>(sheet.pageOf("CSequencePage"));
    page->destinationRadio(1)->click();
    ASSERT_TRUE(sheet.ApplyPages());
    EXPECT_EQ(Int("Auto", "seqmode"), 1);
    // The subfolder entry still reads as -99, so the saving options were not written, not even
    // with their defaults.
    EXPECT_EQ(Int("Auto", "Subdir"), -99);
    EXPECT_TRUE(stored.isEmpty());
}

TEST_F(TriggerSheetTest, RawFramesAreOnlySavedAsDng)
{
    // Storing 0 first lets the check after Apply tell a destination left as it was from one never
    // written. It also shows that the page checks button 2 for raw frames whatever is stored.
    profile->writeInt(QStringLiteral("Auto"), QStringLiteral("seqmode"), 0);
    TriggerSheetContext c = Context();
    // With this capture format the page offers DNG alone in place of the context's three formats,
    // and the first destination is disabled.
    c.captureFormat = 1;
    CTriggerSheet sheet(std::move(c));
    auto* page = static_cast<CSequencePage*>(sheet.pageOf("CSequencePage"));
    ASSERT_EQ(page->fileTypeList()->count(), 1);
    EXPECT_EQ(page->fileTypeList()->itemText(0), QStringLiteral("dng (DNG)"));
    EXPECT_TRUE(page->destinationRadio(2)->isChecked());
    EXPECT_FALSE(page->destinationRadio(0)->isEnabled());
    ASSERT_TRUE(sheet.ApplyPages());
    EXPECT_EQ(Int("Auto", "seqmode"), 0); // the stored destination stays
    // The naming options are stored although the destination is not: the subfolder entry becomes
    // 0, where an untouched entry would read -99.
    EXPECT_EQ(Int("Auto", "Subdir"), 0);
    // DNG keeps the earlier extension of the program's naming.
    EXPECT_EQ(stored, QStringLiteral("cell|6|-|0|captures"));
}

TEST_F(TriggerSheetTest, PrefixThatNoFileNameCanHoldIsRefused)
{
    CTriggerSheet sheet(Context());
    auto* page = static_cast<CSequencePage*>(sheet.pageOf("CSequencePage"));
    page->destinationRadio(2)->click();
    const QString before = page->sampleEdit()->text();
    page->prefixEdit()->setText(QStringLiteral("a*b"));
    // QLineEdit emits textEdited for typing but not for setText, so the signal is sent by hand to
    // make the page see the new prefix.
    emit page->prefixEdit()->textEdited(page->prefixEdit()->text());
    // A prefix that cannot be used leaves the sample at the last usable name.
    EXPECT_EQ(page->sampleEdit()->text(), before);
    // Cleared so that the count of one below covers only what ApplyPages reports.
    messages.clear();
    EXPECT_FALSE(sheet.ApplyPages());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], i18n_string(QStringLiteral("ids_filenr")));
    // The refusal comes before anything is stored: the destination was changed to 2, yet its entry
    // is still missing.
    EXPECT_EQ(Int("Auto", "seqmode"), -99);
}

TEST_F(TriggerSheetTest, CameraSequencerGetsNearestEarlierValues)
{
    TriggerSheetContext c = Context();
    c.sequencerSupported = true;
    // Opens the sheet on the sequencer page. Pages are set up when first shown, so without this
    // entry the page's widgets would not be ready.
    profile->writeInt(QStringLiteral("IoControl"), QStringLiteral("Page"), 1);
    CTriggerSheet sheet(std::move(c));
    auto* page = static_cast<CSequencerPage*>(sheet.pageOf("CSequencerPage"));
    ASSERT_TRUE(page->initialised);
    // Each step holds an exposure, a gain and a delay in milliseconds. A 0 for exposure or gain
    // takes the nearest earlier value, so step 1 goes to the camera as 10000 and 100, and step 2
    // as 20000 and 100.
    page->ShowPlan({{10000, 100, 0}, {0, 0, 500}, {20000, 0, 0}});
    page->modeList()->setCurrentIndex(2);
    // Drops the calls made while the sheet was being built, so the list below holds only the
    // writes of ApplyPages.
    camera.clear();
    ASSERT_TRUE(sheet.ApplyPages());
    EXPECT_EQ(mode, 2);
    const QStringList writes = camera.changes();
    EXPECT_TRUE(writes.contains(QStringLiteral("put_Option(51,1)")));
    EXPECT_TRUE(writes.contains(QStringLiteral("put_Option(52,3)")));
    EXPECT_TRUE(writes.contains(QStringLiteral("put_ModeExpoTime(1,10000)")));
    EXPECT_TRUE(writes.contains(QStringLiteral("put_ExpoAGain(100)")));
    // The values of later steps are written to a base number plus the step index: 0x1000000 for
    // exposures and 0x2000000 for gains. arg() prints the number in decimal, so step 1 is looked
    // for as put_Option(16777217,10000).
    EXPECT_TRUE(writes.contains(QStringLiteral("put_Option(%1,10000)").arg(0x1000001)));
    EXPECT_TRUE(writes.contains(QStringLiteral("put_Option(%1,100)").arg(0x2000001)));
    EXPECT_TRUE(writes.contains(QStringLiteral("put_Option(%1,20000)").arg(0x1000002)));
    EXPECT_TRUE(writes.contains(QStringLiteral("put_Option(%1,100)").arg(0x2000002)));
    ASSERT_EQ(plan.steps.size(), 3u);
    const auto model = profile->getBinary(QStringLiteral("Sequencer"), QStringLiteral("Zeplo-G"));
    ASSERT_TRUE(model);
    SequencerPlan back;
    // Reads the stored bytes back with the program's own parser, so the check holds for the record
    // format as well as for its presence.
    ASSERT_TRUE(CurrentPlanFromProfileValue(reinterpret_cast<const uint8_t*>(model->constData()),
                                            size_t(model->size()), back));
    EXPECT_EQ(back.steps, plan.steps);
    // Unchanged rows and mode: nothing reaches the camera, the presets are written again.
    camera.clear();
    // Empties the preset record so that a non-empty one after the second Apply can only come from
    // a new write.
    profile->writeBinary(QStringLiteral("Sequencer"), QStringLiteral("save"), QByteArray());
    ASSERT_TRUE(sheet.ApplyPages());
    EXPECT_TRUE(camera.changes().isEmpty()) << camera.changes().join(' ').toStdString();
    const auto presets = profile->getBinary(QStringLiteral("Sequencer"), QStringLiteral("save"));
    ASSERT_TRUE(presets);
    // The plan count takes bytes 32 to 35, so a record without plans ends right after it, at 36
    // bytes.
    EXPECT_EQ(presets->size(), 36); // an empty preset list
}

TEST_F(TriggerSheetTest, PlanModeNeedsSteps)
{
    // Set before the sheet is built, so that there is a plan to lose: the second Apply below has
    // to empty it.
    plan.steps = {{10000, 100, 0}};
    profile->writeInt(QStringLiteral("IoControl"), QStringLiteral("Page"), 1);
    CTriggerSheet sheet(Context());
    auto* page = static_cast<CSequencerPage*>(sheet.pageOf("CSequencerPage"));
    page->countEdit()->setText(QString());
    page->modeList()->setCurrentIndex(1);
    messages.clear();
    EXPECT_FALSE(sheet.ApplyPages());
    EXPECT_EQ(messages.value(0), i18n_string(QStringLiteral("ids_inputv")));
    // Disabled with no steps: the plan empties and the model's value is cleared.
    page->modeList()->setCurrentIndex(0);
    ASSERT_TRUE(sheet.ApplyPages());
    EXPECT_TRUE(plan.steps.empty());
    const auto model = profile->getBinary(QStringLiteral("Sequencer"), QStringLiteral("Zeplo-G"));
    ASSERT_TRUE(model);
    // The value is still present but has no bytes. getBinary tells the two apart, which is why its
    // result is asserted before the size is compared.
    EXPECT_EQ(model->size(), 0);
}

TEST_F(TriggerSheetTest, FirstStepNeedsExposureAndGain)
{
    profile->writeInt(QStringLiteral("IoControl"), QStringLiteral("Page"), 1);
    CTriggerSheet sheet(Context());
    auto* page = static_cast<CSequencerPage*>(sheet.pageOf("CSequencerPage"));
    std::vector<SequencerStep> steps;
    // The first step has no earlier one to take a value from, so a 0 that would pass further down
    // is refused here. The exposure and the gain each have their own message.
    page->ShowPlan({{0, 100, 0}});
    messages.clear();
    EXPECT_FALSE(page->CollectSteps(steps, false));
    EXPECT_EQ(messages.value(0), i18n_string(QStringLiteral("ids_exptimeempty")));
    page->ShowPlan({{5000, 0, 0}});
    messages.clear();
    EXPECT_FALSE(page->CollectSteps(steps, false));
    EXPECT_EQ(messages.value(0), i18n_string(QStringLiteral("ids_inputv")));
    // An exposure outside the camera's range names the range, values put in by position.
    page->ShowPlan({{5000000, 100, 0}});
    messages.clear();
    EXPECT_FALSE(page->CollectSteps(steps, false));
    EXPECT_TRUE(messages.value(0).contains(QStringLiteral("ms")))
        << messages.value(0).toStdString();
    // A placeholder left in the text would mean that the range was not filled in.
    EXPECT_FALSE(messages.value(0).contains(QStringLiteral("%1")));
}

TEST_F(TriggerSheetTest, DamagedPresetsAreRefusedWithAMessage)
{
    // A damaged record: its plan count, changed after the digest was taken, claims far more
    // plans than its bytes hold.
    std::vector<uint8_t> blob = WriteSequencerBlob({});
    // The count is stored low byte first, so ff ff ff 7f claims 2147483647 plans, while only four
    // zero bytes follow it after the resize.
    blob[32] = 0xff;
    blob[33] = 0xff;
    blob[34] = 0xff;
    blob[35] = 0x7f;
    blob.resize(40, 0);
    profile->writeBinary(QStringLiteral("Sequencer"), QStringLiteral("save"),
                         QByteArray(reinterpret_cast<const char*>(blob.data()), 40));
    profile->writeInt(QStringLiteral("IoControl"), QStringLiteral("Page"), 1);
    plan.steps = {{10000, 100, 0}};
    CTriggerSheet sheet(Context());
    auto* page = static_cast<CSequencerPage*>(sheet.pageOf("CSequencerPage"));
    EXPECT_TRUE(page->presets().empty());
    // The message comes while the sheet is being built, since the presets are read at that point,
    // so the messages must not be cleared after the constructor.
    EXPECT_EQ(messages.value(0), i18n_string(QStringLiteral("ids_seqpresetbad")));
    EXPECT_EQ(plan.steps.size(), 1u); // the current plan stays
}

// Picks the item with the given text of the menu that is open now. False when the menu was
// destroyed while it was still handling the click: a widget freed inside its own event handler
// is written to after it is gone (outside the sanitizer's sight, since that happens in the
// toolkit's code), which corrupted the heap.
bool PickFromOpenMenu(const QString& text)
{
    // Has to run from inside the menu's own event loop, where the open menu is the active popup.
    // If there is none, the failure is recorded here and true is returned, so that false keeps its
    // single meaning.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) {
        ADD_FAILURE() << "the preset menu is open";
        return true;
    }
    for (QAction* a : menu->actions())
        if (a->text() == text) {
            // The flags are shared because the connection outlives this function: a menu that
            // survives the click still emits destroyed later, when the locals are gone. By then
            // handling is false and the signal is ignored.
            auto handling = std::make_shared<bool>(true);
            auto destroyedMeanwhile = std::make_shared<bool>(false);
            QObject::connect(menu, &QObject::destroyed, [handling, destroyedMeanwhile] {
                if (*handling)
                    *destroyedMeanwhile = true;
            });
            // mouseClick delivers press and release before it returns, so whatever the item does,
            // including saving a preset, has finished when handling is reset.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            *handling = false;
            // Looks at the flag only, since the menu itself may no longer exist.
            return !*destroyedMeanwhile;
        }
    // Closes the menu so that the blocked showMenu call can return; otherwise the test would hang
    // in place of failing.
    menu->close();
    ADD_FAILURE() << "no item " << text.toStdString();
    return true;
}

// The road a user takes: Preset, "Save...", a name, then Preset again to pick the new preset.
// Saving from the menu changes the list the menu shows while the menu is still handling the
// click; the menu must live through that (it once was freed under its own feet, and the
// program died at once or at the next click).
TEST_F(TriggerSheetTest, SavingAPresetFromThePresetMenuAndPickingItBack)
{
    profile->writeInt(QStringLiteral("IoControl"), QStringLiteral("Page"), 1);
    TriggerSheetContext c = Context();
    // Answers the name question by the names already taken: the first save finds none and becomes
    // "Night & day", the second becomes "Dawn".
    c.askName = [](const QString&, const std::vector<QString>& taken, QString& out) {
        out = taken.empty() ? QStringLiteral("Night & day") : QStringLiteral("Dawn");
        return true;
    };
    CTriggerSheet sheet(std::move(c));
    auto* page = static_cast<CSequencerPage*>(sheet.pageOf("CSequencerPage"));
    page->ShowPlan({{50000, 200, 0}, {0, 0, 1500}});
    QPushButton* button = page->presetButton();
    for (int round = 0; round < 2; ++round) {
        // The timer must be started before showMenu, which does not return until the menu closes.
        // It fires inside the menu's loop and makes the click from there.
        QTimer::singleShot(50, [] {
            EXPECT_TRUE(PickFromOpenMenu(QStringLiteral("&Save...")))
                << "the menu outlives the click it handles";
        });
        button->showMenu();
    }
    ASSERT_EQ(page->presets().size(), 2u);
    EXPECT_EQ(page->presets()[0].name, u"Night & day");
    EXPECT_EQ(page->presets()[1].name, u"Dawn");
    // The preset keeps its steps as entered: the zeros of the second step are not replaced by
    // earlier values, as they are when the steps go to the camera.
    const std::vector<SequencerStep> saved = {{50000, 200, 0}, {0, 0, 1500}};
    EXPECT_EQ(page->presets()[1].steps, saved);

    // The stored record holds both; picking the first preset from the menu shows its steps.
    const auto stored = profile->getBinary(QStringLiteral("Sequencer"), QStringLiteral("save"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(ReadSequencerBlob(reinterpret_cast<const uint8_t*>(stored->constData()),
                                size_t(stored->size()))
                  .size(),
              2u);
    // Replaces the rows with a single other step, so the count of 2 below proves that picking the
    // preset loaded it.
    page->ShowPlan({{1000, 100, 0}});
    // In menu text a single ampersand marks a shortcut letter, so the name's own one is doubled
    // for display, while the stored name keeps just one.
    QTimer::singleShot(50, [] { EXPECT_TRUE(PickFromOpenMenu(QStringLiteral("Night && day"))); });
    button->showMenu();
    EXPECT_EQ(page->countEdit()->text(), QStringLiteral("2"));
    // The second step's delay of 1500 ms is shown split into seconds and milliseconds.
    EXPECT_EQ(page->stepList()->item(1, 3)->text(), QStringLiteral("1s500ms"));
}

TEST_F(TriggerSheetTest, PresetManagerRenamesAndRemovesAndAnEmptiedListIsNoFault)
{
    std::vector<SequencerPlan> stored(3);
    const char16_t* names[] = {u"Dim", u"Bright", u"Stack"};
    for (size_t i = 0; i < stored.size(); ++i) {
        stored[i].name = names[i];
        // Gives the three presets the exposures 1000, 2000 and 3000, so that their steps can be
        // told apart after one of them is removed.
        stored[i].steps = {{uint32_t(1000 * (i + 1)), 100, 0}};
    }
    const std::vector<uint8_t> blob = WriteSequencerBlob(stored);
    profile->writeBinary(
        QStringLiteral("Sequencer"), QStringLiteral("save"),
        QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size())));

    // Renaming to another preset's name is refused by the name dialog; its own name is kept.
    std::vector<std::pair<QString, std::vector<QString>>> asked;
    // The callback replaces the name dialog. It records the current name and the taken names it is
    // given, and always answers "Faint".
    CSequenceManDlg dlg(
        stored, [&](const QString& current, const std::vector<QString>& taken, QString& out) {
            asked.emplace_back(current, taken);
            out = QStringLiteral("Faint");
            return true;
        });
    ASSERT_EQ(dlg.list()->topLevelItemCount(), 3);
    // Renaming needs a selected row, and nothing is selected yet.
    EXPECT_FALSE(dlg.renameButton()->isEnabled());
    dlg.list()->topLevelItem(0)->setSelected(true);
    dlg.OnRename();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, QStringLiteral("Dim"));
    EXPECT_EQ(dlg.list()->topLevelItem(0)->text(1), QStringLiteral("Faint"));
    // Leaves "Bright" as the only selected row, so the removal does not reach the preset just
    // renamed.
    dlg.list()->clearSelection();
    dlg.list()->topLevelItem(1)->setSelected(true);
    dlg.OnRemove();
    ASSERT_EQ(dlg.presets().size(), 2u);
    EXPECT_EQ(dlg.presets()[0].name, u"Faint");
    EXPECT_EQ(dlg.presets()[1].name, u"Stack");
    // "Stack" moves from index 2 to 1 and must bring its own steps along, the ones with the
    // exposure 3000.
    EXPECT_EQ(dlg.presets()[1].steps, stored[2].steps);
    // The first column is the row number, so "Stack" changes from 3 to 2 when the row above it
    // goes.
    EXPECT_EQ(dlg.list()->topLevelItem(1)->text(0), QStringLiteral("2"));

    // The page's menu offers the manager; a list emptied there reads back as no presets and
    // no complaint.
    profile->writeInt(QStringLiteral("IoControl"), QStringLiteral("Page"), 1);
    // An empty list still gives a valid record of 36 bytes with a count of 0, unlike the damaged
    // record above, whose count does not match its bytes.
    const std::vector<uint8_t> empty = WriteSequencerBlob({});
    profile->writeBinary(
        QStringLiteral("Sequencer"), QStringLiteral("save"),
        QByteArray(reinterpret_cast<const char*>(empty.data()), qsizetype(empty.size())));
    messages.clear();
    CTriggerSheet sheet(Context());
    auto* page = static_cast<CSequencerPage*>(sheet.pageOf("CSequencerPage"));
    EXPECT_TRUE(page->presets().empty());
    EXPECT_TRUE(messages.isEmpty()) << messages.value(0).toStdString();
    QStringList items;
    // The items are read from the button's menu without opening it, so no timer is needed here.
    for (QAction* a : page->presetButton()->menu()->actions())
        items << a->text();
    EXPECT_TRUE(items.contains(QStringLiteral("&Management...")));
}

} // namespace
