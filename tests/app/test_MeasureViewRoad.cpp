// Measuring in an image window as a user does it: tools chosen by command, clicks in the view,
// a drag with the select tool, then the shapes stored in a ".tft" and a ".msm" and read back.
#include "app/MeasureHostLink.h"
#include "app/MeasureViewLink.h"
#include "app/RecordReportPage.h"
#include "app/ViewDependentPanes.h"
#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasureHost.h"
#include "measure/panes/LuaWaitDlg.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/propgrid/PropertyList.h"
#include "measure/propgrid/PropertyPane.h"
#include "measure/shapes/Line2.h"
#include "measure/shapes/LuaEvaluations.h"
#include "measure/shapes/PixelStats.h"
#include "measure/shapes/Point.h"
#include "measure/shapes/Poly.h"
#include "measure/shapes/Rect.h"
#include "measure/shapes/ShapeRecordIo.h"
#include "measure/table/LuaColumns.h"
#include "measure/shapes/Text.h"
#include "measure/tools/Tool.h"
#include "platform/imgora/Imgora.h"
#include "platform/win/WindowMessages.h"
#include "tests/measure/panes/LuaColumnFixture.h"
#include "view/UndoHistory.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/SaveDlg.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include "measure/layers/MeasureBlob.h"
#include "platform/i18n/I18n.h"

#include "QtAppEnvironment.h"
#include "tests/FileSizeLimit.h"
#include "fixtures/AppEvents.h"
#include "tests/app/fixtures/MeasureViewFixture.h"
#include "tests/RealTimeSlack.h"

#include <bzlib.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

#include <QCryptographicHash>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const auto* const kMeasureViewRoadApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

class MeasureViewRoad : public MeasureViewFixture {};

std::vector<QString> Describe(const MeasureController& c)
{
    std::vector<QString> out;
    for (const auto& layer : c.layers())
        for (const auto& s : layer->shapes()) {
            const RECT& b = s->bounds();
            out.push_back(QStringLiteral("%1:%2,%3,%4,%5")
                              .arg(int(s->GetKind()))
                              .arg(b.left)
                              .arg(b.top)
                              .arg(b.right)
                              .arg(b.bottom));
        }
    return out;
}

TEST_F(MeasureViewRoad, DrawMoveSaveAndReopen)
{
    CScopeView* view = Open(file("cells.png"));
    MeasureController* c = MeasureControllerOfView(view);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(view->zoom(), (ZoomRatio{2, 1}));
    QWidget* port = view->viewport();

    // Point tool ("&Point"): one click, one point, on a new layer.
    EXPECT_EQ(view->OnUpdateCommand(30852), std::optional<bool>(true));
    ASSERT_TRUE(view->OnCommand(30852));
    EXPECT_EQ(view->mouseMode(), MouseTools);
    EXPECT_EQ(view->OnCheckCommand(30852), std::optional<bool>(true));
    QTest::mouseClick(port, Qt::LeftButton, {}, At(view, 20, 30));
    ASSERT_EQ(c->CountShapes(), 1);
    EXPECT_EQ(c->layers().size(), 1u);
    const auto* point = dynamic_cast<const Point*>(c->layers()[0]->shapes()[0].get());
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->position().x, 20);
    EXPECT_EQ(point->position().y, 30);
    EXPECT_TRUE(point->isFinished());
    EXPECT_TRUE(view->hasFlag(ViewFlag::MeasurementsModified));

    // Line tool ("&Line" / "&Arbitrary"): two presses with a move between.
    ASSERT_TRUE(view->OnCommand(31017));
    QTest::mouseClick(port, Qt::LeftButton, {}, At(view, 50, 40));
    QTest::mouseMove(port, At(view, 90, 70));
    QTest::mouseClick(port, Qt::LeftButton, {}, At(view, 90, 70));
    ASSERT_EQ(c->CountShapes(), 2);
    const Shape* line = c->layers()[0]->shapes()[1].get();
    EXPECT_EQ(line->GetKind(), MeasureKind::Line);
    double length = 0;
    ASSERT_TRUE(line->GetLength(length));
    EXPECT_DOUBLE_EQ(length, 50.0) << "a 40 x 30 line, uncalibrated";
    EXPECT_TRUE(line->isFinished());

    // A press outside the image beeps and makes nothing.
    QTest::mouseClick(port, Qt::LeftButton, {}, At(view, 170, 10));
    QTest::mouseClick(port, Qt::LeftButton, {}, At(view, 171, 11));
    EXPECT_EQ(c->CountShapes(), 2);

    // Object Select: drag the point by (10, 5) image pixels.
    ASSERT_TRUE(view->OnCommand(30864));
    QTest::mousePress(port, Qt::LeftButton, {}, At(view, 20, 30));
    QTest::mouseMove(port, At(view, 30, 35));
    QTest::mouseRelease(port, Qt::LeftButton, {}, At(view, 30, 35));
    EXPECT_EQ(point->position().x, 30);
    EXPECT_EQ(point->position().y, 35);
    EXPECT_EQ(c->viewState().selection, std::vector<Shape*>{const_cast<Point*>(point)});

    // The arrow keys move the selection by one pixel per step.
    QTest::keyClick(view, Qt::Key_Left);
    EXPECT_EQ(point->position().x, 29);

    const std::vector<QString> drawn = Describe(*c);

    // Saved as ".tft" with the blob behind the pixels, and reopened.
    const std::vector<uint8_t> blob = view->MeasurementBlob().value();
    ASSERT_FALSE(blob.empty());
    ImageSaveInfo info{};
    info.saveOption1 = 0;
    info.measureBlob = const_cast<uint8_t*>(blob.data());
    info.measureBlobSize = uint32_t(blob.size());
    ASSERT_NE(Imgora_Save(file("cells.tft").toStdU16String().c_str(), view->image(), &info), 0);
    CScopeView* reopened = Open(file("cells.tft"));
    EXPECT_EQ(Describe(*MeasureControllerOfView(reopened)), drawn);

    // Exported as ".msm" and imported into a third window with a calibration of its own.
    ASSERT_TRUE(ExportMsmFile(*c, file("cells.msm")));
    CScopeView* third = Open(file("cells.png"));
    MeasureController* t = MeasureControllerOfView(third);
    t->SetResolution(4000);
    ASSERT_FALSE(third->hasFlag(ViewFlag::MeasurementsModified));
    ASSERT_TRUE(ImportMsmFile(*third, *t, file("cells.msm")));
    EXPECT_EQ(Describe(*t), drawn);
    EXPECT_TRUE(third->hasFlag(ViewFlag::MeasurementsModified)) << "closing asks to save them";
    EXPECT_TRUE(third->frame()->windowTitle().endsWith(u'*'));
    EXPECT_EQ(t->resolution(), 4000) << "the image keeps its calibration";
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
    for (CScopeView* v : {view, reopened, third})
        v->SetModified(false, false);
}

