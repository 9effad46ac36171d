// The quick-save and astro capture pages: refusals, what Apply writes and the naming handed on.
#include "app/QuickSavePages.h"
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "tests/ReadOnlyFolder.h"
#include "ui/widgets/DialogMessages.h"
#include "ui/widgets/EditControls.h"
#include "ui/widgets/ModalChoosers.h"
#include "ui/widgets/SpinButtonCtrl.h"

#include "QtAppEnvironment.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Builds the two naming pages directly, without the preferences sheet, sets their widgets as a
// user would and calls OnApply. The results come out in three places: the registry profile, the
// naming handed to the context's callback, and the refusal texts gathered by the refuse hook. The
// first tests take one page each, while the later ones run the same steps over both through
// factory functions that return the common base CNamingPage. Refusals pile up for the whole test,
// so a check clears the list first or picks its entry by position.
const auto* const kQuickSavePagesApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// GoogleTest makes a new fixture for each test, so no stored setting carries over from one test to
// the next. The member order matters: the profile refers to the store and the store lies in the
// temporary folder, and destruction runs in reverse. The context holds a bare pointer to the
// profile, so a page must not outlive the fixture.
struct NamingPages : ::testing::Test {
    static void SetUpTestSuite()
    {
        // The texts come from the source tree named by ORB_SOURCE_DIR. English is needed because
        // some tests compare with literal English words instead of looking the text up.
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
    }
    void SetUp() override
    {
        store = std::make_unique<RegistryStore>(dir.filePath(QStringLiteral("registry")));
        profile = std::make_unique<RegistryProfile>(*store, QStringLiteral("Software\\T\\T\\T"));
        context.profile = profile.get();
        // The prefix "cell" and the extension "png", joined with the number from the stem hook,
        // give the example name cell0001.png.
        context.naming = {QStringLiteral("cell"), QStringLiteral("png"), 6, 0};
        // Keeps a copy of what a page hands on; it stays default-constructed until a page calls
        // back.
        context.setNaming = [this](const PreferencesNaming& n) { naming = n; };
    }
    NamingPageHooks Hooks()
    {
        NamingPageHooks h;
        h.refuse = [this](const QString& t) { refused << t; };
        // The argument is ignored, so both pages start with the same folder "cap". Nothing creates
        // it here; a test that needs it on disk has to make it.
        h.folder = [this](const QString&) { return dir.filePath(QStringLiteral("cap")); };
        // Pads the number with zeros to four digits, so 1 becomes "0001".
        h.stem = [](int32_t, uint32_t n) { return QStringLiteral("%1").arg(n, 4, 10, QChar('0')); };
        h.formats = {QStringLiteral("tif (TIFF)"), QStringLiteral("png (PNG)")};
        return h;
    }
    // Reads an integer of the astro page's section. The fallback -99 is a value no test stores, so
    // getting it back means the entry was never written.
    int Astro(const char* entry) const
    {
        return profile->getInt(QStringLiteral("Autoastro"), QString::fromLatin1(entry), -99);
    }

    QTemporaryDir dir;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<RegistryProfile> profile;
    PreferencesContext context;
    PreferencesNaming naming;
    QStringList refused;
};

TEST_F(NamingPages, QuickSaveRefusesABadPrefixAndHandsOnTheNaming)
{
    CQuickSavePage page(context, Hooks());
    EXPECT_TRUE(page.exampleEdit()->text().endsWith(QStringLiteral("cell0001.png")));
    const QString before = page.exampleEdit()->text();
    // QLineEdit::setText does not emit textEdited, so the signal a keystroke would cause is sent
    // by hand to make the page look at the new prefix.
    page.prefixEdit()->setText(QStringLiteral("a*"));
    emit page.prefixEdit()->textEdited(page.prefixEdit()->text());
    // A prefix that cannot be used leaves the last good example standing.
    EXPECT_EQ(page.exampleEdit()->text(), before);
    // Drops anything reported while editing, so that entry 0 below is the refusal from OnApply.
    refused.clear();
    EXPECT_FALSE(page.OnApply());
    EXPECT_EQ(refused.value(0), i18n_string(QStringLiteral("ids_filenr")));
    page.prefixEdit()->setText(QStringLiteral("slide"));
    // Entry 0 is "tif (TIFF)"; only the part before the space is expected as the extension handed
    // on.
    page.formatList()->setCurrentIndex(0);
    page.renameCheck()->setChecked(true);
    EXPECT_TRUE(page.OnApply());
    EXPECT_EQ(naming.prefix, QStringLiteral("slide"));
    EXPECT_EQ(naming.extension, QStringLiteral("tif"));
    EXPECT_EQ(profile->getInt(QStringLiteral("QuickSave"), QStringLiteral("ShowRenameDlg"), 0), 1);
}

