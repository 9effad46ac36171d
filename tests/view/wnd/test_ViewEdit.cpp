// The image window as a user drives it: selecting with the mouse, crop, flip, rotate, undo and
// redo through the history pane, the enable rules of deep-colour images, the pipette read-out
// and the notice when undo memory runs short. Results are checked in pixels against OpenCV.
#include "platform/i18n/I18n.h"
#include "platform/win/FileNameText.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "view/UndoHistory.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/FileNameDlg.h"
#include "view/wnd/GridContextMenu.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeRuler.h"
#include "view/wnd/ScopeView.h"
#include "view/wnd/UrImplPane.h"

#include "ViewWindowTest.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <memory>

namespace {

// Drives a view window with synthetic mouse events and command ids, then compares the image, the
// history rows and the reported texts with results worked out separately. The fixture replaces the
// global view services with lambdas that record messages and the pixel read-out, and resets them
// in TearDown. OpenPattern saves and loads a known picture, sets 100 % zoom so that one client
// pixel is one image pixel, and ties the history pane to the view. Drag adds the image's origin to
// image points before sending them to the viewport. EditPixels turns the stored bitmap into a
// matrix that SamePixels compares exactly.
const auto* const kViewEditApp = ::testing::AddGlobalTestEnvironment(new WidgetApp);

// Pixel (x, y) is (x mod 251, y mod 241, 60) in BGR, top row first.
cv::Mat EditPattern(int w, int h)
{
    // The moduli leave neighbouring columns and rows with different values, so a shift by one
    // pixel shows up. Column 149 at row 40 is BGR (149, 40, 60), for example; columns repeat from
    // x = 251 on.
    cv::Mat m(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.at<cv::Vec3b>(y, x) = cv::Vec3b(uint8_t(x % 251), uint8_t(y % 241), 60);
    return m;
}

// The view's image as a top-down BGR matrix (24-bit images).
cv::Mat EditPixels(const PackedDib* dib)
{
    const int w = dib->header.biWidth;
    const int h = std::abs(dib->header.biHeight);
    cv::Mat m(h, w, CV_8UC3);
    // Stored rows count from the bottom, so top row 0 of an 80-row image is stored row 79. Copying
    // w * 3 bytes leaves out the padding that rounds a bitmap row up to four bytes.
    for (int y = 0; y < h; ++y)
        std::memcpy(m.ptr(y), DibStoredRow(dib, h - 1 - y), size_t(w) * 3);
    return m;
}

// The sizes are compared first because cv::norm raises an error on matrices of different size. A
// largest difference of 0 means that every channel of every pixel is equal.
bool SamePixels(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// Sends one event straight to the widget and returns once it has been handled. Qt reports no
// button as the cause of a move, so only held tells a drag from plain hovering; for a release,
// held must no longer contain the button.
void Mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButtons held)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Owns the history pane and the record of what the view reported. The service lambdas capture the
// fixture, so they must not outlive it.
class ViewEditTest : public ViewWindowTest {
protected:
    void SetUp() override
    {
        ViewWindowTest::SetUp();
        ViewServices& s = TheViewServices();
        // Answers OK at once and keeps the text, so a notice cannot block the run and can be
        // checked afterwards.
        s.messageBox = [this](const QString& text, uint32_t, QWidget*) {
            shown << text;
            return MsgBox::IdOk;
        };
        s.setStatusText = [this](uint32_t id, const QString& text) {
            // Only pane 179, the pixel read-out, is kept; other status texts would overwrite the
            // value under test.
            if (id == 179)
                pixelText = text;
        };
        // Zero does not mean room for nothing: the tests that leave it in place expect their
        // earlier steps to stay available.
        SetUndoMemoryBudget(0);
        pane = std::make_unique<CUrImplPane>();
    }
    void TearDown() override
    {
        // The windows' own teardown runs while the pane and the service lambdas still exist, so a
        // late callback finds a live fixture. The services and the undo budget outlast a single
        // test and are therefore put back last.
        ViewWindowTest::TearDown();
        pane.reset();
        TheViewServices() = ViewServices{};
        SetUndoMemoryBudget(0);
    }
    // PNG is lossless, so the loaded image can be compared with original bit for bit. The file
    // name is fixed: a second call in one test would overwrite both the file and original.
    CScopeView* OpenPattern(int w, int h)
    {
        original = EditPattern(w, h);
        const QString path = dir.filePath(QStringLiteral("p.png"));
        EXPECT_TRUE(cv::imwrite(path.toStdString(), original));
        CScopeView* view = OpenFile(path);
        view->ZoomTo(100);
        CUrImplPane::ShowUndoHistory(view);
        return view;
    }
    // Drags with the left button from one image point to another (zoom 100 %).
    void Drag(CScopeView* view, QPoint from, QPoint to)
    {
        // The origin is read once, before the press, so the drag assumes that the image does not
        // move in the viewport meanwhile.
        const QPoint origin = view->transform().origin;
        QWidget* vp = view->viewport();
        Mouse(vp, QEvent::MouseButtonPress, origin + from, Qt::LeftButton);
        // The move to the halfway point makes this a drag with an intermediate position, not a
        // jump. With from equal to to, both moves stay on the spot and the gesture amounts to a
        // click.
        Mouse(vp, QEvent::MouseMove, origin + (from + to) / 2, Qt::LeftButton);
        Mouse(vp, QEvent::MouseMove, origin + to, Qt::LeftButton);
        Mouse(vp, QEvent::MouseButtonRelease, origin + to, Qt::NoButton);
    }
    // Renders each row as its number and name, with a star before the checked one, which marks the
    // current state: "*3 Flip Horizontal".
    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < pane->list()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = pane->list()->topLevelItem(i);
            rows << QStringLiteral("%1%2 %3")
                        .arg(item->checkState(0) == Qt::Checked ? QStringLiteral("*") : QString())
                        .arg(item->text(1))
                        .arg(item->text(2));
        }
        return rows;
    }