TEST_F(MeasureViewRoad, ADraggedLineIsKeptByEverythingThatTakesTheUserAway)
{
    // A line drawn by dragging is still being drawn after the release (its second point
    // follows the mouse until the next press), yet the label, the list and the property pane
    // already show its length: whatever takes the user away finishes it where it is.
    CScopeView* other = Open(file("cells.png"));
    ImageSaveInfo info{};
    ASSERT_NE(Imgora_Save(file("cells.tft").toStdU16String().c_str(), other->image(), &info), 0);
    CScopeView* view = Open(file("cells.tft"));
    MeasureController* c = MeasureControllerOfView(view);
    QWidget* port = view->viewport();
    auto* viewSub = qobject_cast<QMdiSubWindow*>(view->frame()->parentWidget());
    auto* otherSub = qobject_cast<QMdiSubWindow*>(other->frame()->parentWidget());
    // Each drag makes a 40 x 30 line, 50 pixels long (uncalibrated).
    int drawn = 0;
    const auto drag = [&] {
        area.setActiveSubWindow(viewSub);
        ASSERT_TRUE(view->OnCommand(31017));
        QTest::mousePress(port, Qt::LeftButton, {}, At(view, 10, 10 + 2 * drawn));
        QTest::mouseMove(port, At(view, 50, 40 + 2 * drawn));
        QTest::mouseRelease(port, Qt::LeftButton, {}, At(view, 50, 40 + 2 * drawn));
        ++drawn;
        ASSERT_EQ(c->CountShapes(), drawn);
    };
    const auto lastKept = [&](const char* what) {
        ASSERT_EQ(c->CountShapes(), drawn) << what;
        const Shape* line = c->layers()[0]->shapes().back().get();
        EXPECT_TRUE(line->isFinished()) << what;
        double length = 0;
        EXPECT_TRUE(line->GetLength(length)) << what;
        EXPECT_DOUBLE_EQ(length, 50.0) << what;
        EXPECT_EQ(Tools().shapeCreationWindow, WindowHandle{}) << what;
    };

    // Another tool is chosen and a rectangle dragged elsewhere: the line keeps its end, and
    // the rectangle is a shape of its own (30 x 40 pixels), kept when Select is chosen.
    drag();
    ASSERT_TRUE(view->OnCommand(31624)); // Rectangle, 2 Points
    lastKept("another tool");
    Shape* line = c->layers()[0]->shapes().back().get();
    QTest::mousePress(port, Qt::LeftButton, {}, At(view, 100, 60));
    QTest::mouseMove(port, At(view, 130, 100));
    QTest::mouseRelease(port, Qt::LeftButton, {}, At(view, 130, 100));
    ASSERT_TRUE(view->OnCommand(30864)); // Object Select
    ASSERT_EQ(c->CountShapes(), ++drawn) << "the rectangle is made";
    Shape* rect = c->layers()[0]->shapes().back().get();
    EXPECT_EQ(rect->GetKind(), MeasureKind::Rect2);
    EXPECT_TRUE(rect->isFinished());
    double rectArea = 0;
    EXPECT_TRUE(rect->GetArea(rectArea));
    EXPECT_DOUBLE_EQ(rectArea, 1200.0);
    PixelStats stats;
    EXPECT_TRUE(rect->GetPixelStats(stats, true)) << "a finished rectangle has its intensity";
    EXPECT_EQ(stats.count, 30 * 40);
    double length = 0;
    EXPECT_TRUE(line->GetLength(length));
    EXPECT_DOUBLE_EQ(length, 50.0) << "the line's end stayed where it was drawn";
    EXPECT_EQ(Tools().shapeCreationWindow, WindowHandle{});
    // The next rectangle, dragged with the tool chosen again, leaves the first one alone.
    ASSERT_TRUE(view->OnCommand(31624));
    QTest::mousePress(port, Qt::LeftButton, {}, At(view, 20, 90));
    QTest::mouseMove(port, At(view, 40, 100));
    QTest::mouseRelease(port, Qt::LeftButton, {}, At(view, 40, 100));
    EXPECT_TRUE(rect->GetArea(rectArea));
    EXPECT_DOUBLE_EQ(rectArea, 1200.0) << "an earlier rectangle is not the one being drawn";
    ASSERT_EQ(c->CountShapes(), ++drawn);
    ASSERT_TRUE(view->OnCommand(30864));

    // The track arrow of the toolbar leaves the tools: the drawing ends there as well.
    drag();
    ASSERT_TRUE(view->OnCommand(30775));
    EXPECT_NE(view->mouseMode(), MouseTools);
    lastKept("track mode");

    // A menu opening (the toolbar's drop-down, the menu bar) ends the drawing too.
    drag();
    {
        QMenu menu;
        menu.addAction(QStringLiteral("Rectangle"));
        menu.popup(view->mapToGlobal(QPoint(5, 5)));
        DrainAppEvents(4);
        lastKept("menu");
        menu.close();
    }

    // A dialog opening over the frame cancels every window's mode, the other window's first.
    drag();
    for (CScopeView* v : {other, view})
        SendMessage(v->handle(), ViewMsg::CancelMode, 0, 0);
    DrainAppEvents(4);
    lastKept("dialog");

    // Another window becomes the active one (the main frame tells its view).
    drag();
    area.setActiveSubWindow(otherSub);
    other->OnActivateView(true);
    DrainAppEvents(4);
    lastKept("window switch");

    // A report takes the line into its table.
    drag();
    ReportData reported;
    TheViewServices().createReport = [&reported](ReportData data, const QString&, QWidget*) {
        reported = std::move(data);
    };
    // The text-size question of the exported image is answered with its defaults.
    QTimer::singleShot(0, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            d->accept();
    });
    ASSERT_TRUE(view->OnCommand(ViewCmd::CurrentReport));
    lastKept("report");
    ASSERT_EQ(reported.tables.size(), 1u);
    EXPECT_EQ(reported.tables[0].rows.size(), size_t(drawn));

    // A save writes it, and the file reads back with every line.
    drag();
    ASSERT_TRUE(view->Save());
    lastKept("save");
    CScopeView* reopened = Open(file("cells.tft"));
    EXPECT_EQ(Describe(*MeasureControllerOfView(reopened)), Describe(*c));
    for (CScopeView* v : {view, other, reopened})
        v->SetModified(false, false);
}

// What an interruption keeps of each kind of creation: the points placed, finished; a shape
// that still lacks a press goes.
TEST_F(MeasureViewRoad, AnInterruptedCreationKeepsWhatThePlacedPointsMake)
{
    struct Case {
        const char* what;
        uint32_t command;
        std::vector<QPoint> presses; // image points
        QPoint floating;             // where the mouse was moved last
        bool kept;
        int handles; // of the kept shape
    };
    const Case cases[] = {
        {"line, pressed only", 31017, {{10, 10}}, {10, 10}, false, 0},
        {"rectangle, dragged corner", 31624, {{10, 10}}, {50, 40}, true, 8},
        {"three-point angle, third point floating", 30851, {{10, 10}, {50, 10}}, {50, 40}, true, 3},
        {"three-point angle, second point floating", 30851, {{10, 10}}, {50, 10}, false, 0},
        {"polygon: the floating vertex goes",
         31191,
         {{10, 10}, {50, 10}, {50, 40}},
         {20, 40},
         true,
         3},
        {"polygon of two points", 31191, {{10, 10}, {50, 10}}, {50, 40}, false, 0},
        {"three-point rectangle, third point floating",
         31623,
         {{10, 10}, {50, 10}},
         {50, 40},
         true,
         3},
    };
    CScopeView* view = Open(file("cells.png"));
    MeasureController* c = MeasureControllerOfView(view);
    QWidget* port = view->viewport();
    for (const Case& k : cases) {
        ASSERT_TRUE(view->OnCommand(k.command)) << k.what;
        for (const QPoint& p : k.presses) {
            QTest::mouseMove(port, At(view, p.x(), p.y()));
            QTest::mouseClick(port, Qt::LeftButton, {}, At(view, p.x(), p.y()));
        }
        QTest::mouseMove(port, At(view, k.floating.x(), k.floating.y()));
        ASSERT_EQ(c->CountShapes(), 1) << k.what;
        SendMessage(view->handle(), ViewMsg::CancelMode, 0, 0);
        DrainAppEvents(4);
        ASSERT_EQ(c->CountShapes(), k.kept ? 1 : 0) << k.what;
        EXPECT_EQ(Tools().shapeCreationWindow, WindowHandle{}) << k.what;
        if (!k.kept)
            continue;
        Shape* s = c->layers()[0]->shapes().front().get();
        EXPECT_TRUE(s->isFinished()) << k.what;
        EXPECT_EQ(s->GetHandleCount(), k.handles) << k.what;
        c->layers()[0]->RemoveShape(s);
    }
    view->SetModified(false, false);
}

