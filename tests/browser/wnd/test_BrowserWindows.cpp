// The browser's windows on real folders: the browse view over the thumbnail service (selection
// commands, delete to the trash, paste, icon modes), the folders pane's history, and opening
// an image by its web address from a local HTTP server.
#include "tests/view/wnd/WidgetApp.h"

#include "browser/BrowseFileOps.h"
#include "browser/ThumbnailService.h"
#include "browser/wnd/BrowseView.h"
#include "browser/wnd/FoldersPane.h"
#include "browser/wnd/OpenDlg.h"
#include "browser/wnd/UrlFileDownload.h"
#include "platform/i18n/I18n.h"
#include "platform/win/FileNameText.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "ui/widgets/DialogMessages.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

const auto* const kBrowserWindowsApp = ::testing::AddGlobalTestEnvironment(new WidgetApp);

void WritePng(const QString& path, int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, "PNG"));
}

bool WaitFor(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(10);
    }
    return true;
}

class BrowseViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = QFileInfo(tmp.path()).canonicalFilePath();
        folder = root + "/pics";
        QDir().mkpath(folder);
        qputenv("XDG_DATA_HOME", (root + "/data").toLocal8Bit());
        WritePng(folder + "/a.png", 40, 30, qRgb(255, 0, 0));
        WritePng(folder + "/b.png", 40, 30, qRgb(0, 255, 0));
        WritePng(folder + "/c.png", 20, 60, qRgb(0, 0, 255));
        ThumbnailServiceConfig config;
        config.cacheFolder = (root + "/cache").toStdU16String();
        config.extensionEnabled = [](const std::u16string& e) { return e == u"png"; };
        config.idlePriority = false;
        ASSERT_TRUE(service.InitThumbnailService(config));
        BrowseHost host;
        host.service = &service;
        host.selectedFolder = [this] { return folder + "/"; };
        host.openPath = [this](const QString& p) { opened << p; };
        host.multiImage = [this](uint32_t id, const QStringList& sources) {
            multi.emplace_back(id, sources);
        };
        view = std::make_unique<CBrowseView>(host);
        view->confirmDelete = [](const QString&) { return true; };
        view->resize(400, 300);
        view->show();
        ASSERT_TRUE(
            WaitFor([this] { return service.PassComplete() && service.Items().size() == 3; }));
    }
    void TearDown() override
    {
        view.reset();
        service.StopThumbnailService();
    }
    QTemporaryDir tmp;
    QString root, folder;
    ThumbnailService service;
    std::unique_ptr<CBrowseView> view;
    QStringList opened;
    std::vector<std::pair<uint32_t, QStringList>> multi;
};

} // namespace

TEST_F(BrowseViewTest, SelectionCommandsAndStatusTexts)
{
    EXPECT_EQ(view->SelectionCountText(), "0, 3");
    EXPECT_FALSE(view->OnUpdateCommand(BrowseCmd::SelectNone).value());
    EXPECT_TRUE(view->OnCommand(BrowseCmd::SelectAll));
    EXPECT_EQ(view->SelectionCountText(), "3, 3");
    // Two of the three are 40 x 30: the size pane shows a size only when all agree.
    EXPECT_EQ(view->SelectionSizeText(), "");
    view->OnCommand(BrowseCmd::SelectNone);
    // A click on the first cell selects it; Open hands its path to the document road.
    const BrowseGeometry g = view->Geometry();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(g.margin + 4, g.margin + 4));
    EXPECT_EQ(view->SelectionCountText(), "1/3");
    EXPECT_EQ(view->SelectedPathText(), "a.png");
    EXPECT_EQ(view->SelectionSizeText(), "40 " + i18n_string("ids_mul") + " 30");
    view->OnCommand(BrowseCmd::Open);
    EXPECT_EQ(opened, QStringList{folder + "/a.png"});
    // Small icons keep the selection and lay the items out in the small cells.
    view->OnCommand(BrowseCmd::SmallIcons);
    EXPECT_TRUE(view->OnCheckCommand(BrowseCmd::SmallIcons).value());
    EXPECT_EQ(view->SelectionCountText(), "1/3");
    EXPECT_GT(service.Items()[1]->smallCell.right, 0);
    // A click on empty space clears the selection on release.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(390, 290));
    EXPECT_EQ(view->SelectionCountText(), "0, 3");
}