    std::unique_ptr<CUrImplPane> pane;
    // Message box texts in the order they appeared.
    QStringList shown;
    // Latest pixel read-out; it becomes empty when the view clears the pane.
    QString pixelText;
    // The picture last written by OpenPattern, unaffected by edits in the view.
    cv::Mat original;
};

} // namespace

TEST_F(ViewEditTest, SelectCropFlipUndoRedo)
{
    CScopeView* view = OpenPattern(120, 80);
    EXPECT_EQ(view->OnUpdateCommand(ViewCmd::Crop), false); // no selection yet

    ASSERT_TRUE(view->OnCommand(ViewCmd::ImageSelectMode));
    EXPECT_EQ(view->mouseMode(), MouseImageSelect);
    Drag(view, {50, 60}, {10, 20}); // drawn from the bottom right: normalised
    // The corners (50, 60) and (10, 20) give left 10, top 20 and 40 by 40, although the drag ran
    // up and to the left.
    EXPECT_EQ(view->selection(), QRectF(10, 20, 40, 40));
    ASSERT_EQ(view->OnUpdateCommand(ViewCmd::Crop), true);

    ASSERT_TRUE(view->OnCommand(ViewCmd::Crop));
    const cv::Mat cropped = original(cv::Rect(10, 20, 40, 40)).clone();
    EXPECT_TRUE(SamePixels(EditPixels(view->image()), cropped));
    EXPECT_FALSE(view->hasFlag(ViewFlag::SelectionShown));
    // The view remembers where its top-left pixel lay in the uncropped picture; undo and redo have
    // to restore this along with the pixels.
    EXPECT_EQ(view->cropOrigin(), QPoint(10, 20));

    ASSERT_TRUE(view->OnCommand(ViewCmd::FlipHorizontal));
    cv::Mat flipped;
    // Flip code 1 mirrors left to right; code 0, used further down, turns the picture upside down.
    cv::flip(cropped, flipped, 1);
    EXPECT_TRUE(SamePixels(EditPixels(view->image()), flipped));
    EXPECT_EQ(Rows(), (QStringList{"1 Open", "2 Crop", "*3 Flip Horizontal"}));
    EXPECT_TRUE(view->hasFlag(ViewFlag::ImageModified));

    // Undo from the pane's toolbar, twice: the unedited image with the first origin.
    pane->UpdateButtons();
    // A disabled action ignores trigger(), so a stale button would otherwise show up only as a
    // puzzling pixel mismatch.
    ASSERT_TRUE(pane->undoAction()->isEnabled());
    pane->undoAction()->trigger();
    EXPECT_TRUE(SamePixels(EditPixels(view->image()), cropped));
    pane->undoAction()->trigger();
    EXPECT_TRUE(SamePixels(EditPixels(view->image()), original));
    EXPECT_EQ(view->cropOrigin(), QPoint(0, 0));
    EXPECT_FALSE(pane->undoAction()->isEnabled());
    // Undone steps stay listed for redo; only the mark moves.
    EXPECT_EQ(Rows(), (QStringList{"*1 Open", "2 Crop", "3 Flip Horizontal"}));

    // Redo through the view's command, then a double click on the last row.
    ASSERT_TRUE(view->OnCommand(ViewCmd::Redo));
    EXPECT_TRUE(SamePixels(EditPixels(view->image()), cropped));
    EXPECT_EQ(view->cropOrigin(), QPoint(10, 20));
    // The index counts from 0, so 2 is the row numbered 3.
    GoToUndoStep(view, 2);
    EXPECT_TRUE(SamePixels(EditPixels(view->image()), flipped));

    // An edit after undo drops the redo tail.
    UndoStepBack(view);
    // The current state is the crop again, so the rotation takes the place of the flip as step 3.
    // The crop is square, which keeps the size at 40 x 40 and leaves only the pixels to prove the
    // turn.
    ASSERT_TRUE(view->OnCommand(ViewCmd::Rotate90));
    cv::Mat turned;
    cv::rotate(cropped, turned, cv::ROTATE_90_CLOCKWISE);
    EXPECT_TRUE(SamePixels(EditPixels(view->image()), turned));
    EXPECT_EQ(Rows(), (QStringList{"1 Open", "2 Crop", QString::fromUtf8("*3 Rotate: 90°")}));
}

