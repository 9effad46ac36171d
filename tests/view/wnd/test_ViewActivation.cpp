// The image window's side of the rest of the program: the histogram it feeds on activation and
// after edits, a new pixel scale, a worker's pixels copied in, the status texts, Copy of a
// selection, the tool commands with their check marks, the grid check marks and Divide.
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "view/UndoHistory.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/DivideDlg.h"
#include "ui/widgets/DragSource.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"
#include "view/wnd/UrImplPane.h"

#include "ViewWindowTest.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <cstring>
#include <memory>

namespace {

const auto* const kViewActivationApp = ::testing::AddGlobalTestEnvironment(new WidgetApp);

cv::Mat Pixels(const PackedDib* dib)
{
    const int w = dib->header.biWidth;
    const int h = std::abs(dib->header.biHeight);
    cv::Mat m(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y)
        std::memcpy(m.ptr(y), DibStoredRow(dib, h - 1 - y), size_t(w) * 3);
    return m;
}

bool Same(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && cv::norm(a, b, cv::NORM_INF) == 0;
}

void Click(QWidget* w, QPoint p, Qt::MouseButton button)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), w->mapToGlobal(QPointF(p)), button,
                      button, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), w->mapToGlobal(QPointF(p)), button,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

class ViewActivationTest : public ViewWindowTest {
protected:
    void SetUp() override
    {
        ViewWindowTest::SetUp();
        ViewServices& s = TheViewServices();
        s.messageBox = [](const QString&, uint32_t, QWidget*) { return MsgBox::IdOk; };
        s.histogramPaneShown = [this] { return paneShown; };
        s.showImageHistogram = [this](const ImageHistogram& h) { histograms.push_back(h); };
        SetUndoMemoryBudget(0);
        pane = std::make_unique<CUrImplPane>();
    }
    void TearDown() override
    {
        ViewWindowTest::TearDown();
        pane.reset();
        TheViewServices() = ViewServices{};
    }
    CScopeView* OpenPattern(int w, int h)
    {
        original = ViewTestPattern(w, h);
        const QString path = dir.filePath(QStringLiteral("p%1.png").arg(++opened));
        EXPECT_TRUE(cv::imwrite(path.toStdString(), original));
        auto* frame = new CScopeFrame(ViewStill);
        QMdiSubWindow* sub = area.addSubWindow(frame);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->resize(820, 640);
        sub->show();
        area.setActiveSubWindow(sub);
        Drain();
        CScopeView* view = frame->view();
        EXPECT_EQ(view->LoadFile(path), 1);
        view->ZoomTo(100);
        view->SetModified(false, false);
        return view;
    }

    std::unique_ptr<CUrImplPane> pane;
    cv::Mat original;
    int opened = 0;
    bool paneShown = true;
    std::vector<ImageHistogram> histograms;
};

} // namespace

TEST_F(ViewActivationTest, HistogramFollowsActivationEditsAndThePane)
{
    CScopeView* view = OpenPattern(120, 80);
    histograms.clear();
    view->OnActivateView(true);
    EXPECT_EQ(CUrImplPane::CurrentView(), view);
    ASSERT_EQ(histograms.size(), 1u);
    ASSERT_EQ(histograms.back().bitDepth, 8);
    EXPECT_FALSE(histograms.back().grey);
    // Every red sample is 60; green runs 0..79 once per column.
    EXPECT_EQ(histograms.back().counts[60], 120u * 80u);
    EXPECT_EQ(histograms.back().counts[256 + 5], 120u);
    EXPECT_EQ(histograms.back().counts[256 + 80], 0u);

    // An edit feeds the pane again with the edited pixels (a crop to 40 x 40 here).
    view->SetSelection(QRectF(10, 20, 40, 40));
    ASSERT_TRUE(view->OnCommand(ViewCmd::Crop));
    ASSERT_GE(histograms.size(), 2u);
    EXPECT_EQ(histograms.back().counts[60], 40u * 40u);

    // A hidden pane is cleared, not fed.
    paneShown = false;
    view->UpdateHistogramPane(true);
    EXPECT_EQ(histograms.back().bitDepth, 0);
    EXPECT_TRUE(histograms.back().counts.empty());
}

TEST_F(ViewActivationTest, PixelScaleMarksModifiedOnlyWhenItChanges)
{
    CScopeView* view = OpenPattern(64, 48);
    view->SetPixelScale(view->calibrationResolution());
    EXPECT_FALSE(view->hasFlag(ViewFlag::ImageModified));

    view->SetPixelScale(2000);
    EXPECT_TRUE(view->hasFlag(ViewFlag::ImageModified));
    EXPECT_EQ(view->calibrationResolution(), 2000);
    EXPECT_EQ(view->frame()->rulerScale(), 2000);

    view->SetModified(false, false);
    view->SetPixelScale(2000 + 1e-17);
    EXPECT_FALSE(view->hasFlag(ViewFlag::ImageModified));
}