TEST_F(MeasureViewRoad, DamagedShapeRecordOfATftNamesTheImageFile)
{
    ASSERT_TRUE(i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                          QStringLiteral("en")));
    // One layer with one point; the point's record starts after the 56-byte blob header and the
    // layer's 136 bytes, its kind follows its size. An unknown kind, sealed with a new digest.
    MeasureController c(WindowHandle{}, nullptr);
    c.AddLayer()->AddShape(std::make_unique<Point>(POINT{5, 6}));
    std::vector<uint8_t> blob = WriteBlob(c);
    const uint32_t unknownKind = 0x7777;
    std::memcpy(blob.data() + 56 + 136 + 4, &unknownKind, 4);
    QCryptographicHash digest(QCryptographicHash::Md5);
    digest.addData(QByteArrayView(reinterpret_cast<const char*>(blob.data()) + 32, 4));
    digest.addData(QByteArrayView(reinterpret_cast<const char*>(blob.data()) + 36,
                                  qsizetype(blob.size() - 36)));
    std::memcpy(blob.data() + 16, digest.result().constData(), 16);

    PackedDibPtr image = AllocateDib(50, 40, 24);
    ImageSaveInfo info{};
    info.saveOption1 = 0;
    info.measureBlob = blob.data();
    info.measureBlobSize = uint32_t(blob.size());
    const QString path = file("damaged.tft");
    ASSERT_NE(Imgora_Save(path.toStdU16String().c_str(), image.get(), &info), 0);

    answer = MsgBox::IdOk;
    CScopeView* view = Open(path);
    ASSERT_NE(view->image(), nullptr) << "the image opens without its measurements";
    EXPECT_EQ(MeasureControllerOfView(view)->CountShapes(), 0);
    const QStringList expected = {
        QStringLiteral("The file is damaged or is not in a format this program reads.\n") + path,
        QStringLiteral("The measurement data is damaged and cannot be read.\n") + path};
    EXPECT_EQ(shown, expected) << shown.join(QLatin1Char('|')).toStdString();
    // A blob from elsewhere (the clipboard) names no file.
    shown.clear();
    MeasureController other(WindowHandle{}, nullptr);
    EXPECT_FALSE(other.ReadBlob(blob));
    EXPECT_EQ(shown,
              (QStringList{expected[0].section(u'\n', 0, 0), expected[1].section(u'\n', 0, 0)}));
}

namespace {

using TftBytes = std::vector<uint8_t>;

TftBytes ReadAllBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    return TftBytes(all.begin(), all.end());
}

void WriteAllBytes(const QString& path, const TftBytes& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

TftBytes Bzip2(const TftBytes& raw)
{
    unsigned size = unsigned(raw.size() + raw.size() / 100 + 600);
    TftBytes out(size);
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                                       reinterpret_cast<char*>(const_cast<uint8_t*>(raw.data())),
                                       unsigned(raw.size()), 9, 0, 0),
              BZ_OK);
    out.resize(size);
    return out;
}

TftBytes Bunzip2(const TftBytes& packed, size_t expected)
{
    unsigned size = unsigned(expected);
    TftBytes out(size);
    EXPECT_EQ(BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &size,
                                         reinterpret_cast<char*>(const_cast<uint8_t*>(packed.data())),
                                         unsigned(packed.size()), 0, 0),
              BZ_OK);
    out.resize(size);
    return out;
}

} // namespace

// Damaged ".tft" files as a user meets them: each message names the file; a picture that
// cannot be read closes its window with the message damaged pictures of other formats get; a
// picture that arrived keeps its window, with the measurements read as far as they go and a
// save over the file asked for first.
TEST_F(MeasureViewRoad, DamagedTftFilesAreNamedAndKeepWhatCouldBeRead)
{
    ASSERT_TRUE(i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                          QStringLiteral("en")));
    // Ten points on one layer, saved in the compressed variant.
    MeasureController c(WindowHandle{}, nullptr);
    CLayer* layer = c.AddLayer();
    for (int i = 0; i < 10; ++i)
        layer->AddShape(std::make_unique<Point>(POINT{3 * i, 2 * i}));
    const TftBytes blob = WriteBlob(c);
    PackedDibPtr image = AllocateDib(50, 40, 24);
    ImageSaveInfo info{};
    info.saveOption1 = 1;
    info.measureBlob = const_cast<uint8_t*>(blob.data());
    info.measureBlobSize = uint32_t(blob.size());
    const QString whole = file("whole.tft");
    ASSERT_NE(Imgora_Save(whole.toStdU16String().c_str(), image.get(), &info), 0);
    const TftBytes packed = ReadAllBytes(whole);
    // Inside: the bitmap file (54 bytes and the rows), the blob's length, the blob: its
    // 56-byte header, the layer's 136 bytes, ten point records of one size, the group count.
    const size_t bitmap = 54 + size_t(DibStride(image.get())) * 40;
    const TftBytes raw = Bunzip2(packed, bitmap + 4 + blob.size());
    ASSERT_EQ(raw.size(), bitmap + 4 + blob.size());
    const size_t record = (blob.size() - 56 - 136 - 4) / 10;

    answer = MsgBox::IdNo;
    const auto opened = [&](const char* name, const TftBytes& bytes) -> CScopeView* {
        const QString path = file(name);
        WriteAllBytes(path, bytes);
        shown.clear();
        auto* frame = new CScopeFrame(ViewStill);
        QMdiSubWindow* sub = area.addSubWindow(frame);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        DrainAppEvents(4);
        const int32_t loaded = frame->view()->LoadFile(path);
        DrainAppEvents(4);
        if (loaded == 1)
            return frame->view();
        EXPECT_FALSE(area.subWindowList().contains(sub)) << name << ": the window closed";
        return nullptr;
    };

    // Decompressed, cut inside the fourth point's record, compressed again: three points come.
    {
        TftBytes cut(raw.begin(), raw.begin() + long(bitmap + 4 + 56 + 136 + 3 * record + 7));
        const QString path = file("cut.tft");
        CScopeView* view = opened("cut.tft", Bzip2(cut));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(MeasureControllerOfView(view)->CountShapes(), 3);
        EXPECT_EQ(shown, QStringList{QStringLiteral(
                             "The measurement data is damaged and cannot be read.\n") + path});
        // A save over the file asks first; No keeps the file as it is.
        const TftBytes before = ReadAllBytes(path);
        shown.clear();
        EXPECT_FALSE(view->Save());
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].contains(path)) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].endsWith(QStringLiteral("Save anyway?")));
        EXPECT_EQ(ReadAllBytes(path), before);
        view->SetModified(false, false);
    }
    // The block check changed (bytes 10 to 13 of the file): the picture may be damaged, the
    // measurements are not taken, and the user is told which file.
    {
        TftBytes bad = packed;
        for (size_t i = 10; i < 14; ++i)
            bad[i] = i == 13 ? 0x7F : 0xFF;
        CScopeView* view = opened("check.tft", bad);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(MeasureControllerOfView(view)->CountShapes(), 0);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("The compressed data of the file is damaged")));
        EXPECT_TRUE(shown[0].endsWith(u'\n' + file("check.tft")));
        EXPECT_TRUE(view->hasFlag(ViewFlag::MeasurementsUnread));
        view->SetModified(false, false);
    }
    // Files whose picture cannot be read: the window closes, the message says that the file
    // cannot be opened, why, and which file.
    TftBytes header(79, 0);
    header[0] = 'B';
    header[1] = 'M';
    const auto put32 = [](TftBytes& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); };
    put32(header, 2, 79);
    put32(header, 14, 40);
    put32(header, 18, 60000);
    put32(header, 22, 60000);
    header[26] = 1;
    header[28] = 24;
    TftBytes narrow = header;
    put32(narrow, 18, -800);
    put32(narrow, 22, 20);
    TftBytes seven = header;
    put32(seven, 18, 4);
    put32(seven, 22, 4);
    seven[28] = 7;
    TftBytes noise(300);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t(i * 73 + 11);
    TftBytes noiseStream = Bzip2(noise);
    const struct {
        const char* name;
        TftBytes bytes;
    } unreadable[] = {
        {"cut-stream.tft", TftBytes(packed.begin(), packed.begin() + long(packed.size() / 3))},
        {"noise.tft", noise},
        {"noise-stream.tft", noiseStream},
        {"signature.tft", TftBytes{'B', 'M'}},
        {"huge.tft", header},
        {"narrow.tft", narrow},
        {"seven-bits.tft", seven},
    };
    for (const auto& u : unreadable) {
        EXPECT_EQ(opened(u.name, u.bytes), nullptr) << u.name;
        ASSERT_EQ(shown.size(), 1) << u.name;
        const QStringList lines = shown[0].split(u'\n');
        ASSERT_EQ(lines.size(), 3) << shown[0].toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("The file cannot be opened")) << u.name;
        EXPECT_NE(lines[1], QStringLiteral("Low memory")) << u.name;
        EXPECT_EQ(lines[2], file(u.name));
    }
}