TEST_F(ViewEditTest, SelectionHandlesMoveAndClampToTheImage)
{
    CScopeView* view = OpenPattern(120, 80);
    view->OnCommand(ViewCmd::ImageSelectMode);
    Drag(view, {10, 10}, {30, 40});
    ASSERT_EQ(view->selection(), QRectF(10, 10, 20, 30));
    // The body moves the whole rectangle, held inside the image.
    Drag(view, {20, 25}, {200, 25});
    // A shift by 180 would put the left edge at 190; with a width of 20 in a 120-pixel image it
    // stops at 100. The size and the vertical position stay as they were.
    EXPECT_EQ(view->selection(), QRectF(100, 10, 20, 30));
    // The bottom-right handle past the top-left corner swaps the edges.
    Drag(view, {120, 40}, {90, 5});
    // The opposite corner (100, 10) stays fixed while the handle goes to (90, 5), so the edges are
    // reordered to left 90, top 5, width 10 and height 5.
    EXPECT_EQ(view->selection(), QRectF(90, 5, 10, 5));
    // A click without a drag makes no selection; right button clears it.
    view->OnCommand(ViewCmd::SelectNone);
    Drag(view, {60, 60}, {60, 60});
    EXPECT_FALSE(view->hasFlag(ViewFlag::SelectionShown));
    view->OnCommand(ViewCmd::SelectAll);
    EXPECT_EQ(view->selection(), QRectF(0, 0, 120, 80));
}