// Stitching takes the selection in list order; the composite builds its channels in the order
// the images were picked.
TEST_F(BrowseViewTest, MultiImageCommandsHandOverTheirFiles)
{
    const BrowseList& list = service.Items();
    auto centre = [&list](int i) {
        const CellRect& c = list[size_t(i)]->largeCell;
        return QPoint((c.left + c.right) / 2, (c.top + c.bottom) / 2);
    };
    ASSERT_TRUE(WaitFor([&list] {
        return std::all_of(list.begin(), list.end(), [](const auto& i) { return i->IsDone(); });
    }));
    // Nothing selected: all three files, in list order.
    EXPECT_TRUE(view->OnCommand(BrowseCmd::Stitch));
    // b then a, both 40 x 30.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre(1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(0));
    ASSERT_EQ(view->SelectionCountText(), "2, 3");
    EXPECT_TRUE(view->OnCommand(BrowseCmd::Hdr));
    EXPECT_TRUE(view->OnUpdateCommand(BrowseCmd::Composite).value());
    EXPECT_TRUE(view->OnCommand(BrowseCmd::Composite));
    const QString a = folder + "/a.png", b = folder + "/b.png", c = folder + "/c.png";
    const std::vector<std::pair<uint32_t, QStringList>> expected = {
        {BrowseCmd::Stitch, {a, b, c}},
        {BrowseCmd::Hdr, {a, b}},
        {BrowseCmd::Composite, {b, a}},
    };
    EXPECT_EQ(multi, expected);
    // Images of two sizes make no composite.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(2));
    EXPECT_FALSE(view->OnUpdateCommand(BrowseCmd::Composite).value());
}

// One selected item among several: stitching, HDR and EDF are offered and take every item of
// the folder.
TEST_F(BrowseViewTest, OneSelectedItemCombinesTheWholeFolder)
{
    const BrowseList& list = service.Items();
    ASSERT_TRUE(WaitFor([&list] {
        return std::all_of(list.begin(), list.end(), [](const auto& i) { return i->IsDone(); });
    }));
    const CellRect& cell = list[1]->largeCell;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
    ASSERT_EQ(view->SelectedPathText(), "b.png");
    const QString a = folder + "/a.png", b = folder + "/b.png", c = folder + "/c.png";
    for (uint32_t id : {BrowseCmd::Stitch, BrowseCmd::Hdr, BrowseCmd::Edf}) {
        EXPECT_TRUE(view->OnUpdateCommand(id).value()) << id;
        multi.clear();
        EXPECT_TRUE(view->OnCommand(id));
        const std::vector<std::pair<uint32_t, QStringList>> expected = {{id, {a, b, c}}};
        EXPECT_EQ(multi, expected) << id;
    }
}

TEST_F(BrowseViewTest, DeleteGoesToTheTrashAndLeavesTheList)
{
    view->OnCommand(BrowseCmd::SelectAll);
    BrowseList& list = service.Items();
    DeselectBrowseItem(*list[0]);
    DeselectBrowseItem(*list[2]);
    ASSERT_TRUE(view->DeleteSelected(false));
    EXPECT_FALSE(QFileInfo::exists(folder + "/b.png"));
    EXPECT_TRUE(QFileInfo::exists(root + "/data/Trash/files/b.png"));
    EXPECT_TRUE(QFileInfo::exists(root + "/data/Trash/info/b.png.trashinfo"));
    ASSERT_TRUE(WaitFor([this] { return service.Items().size() == 2; }));
    EXPECT_EQ(view->SelectionCountText(), "0, 2");
    // A refused confirmation deletes nothing.
    view->OnCommand(BrowseCmd::SelectAll);
    view->confirmDelete = [](const QString&) { return false; };
    EXPECT_FALSE(view->DeleteSelected(false));
    EXPECT_TRUE(QFileInfo::exists(folder + "/a.png"));
}