TEST_F(MeasureViewRoad, RightPressCancelsACreationThenLeavesTheTool)
{
    CScopeView* view = Open(file("cells.png"));
    MeasureController* c = MeasureControllerOfView(view);
    QWidget* port = view->viewport();
    ASSERT_TRUE(view->OnCommand(31017));
    QTest::mouseClick(port, Qt::LeftButton, {}, At(view, 10, 10));
    EXPECT_EQ(c->CountShapes(), 1);
    QTest::mouseClick(port, Qt::RightButton, {}, At(view, 40, 40));
    EXPECT_EQ(c->CountShapes(), 0) << "the line being drawn is removed";
    EXPECT_EQ(Tools().currentKind, MeasureKind::Line);
    QTest::mouseClick(port, Qt::RightButton, {}, At(view, 40, 40));
    EXPECT_EQ(Tools().currentKind, MeasureKind::Select);
}

std::vector<POINT> PointsOf(const Shape* s)
{
    const auto* p = dynamic_cast<const Poly*>(s);
    return p ? std::vector<POINT>(p->points().begin(), p->points().end()) : std::vector<POINT>{};
}

TEST_F(MeasureViewRoad, PolygonAndTracedCurveSurviveATftSave)
{
    CScopeView* view = Open(file("cells.png"));
    MeasureController* c = MeasureControllerOfView(view);
    QWidget* port = view->viewport();

    // Polygon tool: three clicks; the right button ends it and drops the floating point.
    ASSERT_TRUE(view->OnCommand(31191));
    for (const POINT p : {POINT{10, 10}, POINT{60, 10}, POINT{60, 50}}) {
        QTest::mouseMove(port, At(view, p.x, p.y));
        QTest::mouseClick(port, Qt::LeftButton, {}, At(view, p.x, p.y));
    }
    QTest::mouseMove(port, At(view, 30, 60));
    QTest::mouseClick(port, Qt::RightButton, {}, At(view, 30, 60));
    ASSERT_EQ(c->CountShapes(), 1);
    const Shape* poly = c->layers()[0]->shapes()[0].get();
    EXPECT_EQ(poly->GetKind(), MeasureKind::Poly);
    EXPECT_EQ(PointsOf(poly), (std::vector<POINT>{{10, 10}, {60, 10}, {60, 50}}));
    double area = 0;
    ASSERT_TRUE(poly->GetArea(area));
    EXPECT_DOUBLE_EQ(area, 1000) << "half of 50 x 40 pixels";
    EXPECT_TRUE(poly->isFinished());

    // Curve tool: press, drag, release, then the right button ends the trace.
    ASSERT_TRUE(view->OnCommand(31442));
    QTest::mousePress(port, Qt::LeftButton, {}, At(view, 10, 70));
    QTest::mouseMove(port, At(view, 40, 70));
    QTest::mouseMove(port, At(view, 80, 90));
    QTest::mouseRelease(port, Qt::LeftButton, {}, At(view, 80, 90));
    QTest::mouseClick(port, Qt::RightButton, {}, At(view, 80, 90));
    ASSERT_EQ(c->CountShapes(), 2);
    const Shape* curve = c->layers()[0]->shapes()[1].get();
    EXPECT_EQ(curve->GetKind(), MeasureKind::Curve1);
    const std::vector<POINT> traced = PointsOf(curve);
    ASSERT_GE(traced.size(), 3u);
    EXPECT_EQ(traced.front(), (POINT{10, 70}));
    EXPECT_EQ(traced[1], (POINT{40, 70}));
    EXPECT_EQ(traced.back(), (POINT{80, 90}));

    const std::vector<uint8_t> blob = view->MeasurementBlob().value();
    ImageSaveInfo info{};
    info.measureBlob = const_cast<uint8_t*>(blob.data());
    info.measureBlobSize = uint32_t(blob.size());
    ASSERT_NE(Imgora_Save(file("poly.tft").toStdU16String().c_str(), view->image(), &info), 0);
    CScopeView* reopened = Open(file("poly.tft"));
    const MeasureController* r = MeasureControllerOfView(reopened);
    ASSERT_EQ(r->CountShapes(), 2);
    EXPECT_EQ(PointsOf(r->layers()[0]->shapes()[0].get()), PointsOf(poly));
    EXPECT_EQ(PointsOf(r->layers()[0]->shapes()[1].get()), traced);
    EXPECT_EQ(Describe(*r), Describe(*c));
    for (CScopeView* v : {view, reopened})
        v->SetModified(false, false);
}

// A polygon ended by the right button is finished without the point that followed the mouse:
// a pane that reads the intensity the moment the polygon is completed reads the triangle the
// user placed (930 pixels by the winding rule, worked out with numpy), not the four-point shape
// the floating point made (775).
TEST_F(MeasureViewRoad, APolygonEndedByTheRightButtonMeasuresThePointsPlaced)
{
    CScopeView* view = Open(file("cells.png"));
    MeasureController* c = MeasureControllerOfView(view);
    QWidget* port = view->viewport();
    const MeasurePaneHooks saved = MeasureHost().panes;
    std::vector<int32_t> readOnCompletion;
    MeasureHost().panes.routeEvent = [&](MeasureController& ctl, MeasureEvent e, const void*) {
        if (e != MeasureEvent::ShapeCompleted || ctl.layers().empty())
            return;
        PixelStats st;
        Shape* s = ctl.layers()[0]->shapes().back().get();
        readOnCompletion.push_back(s->GetPixelStats(st, true) ? st.count : -1);
    };
    ASSERT_TRUE(view->OnCommand(31191));
    for (const POINT p : {POINT{10, 10}, POINT{70, 10}, POINT{40, 40}}) {
        QTest::mouseMove(port, At(view, p.x, p.y));
        QTest::mouseClick(port, Qt::LeftButton, {}, At(view, p.x, p.y));
    }
    QTest::mouseMove(port, At(view, 40, 30));
    QTest::mouseClick(port, Qt::RightButton, {}, At(view, 40, 30));
    MeasureHost().panes = saved;
    ASSERT_EQ(c->CountShapes(), 1);
    Shape* poly = c->layers()[0]->shapes()[0].get();
    EXPECT_EQ(PointsOf(poly), (std::vector<POINT>{{10, 10}, {70, 10}, {40, 40}}));
    EXPECT_EQ(readOnCompletion, std::vector<int32_t>{930});
    PixelStats st;
    ASSERT_TRUE(poly->GetPixelStats(st, true));
    EXPECT_EQ(st.count, 930);
    view->SetModified(false, false);
}