TEST_F(ViewEditTest, DeepColourKeepsOnlyTheCommandsThatKnowIt)
{
    auto* frame = new CScopeFrame(ViewStill);
    area.addSubWindow(frame)->show();
    CScopeView* view = frame->view();
    // 48 bits per pixel are three 16-bit samples. The value 1000 does not fit in a byte, so
    // handling the samples as 8-bit would lose it.
    PackedDibPtr deep = AllocateDib(8, 6, 48);
    auto* samples = reinterpret_cast<uint16_t*>(DibBits(deep.get()));
    samples[0] = 1000; // bottom-left pixel's blue
    ShowImageInView(view, std::move(deep), {}, 1, 1, QString(), nullptr, false, 0);
    // A selection is present so that Crop is refused because of the colour depth and not for want
    // of an area.
    view->SetSelection(QRectF(1, 1, 3, 3));
    const std::pair<uint32_t, bool> rules[] = {
        {ViewCmd::FlipHorizontal, true}, {ViewCmd::FlipVertical, true},
        {ViewCmd::Invert, true},         {ViewCmd::GrayScale, false},
        {ViewCmd::AutoContrast, false},  {ViewCmd::AutoLevel, false},
        {ViewCmd::Rotate90, false},      {ViewCmd::Rotate180, false},
        {ViewCmd::Rotate270, false},     {ViewCmd::Crop, false}};
    for (const auto& [id, enabled] : rules)
        EXPECT_EQ(view->OnUpdateCommand(id), enabled) << id;
    // A refused command does nothing even when invoked.
    view->OnCommand(ViewCmd::Crop);
    EXPECT_EQ(view->image()->header.biWidth, 8);
    view->OnCommand(ViewCmd::FlipVertical);
    // With six rows, stored row 5 is the top one, where the flip must have brought the marked
    // bottom-left pixel.
    const auto* top = reinterpret_cast<const uint16_t*>(DibStoredRow(view->image(), 5));
    EXPECT_EQ(top[0], 1000);
    // The opened state and the flip; the refused crop must not leave a step behind.
    EXPECT_EQ(FindUndoHistory(view).count(), 2);
}

TEST_F(ViewEditTest, GreyScaleOnlyForColourAndPipetteReadsPixels)
{
    CScopeView* view = OpenPattern(60, 40);
    EXPECT_EQ(view->OnUpdateCommand(ViewCmd::GrayScale), true);
    view->OnCommand(ViewCmd::PipetteMode);
    const QPoint origin = view->transform().origin;
    Mouse(view->viewport(), QEvent::MouseMove, origin + QPoint(33, 17), Qt::NoButton);
    // The pattern holds BGR (33, 17, 60) at this point, and the text lists the channels in RGB
    // order.
    EXPECT_EQ(pixelText, "RGB: 60, 17, 33");
    Mouse(view->viewport(), QEvent::MouseMove, origin + QPoint(-5, 17), Qt::NoButton);
    // Five pixels left of the image there is nothing to read, so the old value must not linger.
    EXPECT_EQ(pixelText, "");
    ASSERT_TRUE(view->OnCommand(ViewCmd::GrayScale));
    // Grey scale stores one byte per pixel, and the command then disables itself because no colour
    // is left.
    EXPECT_EQ(view->image()->header.biBitCount, 8);
    EXPECT_EQ(view->OnUpdateCommand(ViewCmd::GrayScale), false);
}

TEST_F(ViewEditTest, ShortUndoMemoryDropsOldStepsAndSaysSoOnce)
{
    CScopeView* view = OpenPattern(100, 100);
    const uint64_t one = uint64_t(DibTotalSize(view->image()));
    // Room for two and a half images. The opened and the inverted state fit; the vertical flip
    // makes three, so the oldest goes and the notice appears. The horizontal flip drops another
    // one without a second notice.
    SetUndoMemoryBudget(2 * one + one / 2);
    view->OnCommand(ViewCmd::Invert);
    EXPECT_TRUE(shown.isEmpty());
    view->OnCommand(ViewCmd::FlipVertical);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("1 oldest"))) << shown[0].toStdString();
    view->OnCommand(ViewCmd::FlipHorizontal);
    EXPECT_EQ(shown.size(), 1);
    // The oldest state left is the inverted image: undo goes no further.
    EXPECT_EQ(FindUndoHistory(view).count(), 2);
    UndoStepBack(view);
    // Undoing the horizontal flip leaves the inverted picture upside down. The state before that
    // has been dropped, so the next step back returns false.
    cv::Mat inverted = cv::Scalar::all(255) - original;
    cv::flip(inverted, inverted, 0);
    EXPECT_TRUE(SamePixels(EditPixels(view->image()), inverted));
    EXPECT_FALSE(UndoStepBack(view));
}