// A click on the first picture and Shift+click on the tenth select all ten: drawn, counted and
// deleted alike; a Ctrl+Shift+click adds the next range, Ctrl+click takes one out.
TEST_F(BrowseViewTest, ShiftClickSelectsARangeThatDeleteTakesWhole)
{
    for (int k = 0; k < 12; ++k)
        WritePng(folder + QStringLiteral("/n%1.png").arg(k, 2, 10, QLatin1Char('0')), 8, 8,
                 qRgb(k, k, k));
    view->OnCommand(BrowseCmd::Refresh);
    ASSERT_TRUE(WaitFor([this] { return service.PassComplete() && service.Items().size() == 15; }));
    view->resize(800, 2000); // every cell on screen
    ASSERT_TRUE(WaitFor([this] { return view->Layout().rows <= 3; }));
    const BrowseList& list = service.Items();
    auto centre = [&list](int i) {
        const CellRect& c = list[size_t(i)]->largeCell;
        return QPoint((c.left + c.right) / 2, (c.top + c.bottom) / 2);
    };
    auto selected = [&list] {
        std::vector<int> out;
        for (size_t k = 0; k < list.size(); ++k)
            if (list[k]->flags.load() & BrowseItemSelected)
                out.push_back(int(k));
        return out;
    };
    // Sorted by name: a, b, c, n00 .. n11.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre(3));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(12));
    EXPECT_EQ(selected(), (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(view->SelectionCountText(), "10, 15");
    // Another Shift+click moves the end of the range, from the same anchor.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(5));
    EXPECT_EQ(selected(), (std::vector<int>{3, 4, 5}));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(12));
    // Ctrl+click takes one out and becomes the anchor; Ctrl+Shift adds from there.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(4));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton,
                      Qt::ControlModifier | Qt::ShiftModifier, centre(1));
    EXPECT_EQ(selected(), (std::vector<int>{0, 1, 3, 5, 6, 7, 8, 9, 10, 11, 12}));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(4));
    ASSERT_EQ(view->SelectionCountText(), "10, 15");

    QString asked;
    view->confirmDelete = [&asked](const QString& question) {
        asked = question;
        return true;
    };
    ASSERT_TRUE(view->DeleteSelected(false));
    EXPECT_EQ(asked, "Move these 10 items to the trash?");
    for (int k = 0; k < 10; ++k)
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/n%1.png").arg(k, 2, 10, QLatin1Char('0'))))
            << k;
    ASSERT_TRUE(WaitFor([this] { return service.Items().size() == 5; }));
    EXPECT_EQ(view->SelectionCountText(), "0, 5");
}

// Rename offers the name as the user reads it (U+FFFD for bytes that are not text); a name
// edited at its end keeps those bytes, it does not become the bytes of U+FFFD.
TEST_F(BrowseViewTest, RenameKeepsTheBytesTheUserDidNotChange)
{
    const QByteArray odd = QFile::encodeName(folder) + "/bad\xff\xfename.png";
    {
        QFile source(folder + "/a.png");
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const QByteArray png = source.readAll();
        const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, png.constData(), size_t(png.size())), png.size());
        ::close(fd);
    }
    view->OnCommand(BrowseCmd::Refresh);
    ASSERT_TRUE(WaitFor([this] { return service.PassComplete() && service.Items().size() == 4; }));
    uint32_t counter = 0;
    for (const auto& item : service.Items())
        if (HasRawFileNameBytes(QString::fromStdU16String(item->path)))
            SelectBrowseItem(*item, counter);
    ASSERT_EQ(view->SelectedPathText(), QString::fromUtf8("bad\xef\xbf\xbd\xef\xbf\xbdname.png"));

    // The user types "X" before ".png" and presses Return.
    QString offered;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* edit = dialog ? dialog->findChild<QLineEdit*>() : nullptr;
        if (!edit || !dialog->isVisible())
            return;
        timer.stop();
        offered = edit->text();
        edit->setFocus();
        edit->end(false);
        for (int k = 0; k < 4; ++k)
            edit->cursorBackward(false);
        QTest::keyClicks(edit, "X");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    timer.start();
    view->OnCommand(BrowseCmd::Rename);
    EXPECT_EQ(offered, QString::fromUtf8("bad\xef\xbf\xbd\xef\xbf\xbdname.png"));
    struct stat st {};
    EXPECT_EQ(::lstat((QFile::encodeName(folder) + "/bad\xff\xfenameX.png").constData(), &st), 0);
    EXPECT_NE(::lstat(odd.constData(), &st), 0);
    EXPECT_NE(::lstat((QFile::encodeName(folder) + "/bad\xef\xbf\xbd\xef\xbf\xbdnameX.png")
                          .constData(),
                      &st),
              0);
}

