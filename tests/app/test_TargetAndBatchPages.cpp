// The observation targets page (add, duplicates, moves, a damaged import, hostile names kept
// inside the capture folder) and the batch record page's checks and stored values.
#include "app/BatchRecordPage.h"
#include "app/TargetFile.h"
#include "app/TargetPage.h"
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "video/CaptureNaming.h"

#include "QtAppEnvironment.h"
#include "tests/ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

const auto* const kTargetAndBatchPagesApp =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// Members are destroyed in reverse order, so the page goes before the context it was built from,
// the profile before its store, and the temporary folder last. Keep that order when adding
// members.
struct Pages : ::testing::Test {
    static void SetUpTestSuite()
    {
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
    }
    void SetUp() override
    {
        // The store lies in this test's own temporary folder, so no values are left over from
        // another test.
        store = std::make_unique<RegistryStore>(dir.filePath(QStringLiteral("registry")));
        profile = std::make_unique<RegistryProfile>(*store, QStringLiteral("Software\\T\\T\\T"));
        context.profile = profile.get();
        context.targets = {QStringLiteral("Sun"), QStringLiteral("Moon")};
        // Records what the page hands over, so a test can tell the applied list from the one still
        // being edited.
        context.setTargetList = [this](const QStringList& t) { applied = t; };
    }
    // Builds the page from the context as it stands, so a test changes the context first. The
    // hooks read nextName and chosenFile when they are called, so those may be set later. A second
    // call destroys the earlier page and leaves its pointer dangling.
    CTargetPage* Page()
    {
        TargetPageHooks hooks;
        hooks.inform = [this](const QString& t) { told << t; };
        // A value is returned even when nextName is empty, so a cancelled question is never played
        // here.
        hooks.askName = [this]() -> std::optional<QString> { return nextName; };
        hooks.openFile = [this] { return chosenFile; };
        hooks.saveFile = [this] { return chosenFile; };
        page = std::make_unique<CTargetPage>(context, hooks);
        return page.get();
    }

    QTemporaryDir dir;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<RegistryProfile> profile;
    PreferencesContext context;
    std::unique_ptr<CTargetPage> page;
    QStringList applied, told;
    QString nextName, chosenFile;
};

TEST_F(Pages, TargetsAreAddedOnceCaseSensitively)
{
    CTargetPage* p = Page();
    nextName = QStringLiteral("Moon");
    p->OnAdd();
    ASSERT_EQ(told.size(), 1);
    // The message names the duplicate, and its %1 placeholder has been filled in.
    EXPECT_TRUE(told[0].contains(QStringLiteral("Moon")));
    EXPECT_FALSE(told[0].contains(QStringLiteral("%1")));
    EXPECT_EQ(p->names().size(), 2);
    // Differs from "Moon" in case only, and counts as a new name.
    nextName = QStringLiteral("moon");
    p->OnAdd();
    EXPECT_EQ(p->names(), (QStringList{"Sun", "Moon", "moon"}));
    EXPECT_TRUE(p->IsModified());
    p->OnApply();
    EXPECT_EQ(applied, p->names());
}

TEST_F(Pages, MovesNeedOneSelectedRowAndTwoNames)
{
    // The edit rules are tried first on the plain list, without a page; a refused move or removal
    // returns false.
    TargetListEdit edit{{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}};
    EXPECT_FALSE(edit.MoveUp(0)); // the first row stays
    EXPECT_FALSE(edit.MoveDown(2));
    EXPECT_TRUE(edit.MoveDown(0));
    EXPECT_EQ(edit.names, (QStringList{"B", "A", "C"}));
    // Takes "A" out of B, A, C. Two names remain, so index 5 below is past the end.
    EXPECT_TRUE(edit.Remove(1));
    EXPECT_FALSE(edit.Remove(5));
    // Has to come before Page(), which hands the context to the new page.
    context.targets = {QStringLiteral("Sun")};
    CTargetPage* p = Page();
    p->list()->topLevelItem(0)->setSelected(true);
    EXPECT_TRUE(p->button(1)->isEnabled());  // remove
    EXPECT_FALSE(p->button(2)->isEnabled()); // up: one name only
    EXPECT_FALSE(p->button(3)->isEnabled());
}