TEST_F(ViewEditTest, RulerTicksAndALineDraggedOutOfTheRuler)
{
    CScopeView* view = OpenPattern(400, 300);
    CScopeFrame* frame = view->frame();
    CScopeRuler* ruler = frame->horizontalRuler();
    Drain();
    const QPoint origin = view->transform().origin;
    // The ruler and the viewport are different widgets with different left edges, so positions are
    // converted through global coordinates.
    auto rulerX = [&](int clientX) {
        return ruler->mapFromGlobal(view->viewport()->mapToGlobal(QPoint(clientX, 0))).x();
    };
    // Uncalibrated at 100 %: long ticks (reaching row 1) every 100 pixels, short ones between.
    const QImage shot = ruler->grab().toImage();
    // Five pixels into the scale no long tick reaches row 1, so this pixel supplies the plain
    // ruler colour for the comparisons.
    const QRgb background = shot.pixel(rulerX(origin.x() + 5), 1);
    for (const int x : {0, 100, 200, 300})
        EXPECT_NE(shot.pixel(rulerX(origin.x() + x), 1), background) << x;
    EXPECT_EQ(shot.pixel(rulerX(origin.x() + 50), 1), background);
    // The short tick at 50 is missing in row 1 but present near the bottom edge, which separates
    // the two lengths.
    EXPECT_NE(shot.pixel(rulerX(origin.x() + 50), ruler->height() - 3), background);

    // Manual grids: a vertical line dragged from the start of the scale onto image x 150.
    ASSERT_TRUE(view->OnCommand(ViewCmd::GridManual));
    // The view's left edge in ruler coordinates. Pressing one pixel inside it starts a new line;
    // releasing ten pixels before it is off the image.
    const int start = view->mapTo(frame, QPoint(0, 0)).x() - ruler->x();
    Mouse(ruler, QEvent::MouseButtonPress, QPoint(start + 1, 10), Qt::LeftButton);
    Mouse(ruler, QEvent::MouseMove, QPoint(rulerX(origin.x() + 80), 10), Qt::LeftButton);
    Mouse(ruler, QEvent::MouseMove, QPoint(rulerX(origin.x() + 150), 10), Qt::LeftButton);
    Mouse(ruler, QEvent::MouseButtonRelease, QPoint(rulerX(origin.x() + 150), 10), Qt::NoButton);
    ASSERT_EQ(view->gridLines().size(), 1u);
    // The position is kept in image pixels, not in ruler or screen coordinates.
    EXPECT_EQ(view->gridLines()[0].position, 150);
    EXPECT_EQ(view->gridLines()[0].flags, 1);
    // The line is already in the profile at this point, without the window having been closed.
    EXPECT_EQ(profile->getBinary("Ruler", "GridLineV2")->size(), 16);
    // Drawn over the image in the grid colour (red by default), only in that column.
    const QImage drawn = view->viewport()->grab().toImage();
    EXPECT_EQ(drawn.pixel(origin.x() + 150, origin.y() + 40), qRgb(255, 0, 0));
    // The neighbouring column still has the pattern's colour, BGR (149, 40, 60), so the line is
    // one pixel wide on this side.
    EXPECT_EQ(drawn.pixel(origin.x() + 149, origin.y() + 40), qRgb(60, 40, 149));
    // Dragged back off the image, the line goes.
    const int mark = ruler->mapFromGlobal(QPoint(view->GetGridLineMarks(true).at(0), 0)).x();
    // Pressing on the line's own mark picks it up again; the release alone is enough to move it
    // off the image.
    Mouse(ruler, QEvent::MouseButtonPress, QPoint(mark, 10), Qt::LeftButton);
    Mouse(ruler, QEvent::MouseButtonRelease, QPoint(start - 10, 10), Qt::NoButton);
    EXPECT_TRUE(view->gridLines().empty());
    // Auto grids: the regular grid every 100 pixels at 100 %.
    view->OnCommand(ViewCmd::GridAuto);
    const QImage regular = view->viewport()->grab().toImage();
    // Sampling 7 pixels away from the crossing line tests each direction by itself. The point (7,
    // 7) lies on neither and keeps the pattern's colour.
    EXPECT_EQ(regular.pixel(origin.x() + 100, origin.y() + 7), qRgb(255, 0, 0));
    EXPECT_EQ(regular.pixel(origin.x() + 7, origin.y() + 200), qRgb(255, 0, 0));
    EXPECT_EQ(regular.pixel(origin.x() + 7, origin.y() + 7), qRgb(60, 7, 7));
}