// The constructions of any number of points, ended by the right button, are finished shapes
// whose Lua cells are computed: the distance of the last parallel from the base line (30) and,
// for the perpendiculars, the sum of both (20 + 40), worked out by hand.
TEST_F(MeasureViewRoad, ArbitraryConstructionsGetTheirLuaValues)
{
    struct Case {
        const char* what;
        uint32_t command;
        MeasureKind kind;
        std::vector<QPoint> presses;
        double distance;
    };
    const Case cases[] = {
        {"parallel", 31660, MeasureKind::ParallelAny, {{10, 10}, {60, 10}, {30, 40}}, 30},
        {"vertical",
         31669,
         MeasureKind::VerticalAny,
         {{10, 10}, {60, 10}, {20, 30}, {50, 50}},
         60},
    };
    CScopeView* view = Open(file("cells.png"));
    MeasureController* c = MeasureControllerOfView(view);
    QWidget* port = view->viewport();
    for (const Case& k : cases) {
        const LuaPointColumn column("c0ffee00-0000-4000-8000-0000000000a1", QStringLiteral("D"),
                                    "function main(s) return s[1].distance end", 80, false,
                                    k.kind);
        ASSERT_TRUE(view->OnCommand(k.command)) << k.what;
        for (const QPoint& p : k.presses) {
            QTest::mouseMove(port, At(view, p.x(), p.y()));
            QTest::mouseClick(port, Qt::LeftButton, {}, At(view, p.x(), p.y()));
        }
        QTest::mouseMove(port, At(view, 100, 100));
        QTest::mouseClick(port, Qt::RightButton, {}, At(view, 100, 100));
        ASSERT_GE(c->CountShapes(), 1) << k.what;
        Shape* s = c->layers()[0]->shapes().back().get();
        ASSERT_EQ(s->GetKind(), k.kind) << k.what;
        EXPECT_TRUE(s->isFinished()) << k.what;
        double v = 0;
        EXPECT_TRUE(GetShapeLuaNumber(*s, column.column->key, v, true)) << k.what;
        EXPECT_DOUBLE_EQ(v, k.distance) << k.what;
    }
    view->SetModified(false, false);
}

TEST_F(MeasureViewRoad, TextAndConstructionToolsThenEditCommands)
{
    CScopeView* view = Open(file("cells.png"));
    MeasureController* c = MeasureControllerOfView(view);
    QWidget* port = view->viewport();

    // Text: two presses set the box, the dialog gives the text; a cancelled one leaves nothing.
    MeasureHost().editText = [](QString& text) {
        text = QStringLiteral("cell A");
        return true;
    };
    ASSERT_TRUE(view->OnCommand(30858));
    QTest::mouseClick(port, Qt::LeftButton, {}, At(view, 60, 50));
    QTest::mouseMove(port, At(view, 10, 20));
    QTest::mouseClick(port, Qt::LeftButton, {}, At(view, 10, 20));
    ASSERT_EQ(c->CountShapes(), 1);
    const auto* text = dynamic_cast<const Text*>(c->layers()[0]->shapes()[0].get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("cell A"));
    EXPECT_EQ(text->bounds(), (RECT{60, 50, 10, 20})) << "corners kept as placed";
    MeasureHost().editText = [](QString&) { return false; };
    QTest::mouseClick(port, Qt::LeftButton, {}, At(view, 70, 70));
    QTest::mouseClick(port, Qt::LeftButton, {}, At(view, 90, 90));
    EXPECT_EQ(c->CountShapes(), 1) << "a cancelled text box is removed";

    // Two parallels: four presses, the second line kept parallel to the first.
    ASSERT_TRUE(view->OnCommand(30925));
    for (QPoint p : {QPoint(20, 80), QPoint(20, 110), QPoint(50, 85), QPoint(55, 100)}) {
        QTest::mouseMove(port, At(view, p.x(), p.y()));
        QTest::mouseClick(port, Qt::LeftButton, {}, At(view, p.x(), p.y()));
    }
    ASSERT_EQ(c->CountShapes(), 2);
    const auto* parallel = dynamic_cast<const Line2*>(c->layers()[0]->shapes()[1].get());
    ASSERT_NE(parallel, nullptr);
    EXPECT_EQ(parallel->pointCount(), 4);
    EXPECT_EQ(parallel->point(3).x, 50);
    double distance = 0;
    ASSERT_TRUE(parallel->GetDistance(distance));
    EXPECT_DOUBLE_EQ(distance, 30.0);

    // Both survive a ".tft" round trip.
    const std::vector<QString> drawn = Describe(*c);
    const std::vector<uint8_t> blob = view->MeasurementBlob().value();
    ImageSaveInfo info{};
    info.measureBlob = const_cast<uint8_t*>(blob.data());
    info.measureBlobSize = uint32_t(blob.size());
    ASSERT_NE(Imgora_Save(file("notes.tft").toStdU16String().c_str(), view->image(), &info), 0);
    CScopeView* reopened = Open(file("notes.tft"));
    MeasureController* r = MeasureControllerOfView(reopened);
    EXPECT_EQ(Describe(*r), drawn);
    ASSERT_EQ(r->CountShapes(), 2);
    const auto* back = dynamic_cast<const Text*>(r->layers()[0]->shapes()[0].get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->text(), QStringLiteral("cell A"));

    // Edit commands on shapes: copy the selected parallels, paste them, delete the copy.
    c->viewState().Select(const_cast<Line2*>(parallel), true, false, false);
    EXPECT_EQ(view->OnUpdateCommand(57634), std::optional<bool>(true));
    ASSERT_TRUE(view->OnCommand(57634));
    EXPECT_EQ(view->OnUpdateCommand(57637), std::optional<bool>(true));
    ASSERT_TRUE(view->OnCommand(57637));
    EXPECT_EQ(c->CountShapes(), 3);
    answer = MsgBox::IdYes; // "remove the selected objects?"
    ASSERT_TRUE(view->OnCommand(30231));
    EXPECT_EQ(c->CountShapes(), 2);
    ASSERT_TRUE(view->OnCommand(30864)); // nothing selected now: Cut is disabled
    EXPECT_EQ(view->OnUpdateCommand(57635), std::optional<bool>(false));
    for (CScopeView* v : {view, reopened})
        v->SetModified(false, false);
}

} // namespace