TEST_F(Pages, DamagedImportKeepsTheListAndHostileNamesStayInside)
{
    const QString bad = dir.filePath(QStringLiteral("bad.tgt"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Forty equal bytes stand in for a file that is not a target list.
    f.write(QByteArray(40, '\x7f'));
    f.close();
    CTargetPage* p = Page();
    chosenFile = bad;
    p->OnImport();
    EXPECT_EQ(p->names(), (QStringList{"Sun", "Moon"}));

    // A file with hostile names imports, but no name leads out of the capture folder.
    const QStringList hostile = {QStringLiteral("../../etc"), QStringLiteral("a/b\\c"),
                                 QStringLiteral(".."),        QStringLiteral("CON"),
                                 QStringLiteral("x\x01y"),    QStringLiteral("/abs")};
    const QString good = dir.filePath(QStringLiteral("hostile.tgt"));
    ASSERT_TRUE(WriteTargetFile(good, hostile));
    chosenFile = good;
    p->OnImport();
    // The import replaces the list and keeps the names exactly as written. Keeping them inside the
    // capture folder is therefore left to the building of the path, checked below.
    EXPECT_EQ(p->names(), hostile);
    const QString base = dir.filePath(QStringLiteral("captures"));
    for (const QString& target : hostile)
        for (int scheme = 1; scheme <= 7; ++scheme) {
            // cleanPath resolves ".." first, so a path such as captures/../../etc shows where it
            // really leads and fails the prefix check.
            const QString folder =
                QDir::cleanPath(AppendDateSubfolder(base, scheme, target, QDate(2026, 12, 15)));
            // The slash in the prefix matters: without it a sibling such as "captures2" would pass
            // as inside. Equality covers a path that gains no subfolder.
            EXPECT_TRUE(folder == base || folder.startsWith(base + QLatin1Char('/')))
                << folder.toStdString();
            EXPECT_FALSE(folder.contains(QStringLiteral("/../")));
            // CON is a reserved device name on Windows, so it must not become a folder name as it
            // is.
            EXPECT_FALSE(folder.endsWith(QStringLiteral("/CON")));
        }
}

// Export into a read-only folder: the user is told which file could not be written and why.
TEST_F(Pages, AnExportThatCannotBeWrittenNamesTheFileAndWhy)
{
    const QString home = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    // Must stay alive until after the export, as the folder is meant to be read-only while the
    // page writes. Its code() gives the error whose text the message has to end with.
    const ReadOnlyFolder readOnly(home);
    ASSERT_TRUE(readOnly.active());
    CTargetPage* p = Page();
    chosenFile = home + QStringLiteral("/targets.tgt");
    p->OnExport();
    // Comparing the whole list also proves that the user is told exactly once.
    EXPECT_EQ(told, QStringList{QStringLiteral("The folder cannot be written to. Please choose "
                                               "another folder.\n") +
                                chosenFile + QStringLiteral(": ") +
                                QString::fromLocal8Bit(std::strerror(readOnly.code()))});
}

TEST(BatchRecordPage, FieldChecks)
{
    // Field 0 means both texts are accepted, 1 blames the number and 2 the interval. The accepted
    // rows include the limits, 2 and 10000 for the number, 0 and 36000 for the interval. Note that
    // "-1" counts as an invalid integer, not as out of range.
    const struct {
        const char *number, *interval;
        int field;
        const char* key;
    } cases[] = {
        {"10", "10", 0, nullptr},
        {"2", "0", 0, nullptr},
        {"10000", "36000", 0, nullptr},
        {"1", "10", 1, "ids_outofrange"},
        {"10001", "10", 1, "ids_outofrange"},
        {"", "10", 1, "ids_integerinvalid"},
        {"x", "10", 1, "ids_integerinvalid"},
        {"10", "36001", 2, "ids_outofrange"},
        {"10", "", 2, "ids_integerinvalid"},
        {"10", "-1", 2, "ids_integerinvalid"},
    };
    for (const auto& c : cases) {
        const BatchRecordCheck r =
            CheckBatchRecordFields(QString::fromLatin1(c.number), QString::fromLatin1(c.interval));
        EXPECT_EQ(r.field, c.field) << c.number << "/" << c.interval;
        // Accepted rows have no key to compare, so their messageKey is left unchecked.
        if (c.key) {
            EXPECT_STREQ(r.messageKey, c.key) << c.number << "/" << c.interval;
        }
    }
}

TEST_F(Pages, BatchRecordPageWritesOnlyValidValues)
{
    context.batchRecord = {10, 10};
    QStringList refused;
    CBatchRecordDlg p(context, [&](const QString& t) { refused << t; });
    // One below the smallest number allowed, so the page counts as modified but must refuse to
    // apply.
    p.numberEdit()->setText(QStringLiteral("1"));
    EXPECT_TRUE(p.IsModified());
    EXPECT_FALSE(p.OnApply());
    EXPECT_EQ(refused.value(0), i18n_string(QStringLiteral("ids_outofrange")));
    // The default of -1 comes back only if nothing was stored, which shows that the refused apply
    // wrote no number.
    EXPECT_EQ(profile->getInt(QStringLiteral("BatchRecord"), QStringLiteral("Number"), -1), -1);
    p.numberEdit()->setText(QStringLiteral("25"));
    // Zero is a valid interval. Reading it back with a default of -1 tells a stored 0 from a
    // missing value.
    p.intervalEdit()->setText(QStringLiteral("0"));
    EXPECT_TRUE(p.OnApply());
    EXPECT_EQ(profile->getInt(QStringLiteral("BatchRecord"), QStringLiteral("Number"), -1), 25);
    // The key must be spelled here just as the page writes it, or the read would give the default.
    EXPECT_EQ(profile->getInt(QStringLiteral("BatchRecord"), QStringLiteral("Inteval"), -1), 0);
}

} // namespace