TEST_F(NamingPages, AstroIntervalAndCountChecks)
{
    // Stored before the page exists, so that the check after OnApply can tell whether switching
    // the limit off disturbs the count.
    profile->writeInt(QStringLiteral("Autoastro"), QStringLiteral("AutoastroTimes"), 250);
    CAutoastroPage page(context, Hooks());
    page.intervalEdit()->setText(QStringLiteral("0"));
    EXPECT_FALSE(page.OnApply());
    EXPECT_EQ(refused.value(0), i18n_string(QStringLiteral("ids_outofrange")));
    // A refused page writes nothing: the interval still reads as the fallback.
    EXPECT_EQ(Astro("AutoastroInteval"), -99);
    page.intervalEdit()->setText(QStringLiteral("30"));
    page.limitCheck()->setChecked(false);
    EXPECT_FALSE(page.countEdit()->isEnabled());
    EXPECT_TRUE(page.OnApply());
    EXPECT_EQ(Astro("AutoastroInteval"), 30);
    EXPECT_EQ(Astro("bAutoastroTimes"), 0);
    EXPECT_EQ(Astro("AutoastroTimes"), 250); // kept
    page.everyFrameRadio()->setChecked(true);
    EXPECT_FALSE(page.intervalEdit()->isEnabled());
}

// Intervals up to a day and counts up to 99999 are typed or stepped with the spin boxes.
TEST_F(NamingPages, AstroIntervalsAboveTenThousandSecondsAreTypedAndStepped)
{
    CAutoastroPage page(context, Hooks());
    ASSERT_NE(page.intervalSpin(), nullptr);
    ASSERT_NE(page.countSpin(), nullptr);
    const struct {
        const char* typed;
        int stored;
    } intervals[] = {{"43200", 43200}, {"86400", 86400}, {"10000", 10000}};
    for (const auto& c : intervals) {
        // QLineEdit::insert respects the validator and the length limit as typing does, while
        // setText skips the validator. A field too short for five digits would fail the text
        // comparison that follows.
        page.intervalEdit()->clear();
        page.intervalEdit()->insert(QString::fromLatin1(c.typed)); // as typed, within the limit
        EXPECT_EQ(page.intervalEdit()->text(), QString::fromLatin1(c.typed));
        EXPECT_TRUE(page.OnApply()) << c.typed;
        EXPECT_EQ(Astro("AutoastroInteval"), c.stored);
    }
    // The step from 9999 to 10000 adds a digit, so both the spin range and the field length have
    // to allow for it.
    page.intervalEdit()->setText(QStringLiteral("9999"));
    page.intervalSpin()->Step(+1);
    EXPECT_EQ(page.intervalEdit()->text(), QStringLiteral("10000"));
    page.intervalEdit()->setText(QStringLiteral("86400"));
    // At the upper end a step leaves the value where it is; it neither passes the limit nor wraps
    // round to the lowest value.
    page.intervalSpin()->Step(+1);
    EXPECT_EQ(page.intervalEdit()->text(), QStringLiteral("86400")) << "a day at most";
    page.countEdit()->setText(QStringLiteral("99999"));
    page.countSpin()->Step(+1);
    EXPECT_EQ(page.countEdit()->text(), QStringLiteral("99999"));
    // One second more than a day. setText gets it past any validator, so the range check in
    // OnApply itself is what refuses it.
    page.intervalEdit()->setText(QStringLiteral("86401"));
    EXPECT_FALSE(page.OnApply());
    EXPECT_EQ(refused.value(refused.size() - 1), i18n_string(QStringLiteral("ids_outofrange")));
}

TEST_F(NamingPages, QuickSavePageCarriesItsNote)
{
    CQuickSavePage page(context, Hooks());
    ASSERT_NE(page.noteLabel(), nullptr);
    EXPECT_TRUE(page.noteLabel()->text().contains(QStringLiteral("Quick Save")));
    EXPECT_TRUE(page.noteLabel()->text().contains(QStringLiteral("RGB48")));
}

TEST_F(NamingPages, AstroFormatsFollowTheCaptureFormat)
{
    // The offered list and the example's extension are checked separately because they can differ:
    // capture format 2 still offers TIFF and PNG, yet its example ends in .fit.
    struct Case {
        int32_t captureFormat;
        QStringList offered;
        const char* exampleEnd;
    };
    const QStringList usual{QStringLiteral("tif (TIFF)"), QStringLiteral("png (PNG)")};
    const Case cases[] = {
        {0, usual, "0001.png"},                          // RGB24: the chosen format
        {1, {QStringLiteral("fit (FITS)")}, "0001.fit"}, // RAW: FITS only
        {2, usual, "0001.fit"},                          // RGB48: always written as FITS
    };
    for (const Case& c : cases) {
        // Fresh hooks for each case, with the capture format set before the page is built from
        // them.
        NamingPageHooks hooks = Hooks();
        hooks.captureFormat = c.captureFormat;
        CAutoastroPage page(context, hooks);
        QStringList offered;
        for (int i = 0; i < page.formatList()->count(); ++i)
            offered << page.formatList()->itemText(i);
        EXPECT_EQ(offered, c.offered) << c.captureFormat;
        EXPECT_TRUE(page.exampleEdit()->text().endsWith(QLatin1String(c.exampleEnd)))
            << c.captureFormat << " " << page.exampleEdit()->text().toStdString();
    }
}

} // namespace