// The main window losing the mouse (message 1144) leaves nothing half done in a view: the
// shape being drawn, a band being dragged, the calibration dialog.
TEST_F(MeasureViewRoad, CancelModeEndsDrawingGesturesAndToolWindows)
{
    QPointer<QDialog> calibration;
    TheViewServices().createCalibrationDialog = [&calibration](QWidget* v) -> QWidget* {
        calibration = new QDialog(v);
        return calibration;
    };
    CScopeView* view = Open(file("cells.png"));
    MeasureController* c = MeasureControllerOfView(view);
    QWidget* port = view->viewport();
    auto cancel = [view] {
        EXPECT_EQ(SendMessage(view->handle(), ViewMsg::CancelMode, 0, 0), 0);
        DrainAppEvents(4);
    };

    // A line with its first point placed goes.
    ASSERT_TRUE(view->OnCommand(31017));
    QTest::mouseClick(port, Qt::LeftButton, {}, At(view, 10, 10));
    ASSERT_EQ(c->CountShapes(), 1);
    cancel();
    EXPECT_EQ(c->CountShapes(), 0);
    EXPECT_EQ(Tools().shapeCreationWindow, WindowHandle{});

    // A rubber band of the select tool ends without selecting; the late release is harmless.
    QTest::mouseClick(port, Qt::LeftButton, {}, At(view, 10, 10));
    QTest::mouseMove(port, At(view, 40, 40));
    QTest::mouseClick(port, Qt::LeftButton, {}, At(view, 40, 40));
    ASSERT_EQ(c->CountShapes(), 1);
    c->viewState().ClearSelection();
    ASSERT_TRUE(view->OnCommand(30864));
    QTest::mousePress(port, Qt::LeftButton, {}, At(view, 2, 2));
    QTest::mouseMove(port, At(view, 60, 60));
    cancel();
    QTest::mouseRelease(port, Qt::LeftButton, {}, At(view, 60, 60));
    EXPECT_TRUE(c->viewState().selection.empty()) << "the cancelled band selects nothing";

    // An image selection being dragged is dropped, not applied.
    ASSERT_TRUE(view->OnCommand(ViewCmd::ImageSelectMode));
    QTest::mousePress(port, Qt::LeftButton, {}, At(view, 5, 5));
    QTest::mouseMove(port, At(view, 50, 50));
    cancel();
    QTest::mouseRelease(port, Qt::LeftButton, {}, At(view, 50, 50));
    EXPECT_FALSE(view->hasFlag(ViewFlag::SelectionShown));

    // The calibration dialog closes, unless its own modal window is what took the mouse.
    view->OnCalibrate();
    ASSERT_TRUE(calibration);
    QDialog* box = new QDialog(calibration);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
    DrainAppEvents(4);
    ASSERT_EQ(QApplication::activeModalWidget(), box);
    cancel();
    EXPECT_TRUE(calibration) << "the dialog showing a modal box stays";
    EXPECT_EQ(view->calibrationDialog(), calibration.data());
    box->close();
    DrainAppEvents(4);
    cancel();
    EXPECT_FALSE(calibration);
    EXPECT_EQ(view->calibrationDialog(), nullptr);
    EXPECT_TRUE(view->CanCalibrate()) << "the command is free again";
    view->SetModified(false, false);
}

namespace {

// Everything a shape stores (its record) and every value it reports, as text.
QString StateOf(const Shape& s)
{
    std::vector<uint8_t> bytes(s.GetSerializedSize());
    RecordWriter w(bytes);
    const bool written = s.Serialize(w, 0, 0) && !w.failed();
    QStringList values;
    values << QString::number(int(s.GetKind()))
           << QString::fromLatin1(
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(w.position()))
                      .toHex())
           << (written ? QStringLiteral("ok") : QStringLiteral("unwritten"));
    using Getter = bool (Shape::*)(double&) const;
    const std::pair<const char*, Getter> getters[] = {
        {"length", &Shape::GetLength},     {"area", &Shape::GetArea},
        {"angle", &Shape::GetAngle},       {"radius", &Shape::GetRadius},
        {"distance", &Shape::GetDistance}, {"width", &Shape::GetWidth},
        {"height", &Shape::GetHeight},     {"second length", &Shape::GetSecondLength},
    };
    for (const auto& [name, getter] : getters) {
        double v = 0;
        if ((s.*getter)(v))
            values << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(v, 0, 'f', 6);
    }
    PointD p{};
    if (s.GetCenter(p))
        values << QStringLiteral("centre=%1,%2").arg(p.x).arg(p.y);
    return values.join(u' ');
}

std::vector<QString> StatesOf(const MeasureController& c)
{
    std::vector<QString> out;
    for (const auto& layer : c.layers())
        for (const auto& s : layer->shapes())
            out.push_back(StateOf(*s));
    return out;
}

// Types the path into the next file dialog (the program's Save As or a plain one) and accepts.
void AnswerFileDialog(const QString& path)
{
    QTimer::singleShot(0, [path] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* save = dynamic_cast<CSaveDlg*>(modal)) {
            save->setTypedName(path);
            save->accept();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
        } else {
            ADD_FAILURE() << "no file dialog";
        }
    });
}

} // namespace

// One shape of each stored kind drawn with the mouse, saved with Save As as ".tft" and exported
// as ".msm", read back from both; then a crop moves the shapes with the image and its undo
// brings every one back.
TEST_F(MeasureViewRoad, EveryKindSurvivesTftMsmAndTheUndoOfACrop)
{
    MeasureHost().editText = [](QString& text) {
        text = QStringLiteral("cell A");
        return true;
    };
    MeasureHost().askScaleBarLength = [](bool, double& value) {
        value = 40;
        return true;
    };
    CScopeView* view = Open(file("cells.png"));
    MeasureController* c = MeasureControllerOfView(view);
    ASSERT_NE(c, nullptr);
    c->SetResolution(250000); // 4 um per pixel: values in a unit of length
    QWidget* port = view->viewport();
    const auto draw = [&](uint32_t command, std::initializer_list<QPoint> points,
                          bool rightEnds = false) {
        ASSERT_TRUE(view->OnCommand(command)) << command;
        for (const QPoint p : points) {
            QTest::mouseMove(port, At(view, p.x(), p.y()));
            QTest::mouseClick(port, Qt::LeftButton, {}, At(view, p.x(), p.y()));
        }
        if (rightEnds) {
            QTest::mouseMove(port, At(view, 30, 115));
            QTest::mouseClick(port, Qt::RightButton, {}, At(view, 30, 115));
        }
    };
    draw(31624, {{10, 10}, {50, 40}});                            // rectangle, two points
    draw(30928, {{100, 30}, {120, 30}});                          // circle, centre and radius
    draw(31191, {{10, 60}, {50, 55}, {45, 95}, {15, 100}}, true); // polygon
    draw(30858, {{60, 50}, {100, 65}});                           // text
    draw(30851, {{110, 60}, {90, 90}, {140, 95}});                // angle, three points
    draw(30925, {{60, 80}, {60, 110}, {90, 85}, {95, 105}});      // two parallels
    ASSERT_TRUE(view->OnCommand(31439));                          // scale bar
    std::vector<int> kinds;
    for (const auto& layer : c->layers())
        for (const auto& shape : layer->shapes())
            kinds.push_back(int(shape->GetKind()));
    EXPECT_EQ(kinds, (std::vector<int>{int(MeasureKind::Rect2), int(MeasureKind::Circle1),
                                       int(MeasureKind::Poly), int(MeasureKind::Text),
                                       int(MeasureKind::Angle3), int(MeasureKind::Parallel2),
                                       int(MeasureKind::Scalebar)}));
    const std::vector<QString> drawn = StatesOf(*c);
    ASSERT_EQ(drawn.size(), 7u);

    // Save As ".tft" (the measurements go into the file) and Layers > Export.
    AnswerFileDialog(file("all.tft"));
    ASSERT_TRUE(view->SaveAs());
    EXPECT_FALSE(view->hasFlag(ViewFlag::MeasurementsModified));
    AnswerFileDialog(file("all.msm"));
    ASSERT_TRUE(view->OnCommand(31588));
    DrainAppEvents(4);
    ASSERT_TRUE(QFileInfo::exists(file("all.msm")));

    // An export onto a full disk says so, naming the file and the reason, and leaves no file.
    {
        shown.clear();
        const FileSizeLimit full(64);
        ASSERT_TRUE(full.active());
        AnswerFileDialog(file("other.msm"));
        ASSERT_TRUE(view->OnCommand(31588));
        DrainAppEvents(4);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].contains(file("other.msm"))) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(QStringLiteral("too large"))) << shown[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(file("other.msm")));
        shown.clear();
    }

    CScopeView* fromTft = Open(file("all.tft"));
    const MeasureController* t = MeasureControllerOfView(fromTft);
    EXPECT_EQ(StatesOf(*t), drawn);
    EXPECT_EQ(t->resolution(), 250000);

    CScopeView* fromMsm = Open(file("cells.png"));
    MeasureController* m = MeasureControllerOfView(fromMsm);
    m->SetResolution(250000);
    AnswerFileDialog(file("all.msm"));
    ASSERT_TRUE(fromMsm->OnCommand(31587));
    DrainAppEvents(4);
    EXPECT_EQ(StatesOf(*m), drawn);

    // Crop at (20, 15): every shape moves by (-20, -15); undoing the crop puts them back.
    std::vector<RECT> before;
    for (const auto& shape : c->layers()[0]->shapes())
        before.push_back(shape->bounds());
    view->SetSelection(QRectF(20, 15, 120, 90));
    ASSERT_TRUE(view->OnCommand(ViewCmd::Crop));
    ASSERT_EQ(view->cropOrigin(), QPoint(20, 15));
    ASSERT_EQ(view->image()->header.biWidth, 120);
    for (size_t i = 0; i < before.size(); ++i) {
        const RECT& b = c->layers()[0]->shapes()[i]->bounds();
        EXPECT_EQ(b, (RECT{before[i].left - 20, before[i].top - 15, before[i].right - 20,
                           before[i].bottom - 15}))
            << i;
    }
    ASSERT_TRUE(UndoStepBack(view));
    DrainAppEvents(4);
    EXPECT_EQ(view->cropOrigin(), QPoint(0, 0));
    EXPECT_EQ(view->image()->header.biWidth, 160);
    EXPECT_EQ(StatesOf(*c), drawn);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
    for (CScopeView* v : {view, fromTft, fromMsm})
        v->SetModified(false, false);
}

