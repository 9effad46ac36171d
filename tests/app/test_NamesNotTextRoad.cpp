// Folders whose names are not UTF-8 in the running program: recordings and captures go into the
// folder the user named, made by its bytes, and no folder of another name appears beside it.
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "platform/win/FileNameText.h"
#include "platform/win/RegistryProfile.h"
#include "video/LiveServices.h"

#include "ProgramInstallation.h"
#include "QtAppEnvironment.h"

#include <gtest/gtest.h>

#include <QDate>

namespace {

const auto* const kNamesNotTextApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// An installation whose profile names a folder of the given section by bytes that are not
// text, with a folder a day below it.
class NamesNotTextRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        install.writeOem("ascom=\"TRUE\"",
                         "app=\"" + product +
                             "\" pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
    }
    void TearDown() override { Drain(); }

    QString UseFolder(const char* section, const QByteArray& name)
    {
        const QString folder = DecodeFileNameQt(root + '/' + name);
        Profile before(QString::fromLatin1(product));
        before.profile.writeString(section, "Path", folder);
        before.profile.writeInt(section, "Subdir", 2);
        return folder;
    }

    Installation install;
    const QByteArray product = UniqueProductName();
    const QByteArray root = EncodeFileNameQt(install.root.path());
};

} // namespace

// The recording folder is named with bytes that are not text, with a folder a day below it: the
// day's folder is made in the folder named, the next recording goes there, and nothing is made
// under a name with U+FFFD for those bytes.
TEST_F(NamesNotTextRoad, ARecordFolderIsMadeAsItself)
{
    const QString records = UseFolder("Record", "rec\xff\xfe");
    QStringList shown;
    CScopeApp app(install.options(&shown));
    ASSERT_EQ(app.InitInstance(), StartResult::Running);
    CMainFrame* frame = app.mainFrame();
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));

    ASSERT_TRUE(TheLiveServices().makeRecordFileName);
    const std::optional<RecordFileChoice> next = TheLiveServices().makeRecordFileName(false);
    ASSERT_TRUE(next);
    EXPECT_EQ(EncodeFileNameQt(ParentFolderPath(next->path)),
              root + "/rec\xff\xfe/" + day.toLatin1());
    EXPECT_TRUE(IsFolderPath(records + u'/' + day));

    ASSERT_TRUE(TheLiveServices().recordFolder);
    EXPECT_EQ(EncodeFileNameQt(TheLiveServices().recordFolder()),
              root + "/rec\xff\xfe/" + day.toLatin1());

    const QStringList beside = FolderEntryNames(install.root.path()).filter(QStringLiteral("rec"));
    EXPECT_EQ(beside, QStringList{DecodeFileNameQt("rec\xff\xfe")})
        << "one folder, the one named: " << ShownFileName(beside.join(u'|')).toStdString();
    EXPECT_TRUE(frame->close());
    app.ExitInstance();
    RemovePathTree(records);
}

// The capture folder is named with bytes that are not text, with a folder a day below it: Open
// Image Folder makes the day's folder in the folder named, and nothing is made under a name with
// U+FFFD for those bytes.
TEST_F(NamesNotTextRoad, ACaptureFolderIsMadeAsItself)
{
    const QString captures = UseFolder("Autoastro", "cap\xff\xfe");
    QStringList shown;
    CScopeApp app(install.options(&shown));
    ASSERT_EQ(app.InitInstance(), StartResult::Running);
    CMainFrame* frame = app.mainFrame();
    const QByteArray day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toLatin1();

    frame->OpenImageFolder();
    EXPECT_TRUE(IsFolderPath(captures + u'/' + QString::fromLatin1(day)));
    const QStringList beside = FolderEntryNames(install.root.path()).filter(QStringLiteral("cap"));
    EXPECT_EQ(beside, QStringList{captures.mid(captures.lastIndexOf(u'/') + 1)})
        << "one folder, the one named: " << ShownFileName(beside.join(u'|')).toStdString();
    EXPECT_TRUE(frame->close());
    app.ExitInstance();
    RemovePathTree(captures);
}