TEST_F(ViewEditTest, ExportDrawsTheOverlaysIntoA24BitCopy)
{
    CScopeView* view = OpenPattern(64, 48);
    // Nobody is there to answer an options dialog, so the command has to run straight through to
    // the callback.
    profile->writeInt("ExportOptions", "ShowDlg", 0);
    EXPECT_EQ(view->OnUpdateCommand(ViewCmd::MergeToImage), false); // no shapes
    view->measurements().shapeCount = [] { return 1; };
    // Drawing goes through the given transform, so the same callback serves the screen and the
    // export. From (10, 12) to (15, 17) it must cover exactly 5 x 5 image pixels.
    view->measurements().draw = [](QPainter& p, const ViewTransform& t) {
        p.fillRect(QRectF(t.ImageToClient({10, 12}), t.ImageToClient({15, 17})), Qt::blue);
    };
    EXPECT_EQ(view->OnUpdateCommand(ViewCmd::MergeToImage), true);
    PackedDibPtr opened;
    // The callback only borrows the bitmap, so it takes a copy to look at after the command
    // returns.
    TheViewServices().openImageAsNew = [&](const PackedDib* d) { opened = CopyDib(d); };
    ASSERT_TRUE(view->OnCommand(ViewCmd::MergeToImage));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->header.biBitCount, 24);
    cv::Mat expected = original.clone();
    // Qt's blue is (255, 0, 0) in the matrix's BGR order.
    expected(cv::Rect(10, 12, 5, 5)).setTo(cv::Scalar(255, 0, 0));
    EXPECT_TRUE(SamePixels(EditPixels(opened.get()), expected));
    // The view's own image is untouched.
    EXPECT_TRUE(SamePixels(EditPixels(view->image()), original));
}