namespace {

// The folder field's browse button on both naming pages: the chooser starts at the field's
// folder (or the nearest existing one above a folder not made yet), its answer lands in the field
// and the example, and OK stores it as the page's folder. A chosen folder longer than the field
// holds is refused with a message rather than cut to another folder's name.
TEST_F(NamingPages, FolderFieldBrowsesForTheFolderThatOkStores)
{
    // The section serves both as the trace label and as the profile section where OK must store
    // the path. The factory takes the fixture so that one loop can build either page.
    struct Case {
        const char* section;
        std::function<std::unique_ptr<CNamingPage>(NamingPages&)> make;
    };
    const Case cases[] = {
        {"QuickSave", [](NamingPages& t) { return std::make_unique<CQuickSavePage>(t.context, t.Hooks()); }},
        {"Autoastro", [](NamingPages& t) {
             return std::make_unique<CAutoastroPage>(t.context, t.Hooks());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        // A folder name with characters other systems forbid is a folder here like any other.
        const QString chosen = dir.filePath(QStringLiteral("picked: %1?").arg(c.section));
        ASSERT_TRUE(QDir().mkpath(chosen));
        // With 300 characters in its last part, this path exceeds the limit of 260 wherever the
        // temporary folder lies. The chooser hook captures the variable by reference, so assigning
        // to it later changes the next answer.
        QString answer = dir.filePath(QString(300, QLatin1Char('d')));
        std::vector<ChooserRequest> asked;
        // Stands in for the modal chooser, which would otherwise wait for a user, and keeps each
        // request so that the starting folder can be checked.
        const ScopedChooserHook chooser(
            [&](const ChooserRequest& r) -> std::optional<ChooserAnswer> {
                asked.push_back(r);
                return ChooserAnswer{answer, 0, {}};
            });
        QStringList messages;
        // The complaint about a chosen folder arrives as a message box and not through the refuse
        // hook, hence a list of its own.
        const ScopedDialogMessageHook messageBoxes([&](MsgIcon, const QString& t) {
            messages << t;
            return true;
        });
        std::unique_ptr<CNamingPage> page = c.make(*this);
        CMFCEditBrowseCtrlEx* field = page->folderEdit();
        ASSERT_NE(field->browseAction(), nullptr);
        const QString started = field->text();
        // The field's folder must exist, or the second browse would start at a parent instead. On
        // the second round it is already there, and mkpath succeeds for an existing folder too.
        ASSERT_TRUE(QDir().mkpath(started));

        // Neither "not made" nor "deeper" exists, so the chooser has to climb two levels and start
        // at the temporary folder itself.
        field->setText(dir.filePath(QStringLiteral("not made/deeper")));
        field->browseAction()->trigger();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].initial, dir.path());
        // The refused answer leaves the field's text as it was.
        EXPECT_EQ(field->text(), dir.filePath(QStringLiteral("not made/deeper")));
        EXPECT_EQ(messages, QStringList{i18n_string(QStringLiteral("ids_pathtoolong")).arg(260)});
        // Forgets the first request so that entry 0 is the coming one, and swaps in an answer that
        // fits.
        asked.clear();
        answer = chosen;

        field->setText(started);
        field->browseAction()->trigger();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].kind, ChooserKind::Folder);
        EXPECT_EQ(asked[0].initial, started);
        EXPECT_EQ(field->text(), chosen);
        EXPECT_TRUE(page->exampleEdit()->text().startsWith(QDir::toNativeSeparators(chosen)));
        // Choosing a folder has to mark the page as modified by itself; no edit signal is sent
        // here.
        EXPECT_TRUE(page->IsModified());
        EXPECT_TRUE(page->OnApply());
        EXPECT_EQ(
            profile->getString(QString::fromLatin1(c.section), QStringLiteral("Path"), QString()),
            chosen);
    }
}

