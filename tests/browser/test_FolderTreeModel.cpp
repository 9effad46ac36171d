// The folders pane's tree model on real folders: folders only, in a file manager's order, names
// that are not text shown and kept by their bytes, and folders that come and go followed.
#include "browser/FolderTreeModel.h"
#include "platform/i18n/NumberText.h"
#include "platform/win/FileNameText.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FolderTreeApp : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            m_app = std::make_unique<QCoreApplication>(m_argc, m_argv);
            KeepCNumericLocale();
        }
    }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "browser_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QCoreApplication> m_app;
};

const auto* const kFolderTreeApp = ::testing::AddGlobalTestEnvironment(new FolderTreeApp);

bool WaitForRows(const std::function<bool()>& done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The rows under a folder as the tree shows them.
QStringList TreeRows(FolderTreeModel& model, const QModelIndex& parent = {})
{
    if (model.canFetchMore(parent))
        model.fetchMore(parent);
    QStringList rows;
    for (int r = 0; r < model.rowCount(parent); ++r)
        rows << model.index(r, 0, parent).data().toString();
    return rows;
}

class FolderTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = EncodeFileNameQt(CanonicalFilePath(tmp.path()));
        for (const char* name : {"a", "b2", "B10", ".hidden", "bad\xff\xfe" "dir",
                                 "bad\xff\xfe" "dir/sub"})
            ASSERT_EQ(::mkdir(Native(name).constData(), 0755), 0) << name;
        for (const char* name : {"pic.png", "bad\xff\xfe" "dir/inside.png"}) {
            const int fd = ::open(Native(name).constData(), O_CREAT | O_WRONLY, 0644);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
        ASSERT_EQ(::symlink("a", Native("link").constData()), 0);       // a link to a folder
        ASSERT_EQ(::symlink("missing", Native("dangling").constData()), 0);
        // The user's language orders the names (numbers by value need a language's rules).
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        model = std::make_unique<FolderTreeModel>(Text(""));
    }
    void TearDown() override
    {
        model.reset();
        QLocale::setDefault(QLocale::c());
        // QTemporaryDir cannot see the names that are not text, so it cannot remove them.
        RemovePathTree(DecodeFileNameQt(root));
    }
    QByteArray Native(const char* name) const { return root + '/' + name; }
    QString Text(const char* name) const
    {
        return DecodeFileNameQt(*name ? Native(name) : root);
    }
    QModelIndex Row(const char* shown, const QModelIndex& parent = {})
    {
        const int r = int(TreeRows(*model, parent).indexOf(QString::fromUtf8(shown)));
        return r < 0 ? QModelIndex() : model->index(r, 0, parent);
    }

    QTemporaryDir tmp;
    QByteArray root;
    std::unique_ptr<FolderTreeModel> model;
};

const char* const kOddShown = "bad\xef\xbf\xbd\xef\xbf\xbd" "dir"; // as shown: U+FFFD twice

} // namespace

TEST_F(FolderTree, FoldersOnlyInAFileManagersOrderWithOddNamesKeptByTheirBytes)
{
    // Numbers by value, case ignored; no files, no dangling link, no hidden folder; a link to a
    // folder is a folder.
    EXPECT_EQ(TreeRows(*model), (QStringList{"a", "b2", "B10", QString::fromUtf8(kOddShown), "link"}));
    const QModelIndex odd = Row(kOddShown);
    ASSERT_TRUE(odd.isValid());
    EXPECT_EQ(EncodeFileNameQt(model->filePath(odd)), Native("bad\xff\xfe" "dir"));
    EXPECT_EQ(odd.data(FolderTreeModel::FilePathRole).toString(), model->filePath(odd));
    // A folder not read yet may be expanded; once read, only one with folders in it.
    EXPECT_TRUE(model->hasChildren(odd));
    EXPECT_EQ(TreeRows(*model, odd), QStringList{"sub"});
    EXPECT_EQ(EncodeFileNameQt(model->filePath(model->index(0, 0, odd))),
              Native("bad\xff\xfe" "dir/sub"));
    const QModelIndex a = Row("a");
    EXPECT_TRUE(TreeRows(*model, a).isEmpty());
    EXPECT_FALSE(model->hasChildren(a));
}

TEST_F(FolderTree, AFolderAskedForByPathIsFoundAndShown)
{
    struct Case {
        const char* what;
        QString path;
        bool found;
    };
    const Case cases[] = {
        {"a name that is not text", Text("bad\xff\xfe" "dir/sub"), true},
        {"a hidden folder, listed from then on", Text(".hidden"), true},
        {"a path with a trailing separator", Text("b2") + u'/', true},
        {"a file", Text("pic.png"), false},
        {"nothing", Text("none/deeper"), false},
        {"outside the root", QStringLiteral("/"), false},
        {"the same name as shown, which names no folder", Text("") + u'/' +
                                                              QString::fromUtf8(kOddShown), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QModelIndex index = model->folderIndex(c.path);
        EXPECT_EQ(index.isValid(), c.found);
        if (c.found) {
            EXPECT_EQ(model->filePath(index), QDir::cleanPath(c.path));
        }
    }
    EXPECT_EQ(TreeRows(*model), (QStringList{".hidden", "a", "b2", "B10", QString::fromUtf8(kOddShown),
                                         "link"}));
    // Read again, the hidden folder asked for keeps its row.
    model->refreshFolder({});
    EXPECT_TRUE(Row(".hidden").isValid());
}

TEST_F(FolderTree, FoldersThatComeAndGoAreFollowedWhileShown)
{
    TreeRows(*model); // the root is always shown
    const QPersistentModelIndex odd = Row(kOddShown);
    TreeRows(*model, odd);
    model->setFolderShown(odd, true);

    // Made, removed and renamed beside the others (the link to "a" then leads nowhere), and
    // made inside the folder whose name is not text (watched by its bytes); a new file changes
    // no row.
    ASSERT_EQ(::mkdir(Native("c").constData(), 0755), 0);
    ASSERT_EQ(::rmdir(Native("b2").constData()), 0);
    ASSERT_EQ(::rename(Native("a").constData(), Native("z").constData()), 0);
    ASSERT_EQ(::mkdir(Native("bad\xff\xfe" "dir/new").constData(), 0755), 0);
    const int fd = ::open(Native("another.png").constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const QStringList expected{"B10", QString::fromUtf8(kOddShown), "c", "z"};
    EXPECT_TRUE(WaitForRows([&] { return TreeRows(*model) == expected; }))
        << TreeRows(*model).join(u'|').toStdString();
    EXPECT_TRUE(WaitForRows([&] { return TreeRows(*model, odd) == QStringList({"new", "sub"}); }))
        << TreeRows(*model, odd).join(u'|').toStdString();

    // A closed folder is read again when it is next opened.
    model->setFolderShown(odd, false);
    ASSERT_EQ(::rmdir(Native("bad\xff\xfe" "dir/new").constData()), 0);
    ASSERT_EQ(::mkdir(Native("bad\xff\xfe" "dir/later").constData(), 0755), 0);
    model->setFolderShown(odd, true);
    EXPECT_EQ(TreeRows(*model, odd), QStringList({"later", "sub"}));

    // A folder that goes takes its rows and their watches with it.
    ASSERT_EQ(::rename(Native("bad\xff\xfe" "dir").constData(), Native("renamed").constData()), 0);
    EXPECT_TRUE(WaitForRows([&] { return !odd.isValid(); }));
    EXPECT_TRUE(WaitForRows([&] { return Row("renamed").isValid(); }));
}