TEST_F(ViewActivationTest, ReplacePixelsOnlyWithTheSameGeometry)
{
    CScopeView* view = OpenPattern(64, 48);
    const cv::Mat before = Pixels(view->image());

    PackedDibPtr other = AllocateDib(64, 47, 24);
    EXPECT_FALSE(view->ReplacePixels(other.get()));
    PackedDibPtr grey = AllocateDib(64, 48, 8);
    EXPECT_FALSE(view->ReplacePixels(grey.get()));
    EXPECT_TRUE(Same(Pixels(view->image()), before));

    PackedDibPtr same = AllocateDib(64, 48, 24);
    cv::Mat inverted;
    cv::bitwise_not(before, inverted);
    for (int y = 0; y < 48; ++y)
        std::memcpy(DibStoredRow(same.get(), 47 - y), inverted.ptr(y), 64 * 3);
    EXPECT_TRUE(view->ReplacePixels(same.get()));
    EXPECT_TRUE(Same(Pixels(view->image()), inverted));
}

TEST_F(ViewActivationTest, StatusTextsAndCopyOfASelection)
{
    CScopeView* view = OpenPattern(120, 80);
    EXPECT_EQ(view->StatusPaneText(154), QStringLiteral("120 x 80"));
    EXPECT_EQ(view->StatusPaneText(283), QStringLiteral("Bit Depth: 24"));
    EXPECT_EQ(view->StatusPaneText(152), QStringLiteral("Zoom: 100%"));
    EXPECT_EQ(view->StatusPaneText(158), QStringLiteral("N/A"));
    EXPECT_EQ(view->StatusPaneText(156), QString());
    EXPECT_EQ(view->StatusPaneText(179), std::nullopt);

    view->SetSelection(QRectF(QPointF(10.4, 20.6), QPointF(50.5, 60.4)));
    EXPECT_EQ(view->StatusPaneText(156), QStringLiteral("Selection: 41 x 39"));
    ASSERT_EQ(view->OnUpdateCommand(ViewCmd::EditCopy), true);
    ASSERT_TRUE(view->OnCommand(ViewCmd::EditCopy));
    const PackedDibPtr copied = DibFromMimeData(QGuiApplication::clipboard()->mimeData());
    ASSERT_TRUE(copied);
    EXPECT_TRUE(Same(Pixels(copied.get()), original(cv::Rect(10, 21, 41, 39))));
}

TEST_F(ViewActivationTest, ToolCommandsPickAKindAndPassClicksToTheTool)
{
    CScopeView* view = OpenPattern(120, 80);
    // Object select without layers does nothing; the drawing tools wait for image bounds.
    EXPECT_EQ(view->OnUpdateCommand(30864), false);
    EXPECT_EQ(view->OnUpdateCommand(31622), false);
    view->OnCommand(30864);
    EXPECT_NE(view->mouseMode(), MouseTools);

    std::vector<ToolMouseEvent> events;
    MeasurementLink& m = view->measurements();
    m.hasImageBounds = [] { return true; };
    m.layerCount = [] { return 0; };
    m.toolMouse = [&](ToolMouseEvent e, const QPoint&, Qt::KeyboardModifiers) {
        events.push_back(e);
    };
    EXPECT_EQ(view->OnUpdateCommand(31622), true);
    ASSERT_TRUE(view->OnCommand(31622)); // ellipse, 5 points: kind 31
    EXPECT_EQ(view->mouseMode(), MouseTools);
    EXPECT_EQ(view->OnCheckCommand(31622), true);
    EXPECT_EQ(view->OnCheckCommand(31621), false);
    EXPECT_EQ(view->OnCheckCommand(30856), true); // the ellipse group button
    EXPECT_EQ(view->OnCheckCommand(30854), false);

    const QPoint inside = view->transform().origin + QPoint(30, 30);
    Click(view->viewport(), inside, Qt::LeftButton);
    EXPECT_EQ(events,
              (std::vector<ToolMouseEvent>{ToolMouseEvent::LeftDown, ToolMouseEvent::LeftUp}));
    // Without a layer the right button leaves the tools for panning.
    Click(view->viewport(), inside, Qt::RightButton);
    EXPECT_EQ(view->mouseMode(), MouseTrack);
    EXPECT_EQ(view->OnCheckCommand(ViewCmd::TrackMode), true);
}