// Files that could not be deleted: how many, each reason once with how many it stopped, and
// the first few of them.
TEST_F(BrowseViewTest, FilesNotDeletedAreCountedWithTheirReasons)
{
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
    for (int k = 0; k < 10; ++k)
        WritePng(folder + QStringLiteral("/n%1.png").arg(k, 2, 10, QLatin1Char('0')), 8, 8,
                 qRgb(k, k, k));
    view->OnCommand(BrowseCmd::Refresh);
    ASSERT_TRUE(WaitFor([this] { return service.PassComplete() && service.Items().size() == 13; }));
    // The trash cannot be made (a file where its folder should be), and one file went away.
    QFile blocker(root + "/blocked");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_DATA_HOME", (root + "/blocked/data").toLocal8Bit());
    view->OnCommand(BrowseCmd::SelectAll);
    ASSERT_TRUE(QFile::remove(folder + "/c.png"));

    QStringList told;
    {
        ScopedDialogMessageHook hook([&told](MsgIcon, const QString& text) {
            told << text;
            return true;
        });
        EXPECT_FALSE(view->DeleteSelected(false));
    }
    qputenv("XDG_DATA_HOME", (root + "/data").toLocal8Bit());
    ASSERT_EQ(told.size(), 1);
    const QString text = told.front();
    const QStringList lines = text.split(u'\n');
    ASSERT_GE(lines.size(), 4) << text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("13 of 13 files could not be deleted:"));
    EXPECT_EQ(lines[1], QStringLiteral("The trash folder %1 cannot be made: %2 (12)")
                            .arg(root + "/blocked/data/Trash",
                                 QString::fromLocal8Bit(std::strerror(ENOTDIR))));
    EXPECT_EQ(lines[2], QString::fromLocal8Bit(std::strerror(ENOENT)) + QStringLiteral(" (1)"));
    EXPECT_EQ(lines[3], QString());
    // The first eight files and how many more.
    ASSERT_EQ(lines.size(), 4 + 8 + 1) << text.toStdString();
    EXPECT_EQ(lines[4], folder + "/a.png");
    EXPECT_EQ(lines.back(), QStringLiteral("and 5 more"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/a.png"));
}

TEST_F(BrowseViewTest, PasteCopiesMovesAndLinks)
{
    const QString other = root + "/other";
    QDir().mkpath(other);
    WritePng(other + "/d.png", 10, 10, qRgb(1, 2, 3));
    WritePng(other + "/e.png", 10, 10, qRgb(1, 2, 3));
    WritePng(other + "/a.png", 10, 10, qRgb(9, 9, 9));
    view->clashQuestion = [](const QString&) { return -1; }; // skip
    auto copy = MakeBrowseFileData({other + "/d.png", other + "/a.png"}, 5);
    EXPECT_TRUE(view->PasteFiles(copy.get(), 1));
    EXPECT_TRUE(QFileInfo::exists(other + "/d.png"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/d.png"));
    EXPECT_EQ(QImage(folder + "/a.png").pixel(0, 0), qRgb(255, 0, 0)); // skipped, not replaced
    auto cut = MakeBrowseFileData({other + "/e.png"}, 2);
    EXPECT_TRUE(view->PasteFiles(cut.get(), 2));
    EXPECT_FALSE(QFileInfo::exists(other + "/e.png"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/e.png"));
    EXPECT_TRUE(view->PasteFiles(copy.get(), 4));
    EXPECT_EQ(QFileInfo(folder + "/d.png.lnk").symLinkTarget(), other + "/d.png");
    // New files show at the next check.
    service.CheckBrowseFiles(true);
    ASSERT_TRUE(WaitFor([this] { return service.Items().size() >= 5; }));
}

TEST(FoldersPane, BackAndForwardHistory)
{
    QTemporaryDir tmp;
    const QString root = QFileInfo(tmp.path()).canonicalFilePath();
    for (const char* name : {"A", "B", "C", "D"})
        QDir(root).mkdir(name);
    int changes = 0;
    FoldersPaneHost host;
    host.folderChanged = [&] { ++changes; };
    CFoldersPane pane(host);
    for (const char* name : {"A", "B", "C"})
        ASSERT_TRUE(pane.SelectFolder(root + "/" + name));
    EXPECT_EQ(pane.GetSelectedFolder(), root + "/C/");
    EXPECT_EQ(changes, 3);
    pane.RunCommand(FoldersCmd::Back);
    EXPECT_EQ(pane.GetSelectedFolder(), root + "/B/");
    pane.RunCommand(FoldersCmd::Back);
    EXPECT_EQ(pane.GetSelectedFolder(), root + "/A/");
    EXPECT_FALSE(pane.CommandEnabled(FoldersCmd::Back));
    pane.RunCommand(FoldersCmd::Forward);
    EXPECT_EQ(pane.GetSelectedFolder(), root + "/B/");
    ASSERT_TRUE(pane.SelectFolder(root + "/D"));
    // A new selection keeps the forward history.
    EXPECT_EQ(pane.forwardHistory(), QStringList{root + "/C"});
    EXPECT_FALSE(pane.SelectFolder(root + "/missing"));
}

TEST(FoldersPane, TheRememberedFolderIsShownAtTheNextStart)
{
    QTemporaryDir tmp;
    const QString root = QFileInfo(tmp.path()).canonicalFilePath();
    // Sixty folders before the remembered one at each of two levels: it lies far below the
    // top of a small tree once the folders around it have loaded.
    for (const char* level : {"", "/zz"})
        for (int i = 0; i < 60; ++i)
            ASSERT_TRUE(
                QDir().mkpath(root + level + QStringLiteral("/a%1").arg(i, 2, 10, QChar(u'0'))));
    const QString remembered = root + "/zz/zz";
    ASSERT_TRUE(QDir().mkpath(remembered));
    RegistryStore store(root + "/registry");
    RegistryProfile profile(store, QStringLiteral("Software\\T\\T\\T"));
    profile.writeBinary(
        QStringLiteral("titleext"), QStringLiteral("bdir"),
        QByteArray(reinterpret_cast<const char*>(remembered.utf16()), remembered.size() * 2));
    FoldersPaneHost host;
    host.profile = &profile;
    CFoldersPane pane(host);
    pane.resize(260, 220);
    pane.show();
    QTreeView* tree = pane.tree();
    EXPECT_EQ(pane.GetSelectedFolder(), remembered + "/");
    // Every folder on the way is open, and the remembered one is in view once they have loaded.
    auto model = tree->model();
    ASSERT_TRUE(WaitFor([&] {
        const QModelIndex parent = tree->currentIndex().parent();
        return parent.isValid() && model->rowCount(parent) >= 61 &&
               model->rowCount(parent.parent()) >= 61;
    }));
    for (QModelIndex up = tree->currentIndex().parent(); up.isValid(); up = up.parent())
        EXPECT_TRUE(tree->isExpanded(up)) << up.data().toString().toStdString();
    // The model sorts what it loaded a moment later; the tree follows.
    const auto inView = [&] {
        return tree->viewport()->rect().contains(tree->visualRect(tree->currentIndex()).center());
    };
    EXPECT_TRUE(WaitFor(inView, 3000)) << tree->visualRect(tree->currentIndex()).y()
                                       << " in a viewport of " << tree->viewport()->height();
}

// A folder whose name is not text (its bytes kept as FileNameText.h keeps them): shown in the
// tree with U+FFFD, chosen there by the user, its pictures browsed, and chosen again at the next
// start from the remembered folder.
TEST(FoldersPane, AFolderWhoseNameIsNotTextIsShownChosenAndBrowsed)
{
    QTemporaryDir tmp;
    const QByteArray root = EncodeFileNameQt(CanonicalFilePath(tmp.path()));
    const QByteArray oddBytes = root + "/bad\xff\xfe" "dir";
    ASSERT_EQ(::mkdir(oddBytes.constData(), 0755), 0);
    ASSERT_TRUE(QDir().mkdir(DecodeFileNameQt(root + "/good")));
    const QString odd = DecodeFileNameQt(oddBytes);
    // The pictures, written where QImage::save cannot reach by name.
    for (const char* name : {"/one.png", "/two\xe9.png"}) {
        QImage image(30, 20, QImage::Format_RGB888);
        image.fill(qRgb(10, 200, 30));
        QByteArray png;
        QBuffer buffer(&png);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
        std::FILE* f = std::fopen((oddBytes + name).constData(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(png.constData(), 1, size_t(png.size()), f);
        std::fclose(f);
    }
    RegistryStore store(DecodeFileNameQt(root + "/registry"));
    RegistryProfile profile(store, QStringLiteral("Software\\T\\T\\T"));

    int changes = 0;
    FoldersPaneHost host;
    host.profile = &profile;
    host.folderChanged = [&] { ++changes; };
    auto pane = std::make_unique<CFoldersPane>(host);
    pane->resize(300, 400);
    pane->show();
    ASSERT_TRUE(pane->SelectFolder(DecodeFileNameQt(root + "/good")));
    QTreeView* tree = pane->tree();
    // The row as the user sees it, and a click on it.
    const QModelIndex parent = tree->currentIndex().parent();
    QModelIndex row;
    for (int r = 0; r < tree->model()->rowCount(parent); ++r)
        if (tree->model()->index(r, 0, parent).data().toString() ==
            QString::fromUtf8("bad\xef\xbf\xbd\xef\xbf\xbd" "dir"))
            row = tree->model()->index(r, 0, parent);
    ASSERT_TRUE(row.isValid());
    tree->scrollTo(row);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(row).center());
    EXPECT_EQ(pane->GetSelectedFolder(), odd + "/");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(pane->backHistory().value(pane->backHistory().size() - 1), odd);

    // The browser shows its pictures.
    ThumbnailService service;
    ThumbnailServiceConfig config;
    config.cacheFolder = DecodeFileNameQt(root + "/cache").toStdU16String();
    config.extensionEnabled = [](const std::u16string& e) { return e == u"png"; };
    config.idlePriority = false;
    ASSERT_TRUE(service.InitThumbnailService(config));
    {
        BrowseHost browseHost;
        browseHost.service = &service;
        browseHost.selectedFolder = [&] { return pane->GetSelectedFolder(); };
        CBrowseView view(browseHost);
        view.resize(400, 300);
        view.show();
        ASSERT_TRUE(WaitFor([&] {
            std::lock_guard<std::recursive_mutex> g(service.BrowseLock());
            return service.PassComplete() && service.Items().size() == 2 &&
                   service.Items()[0]->IsDone() && service.Items()[1]->IsDone();
        }));
        std::lock_guard<std::recursive_mutex> g(service.BrowseLock());
        for (const auto& item : service.Items()) {
            EXPECT_TRUE(EncodeFileNameQt(QString::fromStdU16String(item->path))
                            .startsWith(oddBytes + "/"));
            EXPECT_EQ(item->imageWidth, 30u);
        }
    }
    service.StopThumbnailService();

    // The next start chooses it again.
    pane.reset();
    CFoldersPane again(host);
    EXPECT_EQ(again.GetSelectedFolder(), odd + "/");
    EXPECT_EQ(again.tree()->currentIndex().data().toString(),
              QString::fromUtf8("bad\xef\xbf\xbd\xef\xbf\xbd" "dir"));
    EXPECT_TRUE(RemovePathTree(odd)); // QTemporaryDir cannot see it
}

TEST(WebFile, AddressesAndNames)
{
    EXPECT_TRUE(IsWebFileAddress("http://127.0.0.1:8000/a.png"));
    EXPECT_TRUE(IsWebFileAddress("  https://host/dir/b.tif "));
    for (const char* bad : {"ftp://host/a.png", "file:///etc/passwd", "http://host/", "a.png",
                            "http:///a.png", "javascript:alert(1)"})
        EXPECT_FALSE(IsWebFileAddress(bad)) << bad;
    EXPECT_EQ(WebFileName("http://h/x/..%2F..%2Fevil.png"), "evil.png");
    EXPECT_EQ(WebFileName("http://h/x/..%2f.hidden.png"), "hidden.png");
    EXPECT_EQ(WebFileName("http://h/x/img%20one.png?size=2"), "img one.png");
}

TEST(WebFile, DownloadFromALocalServer)
{
    QTemporaryDir tmp;
    const QString root = QFileInfo(tmp.path()).canonicalFilePath();
    QDir().mkpath(root + "/served");
    QDir().mkpath(root + "/out");
    QByteArray bytes(300000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    {
        QFile f(root + "/served/pic.png");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A loopback server on a free port, ended with the test.
    QProcess server;
    server.setWorkingDirectory(root + "/served");
    server.start("python3", {"-m", "http.server", "0", "--bind", "127.0.0.1"});
    ASSERT_TRUE(server.waitForStarted(5000));
    int port = 0;
    ASSERT_TRUE(WaitFor([&] {
        const QByteArray out = server.readAllStandardOutput() + server.readAllStandardError();
        const int at = out.indexOf("port ");
        if (at >= 0)
            port = out.mid(at + 5).split(' ').value(0).toInt();
        return port > 0;
    }));
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    QString error;
    const QString saved = DownloadWebFile(base + "pic.png", root + "/out", nullptr, &error);
    ASSERT_EQ(saved, root + "/out/pic.png") << error.toStdString();
    QFile got(saved);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), bytes);
    // A second download of the same name gets a name of its own.
    EXPECT_EQ(DownloadWebFile(base + "pic.png", root + "/out", nullptr, &error),
              root + "/out/pic (2).png");
    // Over the size limit: nothing is left behind, not even a partial file.
    EXPECT_TRUE(DownloadWebFile(base + "pic.png", root + "/out", nullptr, &error, 1000).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QDir(root + "/out").entryList(QDir::Files).size(), 2);
    // A missing file is an error, not an empty image.
    EXPECT_TRUE(DownloadWebFile(base + "none.png", root + "/out", nullptr, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    server.kill();
    server.waitForFinished(3000);
}

TEST(OpenDialog, PreviewPlacement)
{
    // A 4000 x 1000 image fills the width of a 202 x 202 area and is centred vertically.
    EXPECT_EQ(PreviewTargetRect(4000, 1000, 202, 202), QRect(1, 76, 200, 50));
    // A 10 x 10 image is enlarged to the full height (square area: the height decides).
    EXPECT_EQ(PreviewTargetRect(10, 10, 202, 102), QRect(50, 1, 102, 100));
    EXPECT_EQ(PreviewTargetRect(0, 10, 202, 102), QRect());
}

TEST(OpenDialog, PreviewFollowsTheSwitch)
{
    QTemporaryDir tmp;
    const QString png = tmp.path() + "/p.png";
    WritePng(png, 64, 48, qRgb(10, 20, 30));
    std::vector<bool> stored;
    COpenDlg dialog(false, false, [&](bool on) { stored.push_back(on); });
    // Switched off: nothing is read when the selection changes.
    dialog.OnSelectionChanged(png);
    EXPECT_TRUE(dialog.preview()->image().isNull());
    EXPECT_EQ(dialog.widthText(), "");
    // Switching on previews the current file at once, and the choice is stored.
    dialog.previewBox()->setChecked(true);
    EXPECT_EQ(stored, std::vector<bool>{true});
    EXPECT_EQ(dialog.widthText(), "64");
    EXPECT_EQ(dialog.heightText(), "48");
    EXPECT_EQ(dialog.pathText(), png);
    EXPECT_EQ(dialog.preview()->image().pixel(0, 0), qRgb(10, 20, 30));
    // A file that does not load leaves the preview empty and the texts blank.
    QFile bad(tmp.path() + "/bad.png");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not an image");
    bad.close();
    dialog.OnSelectionChanged(bad.fileName());
    EXPECT_TRUE(dialog.preview()->image().isNull());
    EXPECT_EQ(dialog.pathText(), "");
    // A file whose name is not text is previewed by its bytes; its path shows U+FFFD for them.
    const QByteArray odd = EncodeFileNameQt(tmp.path()) + "/p\xff.png";
    ASSERT_TRUE(QFile::copy(png, tmp.path() + "/plain.png"));
    ASSERT_EQ(::rename(EncodeFileNameQt(tmp.path() + "/plain.png").constData(), odd.constData()), 0);
    dialog.OnSelectionChanged(DecodeFileNameQt(odd));
    EXPECT_EQ(dialog.widthText(), "64");
    EXPECT_EQ(dialog.pathText(), tmp.path() + QStringLiteral("/p\uFFFD.png"));
    RemovePathTree(tmp.path());
}