// A folder typed longer than the pages keep is refused, never cut to another folder that then
// gets made; "~/rec1" browses from the home folder.
TEST_F(NamingPages, ALongTypedFolderIsRefusedAndTildeBrowsesFromHome)
{
    const std::function<std::unique_ptr<CNamingPage>(NamingPages&)> makers[] = {
        [](NamingPages& t) { return std::make_unique<CQuickSavePage>(t.context, t.Hooks()); },
        [](NamingPages& t) { return std::make_unique<CAutoastroPage>(t.context, t.Hooks()); },
    };
    for (const auto& make : makers) {
        std::unique_ptr<CNamingPage> page = make(*this);
        CMFCEditBrowseCtrlEx* field = page->folderEdit();
        // The excess lies below "long", so a path cut to the limit would still create that folder,
        // and its absence later proves that nothing was made.
        const QString typed = dir.filePath(QStringLiteral("long/") + QString(300, u'r'));
        field->clear();
        // Sends real key events one character at a time, so a length limit on the field would show
        // as missing text.
        QTest::keyClicks(field, typed);
        EXPECT_EQ(field->text(), typed); // every character typed stays
        refused.clear();
        EXPECT_FALSE(page->OnApply());
        EXPECT_EQ(refused, QStringList{i18n_string(QStringLiteral("ids_pathtoolong")).arg(260)});
        // A page that is not shown cannot take the focus, so focus is required only of a visible
        // field.
        EXPECT_TRUE(field->hasFocus() || !field->isVisible());
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("long"))));
        EXPECT_EQ(profile->getString(QStringLiteral("QuickSave"), QStringLiteral("Path"), QString()),
                  QString());

        std::vector<ChooserRequest> asked;
        const ScopedChooserHook chooser([&](const ChooserRequest& r) -> std::optional<ChooserAnswer> {
            asked.push_back(r);
            // No answer stands for a cancelled chooser; only the starting folder matters here.
            return std::nullopt;
        });
        // The tilde has to be expanded before the search for an existing folder. With no rec1 in
        // the home folder, the search goes up one level and ends at the home folder.
        field->setText(QStringLiteral("~/rec1"));
        field->browseAction()->trigger();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].initial, QDir::homePath());
    }
}

// A read-only home: a page shown with its folder as it was does not hold up OK (the user changed
// another field, or another page); a folder the user typed there is refused, named with the
// system's reason.
TEST_F(NamingPages, OnlyAFolderTheUserChangedIsCheckedAndARefusalNamesItAndWhy)
{
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString shown = home + QStringLiteral("/Pictures/Orbelund");
    // The folders must be made first, since nothing can be created below the home once it is
    // read-only.
    ASSERT_TRUE(QDir().mkpath(shown));
    const ReadOnlyFolder readOnly(home);
    ASSERT_TRUE(readOnly.active());
    struct Case {
        const char* section;
        // Unlike the factories above, this one takes the hooks as an argument, so that the folder
        // hook can be replaced.
        std::function<std::unique_ptr<CNamingPage>(NamingPages&, NamingPageHooks)> make;
    };
    const Case cases[] = {
        {"QuickSave",
         [](NamingPages& t, NamingPageHooks h) {
             return std::make_unique<CQuickSavePage>(t.context, std::move(h));
         }},
        {"Autoastro",
         [](NamingPages& t, NamingPageHooks h) {
             return std::make_unique<CAutoastroPage>(t.context, std::move(h));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        NamingPageHooks hooks = Hooks();
        // Puts the page's own folder inside the read-only home. The page fills the field itself,
        // so the folder counts as unchanged by the user.
        hooks.folder = [&shown](const QString&) { return shown; };
        std::unique_ptr<CNamingPage> page = c.make(*this, hooks);
        ASSERT_EQ(page->folderEdit()->text(), shown);
        refused.clear();
        // Only the prefix changes, so OK must succeed although the folder shown cannot be written
        // to.
        page->prefixEdit()->setText(QStringLiteral("slide"));
        EXPECT_TRUE(page->OnApply());
        EXPECT_TRUE(refused.isEmpty()) << refused.join(u'|').toStdString();
        EXPECT_EQ(naming.prefix, QStringLiteral("slide"));

        const QString typed = home + QStringLiteral("/Other");
        page->folderEdit()->setText(typed);
        // Marks the new text as the user's typing, which setText alone does not do; from here on
        // the folder has to be checked.
        emit page->folderEdit()->textEdited(typed);
        EXPECT_FALSE(page->OnApply());
        // The whole list is compared, so exactly one refusal is allowed: the sentence, then on a
        // new line the typed path, a colon and the system's reason. strerror answers in the local
        // encoding, hence the conversion.
        EXPECT_EQ(refused, QStringList{QStringLiteral("The folder cannot be written to. Please "
                                                      "choose another folder.\n") +
                                       typed + QStringLiteral(": ") +
                                       QString::fromLocal8Bit(std::strerror(readOnly.code()))});
    }
}

} // namespace