TEST_F(ViewEditTest, ExternalProgramGetsThePathAsOneArgument)
{
    // A program that writes each argument it got, ended by a NUL.
    const QString out = dir.filePath(QStringLiteral("args.txt"));
    const QString script = dir.filePath(QStringLiteral("show-args"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The quoted "$@" passes each argument on whole. QString::arg replaces only %1 here and
        // leaves the %s for printf alone. The inner block closes the file, so the whole script is
        // on disk before it is started.
        f.write(
            QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\" >> '%1'; done\n")
                .arg(out)
                .toUtf8());
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    struct Case {
        const char* what;
        QByteArray name;
    };
    const Case cases[] = {
        {"a name that a shell would split and run", "a b; touch pwned $(touch pwned2).png"},
        {"a name whose bytes are not text", "bad\xff\xfe" "shot\xe9.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The script appends, so output left from the previous case would come before this one's.
        QFile::remove(out);
        // The path is put together as bytes and decoded only for the call, so the second name
        // tests that bytes which are not valid UTF-8 survive the way through QString and back. No
        // such file needs to exist.
        const QByteArray image = EncodeFileNameQt(dir.path()) + '/' + c.name;
        ASSERT_TRUE(StartExternalProgram(script, DecodeFileNameQt(image)));
        QDeadlineTimer deadline(10000);
        // The program runs on its own, so its output is awaited up to ten seconds; the extra byte
        // is the closing NUL. Length alone proves little, since "a b" split in two would also give
        // four bytes, so the content is compared afterwards.
        while (QFileInfo(out).size() < image.size() + 1 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QFile result(out);
        ASSERT_TRUE(result.open(QIODevice::ReadOnly));
        EXPECT_EQ(result.readAll(), image + '\0');
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pwned2"))));
    // Had a shell read the first name, its touch command would have left this file.
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
    EXPECT_FALSE(StartExternalProgram(QString(), dir.filePath(QStringLiteral("a.png"))));
}

TEST_F(ViewEditTest, RenameRefusesForbiddenCharactersAndCutsLongNames)
{
    CFileNameDlg bad(QStringLiteral("Rename"), QStringLiteral("x"));
    bad.edit()->setText(QStringLiteral("a?b"));
    bad.accept();
    // accept() is called without exec(), so the result stays at its initial 0 unless the dialog
    // really accepts the name.
    EXPECT_EQ(bad.result(), 0);
    ASSERT_EQ(shown.size(), 1);
    // Comparing with the looked-up text keeps the check independent of the interface language.
    EXPECT_EQ(shown[0], i18n_string(QStringLiteral("ids_filenr")));
    CFileNameDlg dots(QStringLiteral("Rename"), QStringLiteral("x"));
    dots.edit()->setText(QStringLiteral(" .. "));
    dots.accept();
    EXPECT_EQ(dots.result(), 0);
    ASSERT_EQ(shown.size(), 2);
    // Spaces around the dots do not help: the name is refused, with a message different from the
    // one for forbidden characters.
    EXPECT_EQ(shown[1], i18n_string(QStringLiteral("ids_filenamedots")));
    CFileNameDlg longName(QStringLiteral("Rename"), QStringLiteral("x"));
    longName.edit()->setText(QString(300, u'n'));
    longName.accept();
    EXPECT_EQ(longName.result(), int(QDialog::Accepted));
    // A name of 300 characters is shortened to 259 and accepted, not refused.
    EXPECT_EQ(longName.acceptedName().size(), 259);

    auto* frame = new CScopeFrame(ViewStill);
    area.addSubWindow(frame)->show();
    CScopeView* view = frame->view();
    ShowImageInView(view, AllocateDib(4, 4, 24), {}, 1, 1, QString(), nullptr, false, 0);
    EXPECT_EQ(view->OnUpdateCommand(ViewCmd::Rename), true);
    view->RenameDocument(QStringLiteral("Sample 7"));
    // A picture without a file takes the bare name as its path, and the view notes that the user
    // chose it.
    EXPECT_EQ(view->documentPath(), "Sample 7");
    EXPECT_TRUE(view->userNamed());
    EXPECT_TRUE(frame->windowTitle().startsWith(QStringLiteral("Sample 7")));
}

TEST_F(ViewEditTest, UndoRowsDragOutTheirPictures)
{
    CScopeView* view = OpenPattern(60, 40);
    view->SetSelection(QRectF(5, 6, 20, 10));
    ASSERT_TRUE(view->OnCommand(ViewCmd::Crop));
    ASSERT_TRUE(view->OnCommand(ViewCmd::FlipVertical));
    // Each row drags the state it stands for; the unedited picture is there for row 0.
    const cv::Mat cropped = original(cv::Rect(5, 6, 20, 10)).clone();
    const PackedDib* first = pane->StepImageForDrag(0);
    ASSERT_TRUE(first);
    EXPECT_TRUE(SamePixels(EditPixels(first), original));
    const PackedDib* second = pane->StepImageForDrag(1);
    ASSERT_TRUE(second);
    EXPECT_TRUE(SamePixels(EditPixels(second), cropped));
    // Three states exist, so rows 0 to 2 are valid. One past the end and the usual "no row" index
    // of -1 both give null.
    EXPECT_EQ(pane->StepImageForDrag(3), nullptr);
    EXPECT_EQ(pane->StepImageForDrag(-1), nullptr);
}

TEST_F(ViewEditTest, MergeToImageCarriesScaleAndCapturedFlag)
{
    CScopeView* view = OpenPattern(32, 24);
    profile->writeInt("ExportOptions", "ShowDlg", 0);
    view->SetPixelScale(2500.0);
    view->measurements().shapeCount = [] { return 1; };
    // Nothing is drawn, so the exported pixels must equal the original; the shape count of 1 is
    // what enables the command.
    view->measurements().draw = [](QPainter&, const ViewTransform&) {};
    PackedDibPtr opened;
    double scale = 0;
    // Starts as true so that the final false can only have come from the callback.
    bool captured = true;
    TheViewServices().openRenderedImage = [&](PackedDibPtr image, const CaptureMetadata&,
                                              bool isCaptured, double pixelScale) {
        // This callback receives ownership of the picture, so it is moved and not copied.
        opened = std::move(image);
        captured = isCaptured;
        scale = pixelScale;
    };
    ASSERT_TRUE(view->OnCommand(ViewCmd::MergeToImage));
    ASSERT_TRUE(opened);
    EXPECT_TRUE(SamePixels(EditPixels(opened.get()), original));
    EXPECT_DOUBLE_EQ(scale, 2500.0);
    EXPECT_FALSE(captured); // opened from a file
}

TEST_F(ViewEditTest, PathCommandsNameTheFile)
{
    CScopeView* view = OpenPattern(16, 16);
    for (uint32_t id :
         {ViewCmd::CopyFullPath, ViewCmd::OpenContainingFolder, ViewCmd::FileProperties})
        EXPECT_EQ(view->OnUpdateCommand(id), true) << id;
    ASSERT_TRUE(view->OnCommand(ViewCmd::CopyFullPath));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), dir.filePath(QStringLiteral("p.png")));

    // An unsaved picture has no file to show.
    auto* frame = new CScopeFrame(ViewStill);
    area.addSubWindow(frame)->show();
    CScopeView* unsaved = frame->view();
    // The second view gets its own copy because the first still owns its image; the null path is
    // what makes it unsaved.
    unsaved->ShowImage(CopyDib(view->image()), {}, 0, 0, QString(), nullptr, false, 0);
    EXPECT_EQ(unsaved->OnUpdateCommand(ViewCmd::FileProperties), false);
    EXPECT_EQ(unsaved->OnUpdateCommand(ViewCmd::OpenContainingFolder), false);
}

TEST_F(ViewEditTest, RulerUnitItemsLeaveTheFrameCommandsAlone)
{
    CScopeView* view = OpenPattern(8, 8);
    std::vector<ViewLengthUnit> units;
    // Twenty units are more than the menu offers, so the test shows where the list is cut off.
    for (int k = 0; k < 20; ++k)
        units.push_back({QStringLiteral("u%1").arg(k), QStringLiteral("a%1").arg(k), 1.0 + k});
    // -1 stands for "not called", as unit indexes start at 0.
    int32_t unit = -1;
    TheViewServices().lengthUnits = [&] { return units; };
    TheViewServices().currentLengthUnit = [] { return 0; };
    TheViewServices().setCurrentLengthUnit = [&](int32_t k) { unit = k; };

    std::unique_ptr<QMenu> menu(BuildGridContextMenu(view, nullptr));
    QStringList ids;
    QMenu* unitMenu = menu->actions().front()->menu();
    ASSERT_TRUE(unitMenu);
    for (QAction* item : unitMenu->actions())
        if (!item->isSeparator())
            ids << item->text();
    // EditPixels and units 1 to 11: the numbers the main frame takes as unit choices.
    ASSERT_EQ(ids.size(), 12);
    // The first item is the pixel choice and the other eleven are u1 to u11; u12 to u19 are left
    // out.
    EXPECT_EQ(ids.back(), "u11 (a11)");

    // This id selects unit 11. Counting on, unit 12 would land on 31174, which belongs to another
    // command, hence the cut-off.
    EXPECT_TRUE(view->OnCommand(31173));
    EXPECT_EQ(unit, 11);
    // Cleared so that a wrongly handled id below cannot hide behind the earlier 11.
    unit = -1;
    // Customize Toolbar and the unit customisation stay the main frame's.
    EXPECT_FALSE(view->OnCommand(31174));
    EXPECT_FALSE(view->OnCommand(31175));
    EXPECT_EQ(unit, -1);
}