// A calibrated image saved as ".tft" opens with its rulers in the same units as its labels: the
// calibration comes out of the measurement blob, after the picture.
TEST_F(MeasureViewRoad, ReopenedCalibratedTftRulersFollowTheBlob)
{
    CScopeView* view = Open(file("cells.png"));
    MeasureController* c = MeasureControllerOfView(view);
    ASSERT_NE(c, nullptr);
    view->SetPixelScale(2500);
    c->AddLayer()->AddShape(std::make_unique<Point>(POINT{5, 6}));
    const std::vector<uint8_t> blob = view->MeasurementBlob().value();
    ImageSaveInfo info{};
    info.measureBlob = const_cast<uint8_t*>(blob.data());
    info.measureBlobSize = uint32_t(blob.size());
    ASSERT_NE(Imgora_Save(file("calibrated.tft").toStdU16String().c_str(), view->image(), &info),
              0);

    CScopeView* reopened = Open(file("calibrated.tft"));
    EXPECT_DOUBLE_EQ(MeasureControllerOfView(reopened)->resolution(), 2500);
    EXPECT_DOUBLE_EQ(reopened->frame()->rulerScale(), 2500);
    view->SetModified(false, false);
}

// A rectangle drawn on an opened image has intensity statistics of that image's pixels, and
// they follow when the image changes: the values OpenCV's grey conversion gives the same file,
// and white reads 255.
TEST_F(MeasureViewRoad, ShapesMeasureThePixelsOfTheirImage)
{
    CScopeView* view = Open(file("cells.png"));
    MeasureController* c = MeasureControllerOfView(view);
    ASSERT_NE(c, nullptr);
    QWidget* port = view->viewport();
    ASSERT_TRUE(view->OnCommand(31624)); // Rectangle, 2 points
    QTest::mouseClick(port, Qt::LeftButton, {}, At(view, 10, 10));
    QTest::mouseMove(port, At(view, 40, 30));
    QTest::mouseClick(port, Qt::LeftButton, {}, At(view, 40, 30));
    ASSERT_EQ(c->CountShapes(), 1);
    Shape* rect = c->layers()[0]->shapes()[0].get();
    ASSERT_TRUE(rect->isFinished());
    PixelStats st;
    ASSERT_TRUE(rect->GetPixelStats(st, false));
    EXPECT_EQ(st.count, 30 * 20);
    cv::Mat grey;
    cv::cvtColor(cv::imread(file("cells.png").toStdString()), grey, cv::COLOR_BGR2GRAY);
    const int expected = grey.at<uint8_t>(15, 20);
    EXPECT_EQ(st.minimum, expected);
    EXPECT_EQ(st.maximum, expected);

    PackedDibPtr white = AllocateDib(160, 120, 24);
    std::memset(DibBits(white.get()), 255, size_t(white->header.biSizeImage));
    view->SetImage(std::move(white), -1, ImageChange::All);
    ASSERT_TRUE(rect->GetPixelStats(st, true));
    EXPECT_EQ(st.minimum, 255);
    EXPECT_DOUBLE_EQ(st.mean, 255);
    view->SetModified(false, false);
}

// A rectangle dragged out and ended by choosing another tool shows its pixels in the property
// pane at once: 30 x 20 pixels of one colour, whose grey value OpenCV gives.
TEST_F(MeasureViewRoad, ADraggedRectangleShowsItsIntensityWhenAnotherToolIsChosen)
{
    static const bool hooked = (InstallPropertyPaneHooks(), true);
    (void)hooked;
    CPropertyPane pane;
    pane.show();
    CScopeView* view = Open(file("cells.png"));
    MeasureController* c = MeasureControllerOfView(view);
    ASSERT_NE(c, nullptr);
    QWidget* port = view->viewport();
    ASSERT_TRUE(view->OnCommand(31624)); // Rectangle, 2 points
    QTest::mousePress(port, Qt::LeftButton, {}, At(view, 10, 10));
    QTest::mouseMove(port, At(view, 40, 30));
    QTest::mouseRelease(port, Qt::LeftButton, {}, At(view, 40, 30));
    ASSERT_TRUE(view->OnCommand(30864)); // Object Select
    DrainAppEvents(4);
    ASSERT_EQ(c->CountShapes(), 1);
    ASSERT_EQ(pane.list()->shownShape(), c->layers()[0]->shapes()[0].get());
    cv::Mat grey;
    cv::cvtColor(cv::imread(file("cells.png").toStdString()), grey, cv::COLOR_BGR2GRAY);
    const QString level = QString::number(grey.at<uint8_t>(15, 20));
    const std::vector<QString>& cells = pane.list()->shownRows().statCells();
    ASSERT_EQ(cells.size(), 6u) << "the Intensity group is filled";
    EXPECT_EQ(cells[0], QStringLiteral("600"));
    EXPECT_EQ(cells[2], level);
    EXPECT_EQ(cells[3], level);
    view->SetModified(false, false);
}