// A pane that opens beside the view while a shape is being drawn (the property pane at the first
// press) narrows the view; the image must not move under the tool, or the next click lands on
// another image point. Once the shape is done the image is centred in the narrower view.
TEST_F(ViewActivationTest, ImageHoldsStillUnderAToolThatIsDrawing)
{
    CScopeView* view = OpenPattern(120, 80);
    MeasurementLink& m = view->measurements();
    bool drawing = false;
    std::vector<QPointF> imagePoints;
    m.hasImageBounds = [] { return true; };
    m.layerCount = [] { return 1; };
    m.toolDrawing = [&drawing] { return drawing; };
    // A two-click line: the first press starts it, the second ends it.
    m.toolMouse = [&](ToolMouseEvent e, const QPoint& client, Qt::KeyboardModifiers) {
        if (e != ToolMouseEvent::LeftDown)
            return;
        imagePoints.push_back(view->transform().ClientToImage(QPointF(client)));
        drawing = !drawing;
    };
    ASSERT_TRUE(view->OnCommand(31017)); // line
    QMdiSubWindow* sub = area.activeSubWindow();
    ASSERT_NE(sub, nullptr);

    for (const bool whileDrawing : {false, true}) {
        SCOPED_TRACE(whileDrawing);
        sub->resize(820, 640);
        Drain();
        imagePoints.clear();
        const QPoint start = view->transform().origin + QPoint(10, 10);
        const QPoint end = view->transform().origin + QPoint(100, 60);
        const QPoint before = view->transform().origin;
        if (whileDrawing)
            Click(view->viewport(), start, Qt::LeftButton);
        sub->resize(820 - 260, 640);
        Drain();
        if (!whileDrawing) {
            // Nothing drawn: the image is centred in the narrower view at once.
            EXPECT_NEAR(view->transform().origin.x(), before.x() - 130, 1);
            continue;
        }
        EXPECT_EQ(view->transform().origin, before);
        Click(view->viewport(), end, Qt::LeftButton);
        ASSERT_EQ(imagePoints.size(), 2u);
        EXPECT_EQ(imagePoints[0], QPointF(10, 10));
        EXPECT_EQ(imagePoints[1], QPointF(100, 60));
        EXPECT_FALSE(drawing);
        EXPECT_NEAR(view->transform().origin.x(), before.x() - 130, 1);
    }
}

TEST_F(ViewActivationTest, DivideDrawsItsCellSizeAsTheGridSpacing)
{
    CScopeView* view = OpenPattern(100, 100);
    EXPECT_EQ(view->OnCheckCommand(ViewCmd::GridNone), true);
    EXPECT_EQ(view->OnUpdateCommand(ViewCmd::GridDivide), true);
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* divide = dynamic_cast<CDivideDlg*>(dlg);
        ASSERT_NE(divide, nullptr);
        divide->edit()->setText(QStringLiteral("40"));
        divide->accept();
    });
    ASSERT_TRUE(view->OnCommand(ViewCmd::GridDivide));
    EXPECT_EQ(view->gridStyle(), 3);
    EXPECT_EQ(view->OnCheckCommand(ViewCmd::GridDivide), true);
    EXPECT_EQ(view->OnCheckCommand(ViewCmd::GridNone), false);

    // Burnt into a black 100 x 100 image: lines at 40 and 80 in both directions.
    PackedDibPtr black = AllocateDib(100, 100, 24);
    view->DrawGrid(black.get(), 0, 0);
    const cv::Mat burnt = Pixels(black.get());
    cv::Mat expected(100, 100, CV_8UC3, cv::Scalar::all(0));
    for (int at : {40, 80}) {
        expected.col(at).setTo(cv::Scalar(0, 0, 255));
        expected.row(at).setTo(cv::Scalar(0, 0, 255));
    }
    EXPECT_TRUE(Same(burnt, expected));

    // Manual grids drop the divided line.
    ASSERT_TRUE(view->OnCommand(ViewCmd::GridManual));
    EXPECT_TRUE(view->gridLines().empty());
    EXPECT_EQ(view->OnCheckCommand(ViewCmd::GridManual), true);
}

// A SER file's bit depth in the status bar: a monochrome file's is that of its one plane (its
// frames are shown as pictures of three equal samples, 36 bits for 12), a colour file's the
// bits of a shown pixel. The files are written here by the published header layout.
TEST_F(ViewActivationTest, SerBitDepthInTheStatusBar)
{
    TheViewServices().astronomy = true;
    const struct {
        const char* name;
        int32_t colorId, depth;
        const char* shown;
    } cases[] = {{"mono12.ser", 0, 12, "Bit Depth: 12"},
                 {"mono8.ser", 0, 8, "Bit Depth: 8"},
                 {"bayer12.ser", 8, 12, "Bit Depth: 36"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            char header[178] = {};
            std::memcpy(header, "LUCAM-RECORDER", 14);
            // Camera id, colour id, byte order, width, height, depth, frames.
            const int32_t fields[] = {0, c.colorId, 0, 8, 8, c.depth, 1};
            std::memcpy(header + 14, fields, sizeof fields);
            out.write(header, sizeof header);
            out.write(QByteArray(8 * 8 * (c.depth > 8 ? 2 : 1), '\x10'));
        }
        CScopeView* view = OpenFrame()->view();
        ASSERT_EQ(view->LoadFile(path), 1);
        EXPECT_EQ(view->StatusPaneText(283), QString::fromLatin1(c.shown));
    }
}