// A record's stored image file reports as its window would: the shapes saved in the file drawn
// in and the same measurement rows. A line from (10, 20) to (40, 60) is 50 pixels long.
TEST_F(MeasureViewRoad, AStoredFileReportsItsSavedShapesAsItsWindowDoes)
{
    CScopeView* view = Open(file("cells.png"));
    MeasureController* c = MeasureControllerOfView(view);
    ASSERT_NE(c, nullptr);
    c->AddLayer()->AddShape(std::make_unique<Rect>(RectLine, RECT{10, 20, 40, 60}));
    const std::vector<uint8_t> blob = view->MeasurementBlob().value();
    ImageSaveInfo info{};
    info.measureBlob = const_cast<uint8_t*>(blob.data());
    info.measureBlobSize = uint32_t(blob.size());
    ASSERT_NE(Imgora_Save(file("stored.tft").toStdU16String().c_str(), view->image(), &info), 0);
    view->SetModified(false, false);
    auto bytesOf = [this](const char* name) {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray stored = bytesOf("stored.tft");
    ASSERT_FALSE(stored.isEmpty());

    const std::optional<RecordReportPage> page =
        MakeRecordReportPage(QStringLiteral("stored.tft"), stored, true, nullptr);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->image.size(), QSize(160, 120));
    ASSERT_FALSE(page->table.rows.empty());
    const ReportRow& first = page->table.rows.front();
    EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](const QString& cell) {
        bool number = false;
        return cell.toDouble(&number) == 50 && number;
    })) << "no cell holds the line's length";
    const ReportTable window = Open(file("stored.tft"))->CollectMeasurements();
    ASSERT_EQ(page->table.rows.size(), window.rows.size());
    for (size_t r = 0; r < window.rows.size(); ++r)
        EXPECT_EQ(page->table.rows[r], window.rows[r]) << "row " << r;
    EXPECT_EQ(page->table.calibrated, window.calibrated);
    // The line is drawn over the picture; away from it the picture is the file's (30, 60, 90).
    const QColor picture(90, 60, 30);
    EXPECT_NE(page->image.pixelColor(25, 40), picture);
    EXPECT_EQ(page->image.pixelColor(150, 110), picture);

    // A file without measurements, the astronomy edition's report, and bytes that are no image.
    const size_t controllers = MeasureHost().controllers.size();
    ASSERT_TRUE(MakeRecordReportPage(QStringLiteral("stored.tft"), stored, true, nullptr));
    EXPECT_EQ(MeasureHost().controllers.size(), controllers) << "a report's controller stayed";
    const std::optional<RecordReportPage> plain =
        MakeRecordReportPage(QStringLiteral("cells.png"), bytesOf("cells.png"), true, nullptr);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->table.rows.empty());
    EXPECT_EQ(plain->image.pixelColor(25, 40), picture);
    const std::optional<RecordReportPage> astro =
        MakeRecordReportPage(QStringLiteral("stored.tft"), stored, false, nullptr);
    ASSERT_TRUE(astro);
    EXPECT_TRUE(astro->table.rows.empty());
    EXPECT_EQ(astro->image.pixelColor(25, 40), picture);
    EXPECT_FALSE(MakeRecordReportPage(QStringLiteral("O'Brien.tif"), QByteArray("image of O'Brien"),
                                      true, nullptr));
}

// A window without an image of its own (the browser) empties what the panes showed of the last
// image and closes the counting dialogs left on image views.
TEST_F(MeasureViewRoad, AWindowWithoutAnImageClearsTheImagePanes)
{
    QPointer<QWidget> made;
    TheViewServices().createCountAutoDialog = [&made](QWidget*) -> QWidget* {
        auto* dialog = new QDialog;
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        made = dialog;
        return dialog;
    };
    cv::Mat m(90, 110, CV_8UC3, cv::Scalar(200, 10, 10));
    ASSERT_TRUE(cv::imwrite(file("second.png").toStdString(), m));
    CScopeView* first = Open(file("cells.png"));
    CScopeView* second = Open(file("second.png"));
    second->OnActivateView(true);
    ASSERT_NE(MeasureControllerOfView(second), nullptr);
    EXPECT_EQ(ActiveMeasureController(), MeasureControllerOfView(second));

    first->OnObjectCount();
    ASSERT_NE(first->countAutoDialog(), nullptr);
    const QPointer<QWidget> dialog = made;
    CloseOtherAutoCountDialogs(first);
    DrainAppEvents(4);
    EXPECT_FALSE(dialog.isNull()) << "the kept view's dialog stays";
    CloseOtherAutoCountDialogs(nullptr);
    DrainAppEvents(4);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(first->countAutoDialog(), nullptr);

    ClearViewDependentPanes();
    EXPECT_EQ(ActiveMeasureController(), nullptr);
    // The image itself keeps its measurements; activating it shows them again.
    second->OnActivateView(true);
    EXPECT_EQ(ActiveMeasureController(), MeasureControllerOfView(second));
}

// Choosing a layer ends the image selection mode and hides its rectangle; losing the last layer
// ends the tool mode.
TEST_F(MeasureViewRoad, LayerChangesEndTheModesThatConflictWithThem)
{
    InstallMeasureHostCallback(WindowHandle{}, false);
    CScopeView* view = Open(file("cells.png"));
    MeasureController* c = MeasureControllerOfView(view);
    ASSERT_NE(c, nullptr);
    c->AddLayer();
    c->SetCurrentLayer(-1);

    view->SetMouseMode(MouseImageSelect);
    view->SetSelection(QRectF(10, 10, 40, 30));
    ASSERT_TRUE(view->hasFlag(ViewFlag::SelectionShown));
    c->SetCurrentLayer(0);
    EXPECT_EQ(view->mouseMode(), MouseTrack);
    EXPECT_FALSE(view->hasFlag(ViewFlag::SelectionShown));

    view->SetMouseMode(MouseTools);
    c->SetCurrentLayer(-1);
    EXPECT_EQ(view->mouseMode(), MouseTrack);

    // Other modes are left alone.
    view->SetMouseMode(MousePipette);
    c->SetCurrentLayer(0);
    c->SetCurrentLayer(-1);
    EXPECT_EQ(view->mouseMode(), MousePipette);
    MeasureHost().hostCallback = nullptr;
}

// A report from a template whose list has a Lua value still being computed returns at once:
// the script runs on its worker while a note with Cancel shows the wait, and the report is
// made with the value once it has arrived.
TEST_F(MeasureViewRoad, AReportWaitsForItsLuaValuesWithoutStoppingTheWindow)
{
    // A pattern search that runs out its wall-clock budget (a second) inside one library call.
    const LuaPointColumn stuck{
        "c0ffee00-0000-4000-8000-00000000000c", QStringLiteral("Stuck"),
        "function main(s) return ('a'):rep(20):find(('a*'):rep(20)..'b') end"};
    LuaEvaluations::SetBackground(true);
    CScopeView* view = Open(file("cells.png"));
    MeasureController* c = MeasureControllerOfView(view);
    ASSERT_NE(c, nullptr);
    CLayer* layer = c->AddLayer();
    ASSERT_NE(layer, nullptr);
    layer->AddShape(std::make_unique<Point>(POINT{30, 40}))->SetFinished(true);

    std::optional<ReportData> reported;
    TheViewServices().createReport = [&reported](ReportData data, const QString&, QWidget*) {
        reported = std::move(data);
    };
    // The text-size question of the exported image is answered with its defaults.
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (d && !dynamic_cast<CLuaWaitDlg*>(d))
            d->accept();
    });
    answer.start();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(view->OnCommand(ViewCmd::CurrentReport));
    // Slower in the sanitized build, yet well inside the script's second.
    EXPECT_LT(clock.elapsed(), std::min(500 * ORB_REAL_TIME_SLACK, 900));
    EXPECT_FALSE(reported) << "nothing is reported before the value is there";
    EXPECT_NE(view->window()->findChild<CLuaWaitDlg*>(), nullptr);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!reported && std::chrono::steady_clock::now() < deadline)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(reported);
    ASSERT_EQ(reported->tables.size(), 1u);
    ASSERT_EQ(reported->tables[0].rows.size(), 1u);
    const ReportRow& row = reported->tables[0].rows[0];
    EXPECT_TRUE(std::any_of(row.begin(), row.end(), [](const QString& cell) {
        return cell.contains(QStringLiteral("time limit exceeded"));
    }));
    LuaEvaluations::Shutdown();
    LuaEvaluations::ClearResults();
}
