// The image view in its frame: loading every format, damaged files, zoom and scrolling, painting,
// saving, the close question and SER files.
#include "multiimage/wnd/DialogColorComposite.h"
#include "platform/i18n/I18n.h"
#include "platform/imgora/Imgora.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "view/DocumentTitle.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/CompositeOfViews.h"
#include "view/wnd/ImageViewList.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include "ViewWindowTest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include <opencv2/imgcodecs.hpp>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

const auto* const kScopeViewApp = ::testing::AddGlobalTestEnvironment(new WidgetApp);

class ViewTest : public ViewWindowTest {
protected:
    void SetUp() override
    {
        ViewWindowTest::SetUp();
        hub = std::make_unique<MessageWindow>();
        hub->onMessage(ViewMsg::SerFrameIndex, [this](WindowMessage& m) -> intptr_t {
            serIndex.emplace_back(int(m.wParam), int(m.lParam));
            return 0;
        });
        ViewServices& s = TheViewServices();
        s = ViewServices{};
        s.profile = profile.get();
        s.mainFrame = hub->handle();
        s.ctrlZoom = false;
        s.fitZoom = [](int32_t, int32_t) { return ZoomRatio{1, 2}; };
        s.addRecentFile = [this](const QString& p) { recent << p; };
        s.messageBox = [this](const QString& text, uint32_t, QWidget*) {
            shown << text;
            return answers.isEmpty() ? MsgBox::IdOk : answers.takeFirst();
        };
    }
    void TearDown() override
    {
        ViewWindowTest::TearDown();
        PromptSaveAnswer = 0;
    }
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    std::unique_ptr<MessageWindow> hub;
    QStringList shown, recent;
    QList<int> answers;
    std::vector<std::pair<int, int>> serIndex;
};

} // namespace

TEST_F(ViewTest, OpensEveryFormat)
{
    const cv::Mat picture = ViewTestPattern(300, 200);
    cv::Mat deep;
    picture.convertTo(deep, CV_16U, 257);
    const struct {
        const char* name;
        cv::Mat data;
        int bits;
    } cases[] = {
        {"p.png", picture, 24},
        {"p.jpg", picture, 24},
        {"p.tif", deep, 48},
        {"p.bmp", picture, 24},
        {"p.webp", picture, 24},
        {"p.jp2", picture, 24},
        {"p.pgm", cv::Mat(200, 300, CV_8UC1, cv::Scalar(9)), 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(cv::imwrite(file(c.name).toStdString(), c.data));
        CScopeFrame* frame = OpenFrame();
        CScopeView* view = frame->view();
        EXPECT_EQ(view->LoadFile(file(c.name)), 1);
        ASSERT_NE(view->image(), nullptr);
        EXPECT_EQ(view->imageSize(), QSize(300, 200));
        EXPECT_EQ(view->image()->header.biBitCount, c.bits);
        EXPECT_EQ(view->zoom(), (ZoomRatio{1, 2}));
        EXPECT_TRUE(view->hasFlag(ViewFlag::LoadedFromFile));
        EXPECT_FALSE(view->hasFlag(ViewFlag::ImageModified));
        EXPECT_EQ(frame->windowTitle(), QString::fromLatin1(c.name));
        EXPECT_EQ(recent.back(), file(c.name));
        EXPECT_EQ(FindImageViewByPath(file(c.name)), view);
        // Another spelling of the same file finds it; another letter case is another file.
        EXPECT_EQ(FindImageViewByPath(QFileInfo(file(c.name)).path() + "/./" + c.name), view);
        EXPECT_EQ(FindImageViewByPath(file(c.name).toUpper()), nullptr);
    }
    EXPECT_TRUE(shown.isEmpty());

    // A ".tft" with measurements: the blob is kept for the measurement controller.
    PackedDibPtr block = AllocateDib(4, 4, 24);
    std::vector<uint8_t> blob = {1, 2, 3};
    ImageSaveInfo info{};
    info.saveOption1 = 0;
    info.measureBlob = blob.data();
    info.measureBlobSize = 3;
    ASSERT_NE(Imgora_Save(file("m.tft").toStdU16String().c_str(), block.get(), &info), 0);
    CScopeView* view = OpenFrame()->view();
    EXPECT_EQ(view->LoadFile(file("m.tft")), 1);
    EXPECT_EQ(view->tftVariant(), 0);
    EXPECT_EQ(view->loadedMeasureBlob(), blob);
}

TEST_F(ViewTest, DamagedFileSaysWhyAndClosesItsWindow)
{
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(cv::imencode(".jpg", ViewTestPattern(64, 64), jpeg));
    QFile out(file("cut.jpg"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(reinterpret_cast<const char*>(jpeg.data()), qint64(jpeg.size() / 2));
    out.close();

    QPointer<CScopeFrame> frame = OpenFrame();
    EXPECT_EQ(frame->view()->LoadFile(file("cut.jpg")), 0);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], QStringLiteral("The file cannot be opened\nThe image data ends early: the "
                                       "file is truncated.\n") +
                            file("cut.jpg"));
    Drain();
    EXPECT_TRUE(frame.isNull());
    EXPECT_TRUE(recent.isEmpty());
}

TEST_F(ViewTest, ZoomScrollAndPaint)
{
    ASSERT_TRUE(cv::imwrite(file("big.png").toStdString(), ViewTestPattern(3000, 2000)));
    CScopeView* view = OpenFrame()->view();
    ASSERT_EQ(view->LoadFile(file("big.png")), 1);
    const QSize client = view->viewport()->size();

    // 100 %: scroll bars over the whole image; centring an image point.
    view->ZoomTo(100);
    EXPECT_EQ(view->zoom(), (ZoomRatio{100, 100}));
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 3000 - client.width());
    view->CentreOnImagePoint({1500, 1000});
    QPoint centre;
    ASSERT_TRUE(view->GetCentreImagePoint(centre));
    EXPECT_NEAR(centre.x(), 1500, 1);
    EXPECT_NEAR(centre.y(), 1000, 1);

    // One step in keeps the centre.
    view->ZoomStep(true);
    EXPECT_EQ(view->zoom(), (ZoomRatio{3, 2}));
    ASSERT_TRUE(view->GetCentreImagePoint(centre));
    EXPECT_NEAR(centre.x(), 1500, 2);
    EXPECT_NEAR(centre.y(), 1000, 2);

    // The paint shows the pixel under the client centre and converts only what is visible.
    const QImage shot = view->viewport()->grab().toImage();
    const QRgb mid = shot.pixel(client.width() / 2, client.height() / 2);
    EXPECT_NEAR(qBlue(mid), 1500 % 251, 2);
    EXPECT_NEAR(qGreen(mid), 1000 % 241, 2);
    EXPECT_LE(view->displayCache().lastConvertedPixels(),
              int64_t(client.width() * 2 / 3 + 300) * (client.height() * 2 / 3 + 300));
    view->ScrollBy({-40, -30});
    view->viewport()->grab();
    EXPECT_EQ(view->displayCache().lastConvertedPixels(), 0);

    // Keys, wheel and middle button.
    QTest::keyClick(view, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(view->zoom(), (ZoomRatio{100, 100}));
    QTest::keyClick(view, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(view->zoom(), (ZoomRatio{50, 100}));
    QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(view->zoom(), (ZoomRatio{6, 10}));
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_EQ(view->zoom(), (ZoomRatio{2, 3}));
    TheViewServices().ctrlZoom = true; // then the plain wheel scrolls
    QApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_EQ(view->zoom(), (ZoomRatio{2, 3}));
    QTest::mouseClick(view->viewport(), Qt::MiddleButton);
    const int fit = std::min(client.width() * 100 / 3000, client.height() * 100 / 2000);
    EXPECT_NEAR(view->zoom().numerator, fit, 2);
    EXPECT_EQ(view->zoom().denominator, 100);
    QTest::mouseClick(view->viewport(), Qt::MiddleButton, Qt::ShiftModifier);
    EXPECT_EQ(view->zoom(), (ZoomRatio{100, 100}));

    // The fixed zoom commands and their states.
    EXPECT_TRUE(view->OnCommand(ViewCmd::Zoom25));
    EXPECT_EQ(view->zoom(), (ZoomRatio{25, 100}));
    EXPECT_EQ(view->OnUpdateCommand(ViewCmd::ActualSize), std::optional<bool>(true));
    view->OnCommand(ViewCmd::ActualSize);
    EXPECT_EQ(view->OnUpdateCommand(ViewCmd::ActualSize), std::optional<bool>(false));
    view->SetZoom({2000, 100});
    EXPECT_EQ(view->zoom(), (ZoomRatio{16, 1}));
}

TEST_F(ViewTest, SaveClearsTheFlagsAndCloseAsksOnce)
{
    ASSERT_TRUE(cv::imwrite(file("s.png").toStdString(), ViewTestPattern(40, 30)));
    QPointer<CScopeFrame> frame = OpenFrame();
    CScopeView* view = frame->view();
    ASSERT_EQ(view->LoadFile(file("s.png")), 1);
    EXPECT_EQ(view->OnUpdateCommand(ViewCmd::FileSave), std::optional<bool>(false));

    // An edit: the title shows it and Save writes the pixels back.
    DibStoredRow(view->mutableImage(), 29)[0] = 250;
    view->OnPixelsEdited(false);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("s.png*"));
    EXPECT_EQ(view->OnUpdateCommand(ViewCmd::FileSave), std::optional<bool>(true));
    EXPECT_TRUE(view->NeedsSaving());
    EXPECT_TRUE(view->OnCommand(ViewCmd::FileSave));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("s.png"));
    EXPECT_EQ(cv::imread(file("s.png").toStdString()).at<cv::Vec3b>(0, 0)[0], 250);

    // The close question: Cancel keeps the window, No closes it without saving.
    view->OnPixelsEdited(false);
    answers = {MsgBox::IdCancel};
    EXPECT_FALSE(frame->QueryClose());
    EXPECT_EQ(shown.back(), i18n_string(QStringLiteral("ids_saveimage")));
    answers = {MsgBox::IdNo};
    EXPECT_TRUE(frame->QueryClose());
    // With the answer of the prompt-save dialog no question is asked: Yes to All saves.
    DibStoredRow(view->mutableImage(), 29)[0] = 5;
    PromptSaveAnswer = 4;
    const qsizetype asked = shown.size();
    EXPECT_TRUE(frame->QueryClose());
    EXPECT_EQ(shown.size(), asked);
    EXPECT_FALSE(view->hasFlag(ViewFlag::ImageModified));
    EXPECT_EQ(cv::imread(file("s.png").toStdString()).at<cv::Vec3b>(0, 0)[0], 5);
    PromptSaveAnswer = 0;

    // A locked file refuses to close.
    view->setFileLocked(true);
    EXPECT_FALSE(frame->QueryClose());
    EXPECT_EQ(shown.back(), i18n_string(QStringLiteral("ids_filelock")));
}

TEST_F(ViewTest, ARecordsImageIsTitledByTheRecordAndNeverSavedIntoItsPrivateCopy)
{
    // The database frame writes a record's image to a private copy with a plain name.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("db-1a2b")));
    const QString copy = dir.filePath(QStringLiteral("db-1a2b/O_Brien.png"));
    ASSERT_TRUE(cv::imwrite(copy.toStdString(), ViewTestPattern(40, 30)));
    CScopeFrame* frame = OpenFrame();
    CScopeView* view = frame->view();
    ASSERT_EQ(view->LoadFile(copy), 1);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("O_Brien.png"));
    view->SetDatabaseKey(QStringLiteral("5f0c"), QStringLiteral("O'Brien.png"));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("*O'Brien.png"));

    DibStoredRow(view->mutableImage(), 29)[0] = 250;
    view->OnPixelsEdited(false);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("*O'Brien.png*"));
    // Save goes to the record: without a connection it says so, and neither the private copy
    // nor the window's changed state is touched.
    EXPECT_FALSE(view->Save());
    EXPECT_EQ(shown.back(), i18n_string(QStringLiteral("ids_dbnotconnected")));
    EXPECT_EQ(cv::imread(copy.toStdString()).at<cv::Vec3b>(0, 0)[0], 0);
    EXPECT_TRUE(view->hasFlag(ViewFlag::ImageModified));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("*O'Brien.png*"));

    // A stored image without a file name keeps the name it was opened under.
    view->SetDatabaseKey(QStringLiteral("5f0c"), QString());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("O_Brien.png*"));
}

TEST(DocumentTitle, DatabaseImages)
{
    EXPECT_EQ(DatabaseDocumentTitle(QStringLiteral("cells 2.tif"), false),
              QStringLiteral("*cells 2.tif"));
    EXPECT_EQ(DatabaseDocumentTitle(QStringLiteral("cells 2.tif"), true),
              QStringLiteral("*cells 2.tif*"));
    EXPECT_EQ(DatabaseDocumentTitle(QString(), true), QString());
}

TEST_F(ViewTest, NewImagesAreNamedAndQuickSaved)
{
    profile->writeString("QuickSave", "Path", dir.filePath(QStringLiteral("quick")));
    CScopeView* first = OpenFrame()->view();
    CScopeView* second = OpenFrame()->view();
    ShowImageInView(first, AllocateDib(20, 10, 24), {}, 0, 0, QString(), nullptr, true, 0);
    ShowImageInView(second, AllocateDib(20, 10, 24), {}, 1, 4, QStringLiteral("*Result"), nullptr,
                    false, 5000);
    EXPECT_EQ(first->documentPath().size(), 4);
    EXPECT_EQ(second->documentPath(), QStringLiteral("Result"));
    EXPECT_EQ(second->zoom(), (ZoomRatio{4, 1}));
    EXPECT_EQ(second->calibrationResolution(), 5000);
    EXPECT_FALSE(second->hasFile());
    EXPECT_TRUE(first->hasFlag(ViewFlag::ImageModified));
    EXPECT_TRUE(first->HoldsTemporaryImage());
    EXPECT_FALSE(second->HoldsTemporaryImage());
    EXPECT_EQ(first->frame()->windowTitle(), first->documentPath() + QLatin1Char('*'));

    // Quick save: a numbered name in the quick-save folder, taken as the document's path.
    EXPECT_EQ(first->OnUpdateCommand(ViewCmd::QuickSave), std::optional<bool>(true));
    first->OnCommand(ViewCmd::QuickSave);
    const QString expected = dir.filePath(
        QStringLiteral("quick/%1.jpg").arg(first->autoNameNumber(), 4, 10, QLatin1Char('0')));
    EXPECT_EQ(first->documentPath(), expected);
    EXPECT_TRUE(QFile::exists(expected));
    EXPECT_TRUE(first->hasFile());
    EXPECT_FALSE(first->NeedsSaving());
    EXPECT_FALSE(first->HoldsTemporaryImage());
    EXPECT_EQ(recent.back(), expected);
}

// A quick-save folder that cannot be made (a read-only home; here its parent is a file, which
// stops the superuser too): the message names the folder and the system's reason.
TEST_F(ViewTest, QuickSaveNamesTheFolderItCannotMakeAndWhy)
{
    QFile blocker(file("home"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString folder = file("home") + QStringLiteral("/Documents/Orbelund");
    profile->writeString("QuickSave", "Path", folder);
    CScopeView* view = OpenFrame()->view();
    ShowImageInView(view, AllocateDib(20, 10, 24), {}, 0, 0, QString(), nullptr, true, 0);
    view->OnCommand(ViewCmd::QuickSave);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], i18n_string(QStringLiteral("ids_savefilefail3")) + QStringLiteral("\n") +
                            folder + QStringLiteral(": ") +
                            QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    EXPECT_FALSE(view->hasFile());
}

// A recording whose folder could not be made (a read-only home) says which folder and why,
// not only that its file was not found.
TEST_F(ViewTest, ARecordingThatCouldNotStartNamesTheFolderAndWhy)
{
    QFile blocker(file("home"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString folder = file("home") + QStringLiteral("/Videos/Orbelund");
    const QString nothing = QStringLiteral("\n") + i18n_string(QStringLiteral("ids_recordnothing"));
    EXPECT_EQ(RecordingStoppedText(ENOENT, folder + QStringLiteral("/0001.ser"), 0),
              i18n_string(QStringLiteral("ids_recordfailed"))
                      .arg(folder + QStringLiteral(": ") +
                           QString::fromLocal8Bit(std::strerror(ENOTDIR))) +
                  nothing);
    // A folder that is there: the file is named with the system's reason.
    EXPECT_EQ(RecordingStoppedText(EIO, file("0002.ser"), 0),
              i18n_string(QStringLiteral("ids_recordfailed"))
                      .arg(file("0002.ser") + QStringLiteral(": ") +
                           QString::fromLocal8Bit(std::strerror(EIO))) +
                  nothing);
}

// A full disk says which folder the recording went to, with the system's reason, before what
// became of the frames.
TEST_F(ViewTest, ARecordingStoppedByAFullDiskNamesTheFolder)
{
    const QString folder = file("small disk");
    const QString full = i18n_string(QStringLiteral("ids_recorddiskfull")) + QStringLiteral("\n") +
                         folder + QStringLiteral(": ");
    EXPECT_EQ(RecordingStoppedText(ENOSPC, folder + QStringLiteral("/0001.ser"), 0),
              full + QString::fromLocal8Bit(std::strerror(ENOSPC)) + QStringLiteral("\n") +
                  i18n_string(QStringLiteral("ids_recordnothing")));
    EXPECT_EQ(RecordingStoppedText(EDQUOT, folder + QStringLiteral("/0002.avi"), 40),
              full + QString::fromLocal8Bit(std::strerror(EDQUOT)) + QStringLiteral("\n") +
                  i18n_string(QStringLiteral("ids_recordkept"))
                      .arg(folder + QStringLiteral("/0002.avi"))
                      .arg(40));
}

namespace {

// A FITS file of the cards given after SIMPLE, its header and its (zero) data each one block of
// 2880 bytes.
bool WriteSmallFits(const QString& path, std::initializer_list<const char*> cards)
{
    QByteArray header = QByteArray("SIMPLE  =                    T").leftJustified(80, ' ');
    for (const char* card : cards)
        header += QByteArray(card).leftJustified(80, ' ');
    header += QByteArray("END").leftJustified(80, ' ');
    QFile out(path);
    return out.open(QIODevice::WriteOnly) &&
           out.write(header.leftJustified(2880, ' ') + QByteArray(2880, '\0')) == 5760;
}

} // namespace

TEST_F(ViewTest, AFloatFitsSaysItsSampleTypeInsteadOfDamaged)
{
    TheViewServices().astronomy = true;
    // A 2 x 2 image of 32-bit floats.
    const QString path = file("float.fits");
    ASSERT_TRUE(
        WriteSmallFits(path, {"BITPIX  =                  -32", "NAXIS   =                    2",
                              "NAXIS1  =                    2", "NAXIS2  =                    2"}));
    CScopeView* view = OpenFrame()->view();
    EXPECT_NE(view->LoadFile(path), 1);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], QStringLiteral("This FITS image stores 32-bit floating point samples; only "
                                       "8- and 16-bit integer samples can be opened."));
}

TEST_F(ViewTest, AFitsCubeOfFivePlanesSaysHowManyPlanesOpen)
{
    TheViewServices().astronomy = true;
    // A sound 2 x 2 cube of five 16-bit planes.
    const QString path = file("cube.fits");
    ASSERT_TRUE(
        WriteSmallFits(path, {"BITPIX  =                   16", "NAXIS   =                    3",
                              "NAXIS1  =                    2", "NAXIS2  =                    2",
                              "NAXIS3  =                    5"}));
    CScopeView* view = OpenFrame()->view();
    EXPECT_NE(view->LoadFile(path), 1);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0],
              QStringLiteral(
                  "This FITS image has 5 planes; only images of 1 or 3 planes can be opened."));
}

TEST_F(ViewTest, SerWindowStepsAndDeletesFrames)
{
    TheViewServices().astronomy = true;
    const QString ser = file("run.ser");
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("ORB_TEST_DATA") +
                                QStringLiteral("/video/mono8_3frames_trailer.ser"),
                            ser));
    QFile::setPermissions(ser, QFile::ReadOwner | QFile::WriteOwner);
    CScopeFrame* frame = OpenFrame(ViewSer);
    CScopeView* view = frame->view();
    ASSERT_EQ(view->LoadFile(ser), 1);
    ASSERT_NE(frame->slider(), nullptr);
    EXPECT_FALSE(frame->slider()->isHidden());
    EXPECT_EQ(frame->slider()->maximum(), 3);
    Drain();
    ASSERT_FALSE(serIndex.empty());
    EXPECT_EQ(serIndex.back(), std::make_pair(0, 3));
    // Frame n's top row holds 40 n.
    auto top = [view] { return DibStoredRow(view->image(), 7)[0]; };
    EXPECT_EQ(top(), 0);
    EXPECT_EQ(view->OnUpdateCommand(ViewCmd::SerPreviousFrame), std::optional<bool>(false));
    EXPECT_TRUE(view->OnCommand(ViewCmd::SerNextFrame));
    EXPECT_EQ(top(), 40);
    EXPECT_EQ(frame->slider()->value(), 2);
    frame->slider()->setValue(3);
    EXPECT_EQ(top(), 80);
    EXPECT_EQ(view->OnUpdateCommand(ViewCmd::SerNextFrame), std::optional<bool>(false));
    // A SER view never counts as modified.
    EXPECT_FALSE(view->hasFlag(ViewFlag::ImageModified));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("run.ser"));

    // Delete the middle frame after Yes: two frames remain and the next one shows.
    frame->slider()->setValue(2);
    answers = {MsgBox::IdNo};
    view->OnCommand(ViewCmd::EditDelete);
    EXPECT_EQ(int(view->serFile().header.frameCount), 3);
    answers = {MsgBox::IdYes};
    view->OnCommand(ViewCmd::EditDelete);
    EXPECT_EQ(shown.back(), i18n_string(QStringLiteral("ids_pddeletesure")));
    EXPECT_EQ(int(view->serFile().header.frameCount), 2);
    EXPECT_EQ(top(), 80);
    EXPECT_EQ(frame->slider()->maximum(), 2);
    EXPECT_EQ(QFileInfo(ser).size(), 178 + 2 * 64 + 8);

    // A damaged SER file names its fault and closes the window.
    QFile bad(file("bad.ser"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("LUCAM-RECORDER");
    bad.close();
    QPointer<CScopeFrame> other = OpenFrame(ViewSer);
    EXPECT_EQ(other->view()->LoadFile(file("bad.ser")), 0);
    EXPECT_EQ(shown.back(),
              i18n_string(QStringLiteral("ids_errorfile")) + QLatin1Char('\n') + file("bad.ser"));
    Drain();
    EXPECT_TRUE(other.isNull());
}

TEST_F(ViewTest, CompositeTakesViewsOfOneSizeAndLocksThemWhileOpen)
{
    // A colour and a grey picture of one size, and a colour one of another size.
    ASSERT_TRUE(cv::imwrite(file("a.png").toStdString(), ViewTestPattern(40, 30)));
    ASSERT_TRUE(cv::imwrite(file("b.png").toStdString(), cv::Mat(30, 40, CV_8UC1, cv::Scalar(7))));
    ASSERT_TRUE(cv::imwrite(file("c.png").toStdString(), ViewTestPattern(20, 20)));
    std::vector<CScopeView*> views;
    for (const char* name : {"c.png", "a.png", "b.png"}) {
        CScopeView* view = OpenFrame()->view();
        ASSERT_EQ(view->LoadFile(file(name)), 1);
        views.push_back(view);
    }
    // Without a size the first readable image sets it: only c.png is taken.
    CDialogColorComposite* dialog = OpenCompositeOfViews(views, nullptr, hub->handle(), nullptr);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(views[0]->compositeChannel() && views[0]->fileLocked());
    EXPECT_FALSE(views[1]->compositeChannel() || views[1]->fileLocked());
    dialog->close();
    Drain();
    ASSERT_FALSE(CDialogColorComposite::AnyOpen());
    // The main frame lets the channels go when the composite reports its end; by hand here.
    for (CScopeView* view : views) {
        view->SetCompositeChannel(false);
        view->setFileLocked(false);
    }

    // With the size given, the two 40 × 30 images are the channels and c.png is left alone.
    dialog = OpenCompositeOfViews(views, nullptr, hub->handle(), nullptr, QSize(40, 30));
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(views[0]->compositeChannel() || views[0]->fileLocked());
    for (CScopeView* view : {views[1], views[2]})
        EXPECT_TRUE(view->compositeChannel() && view->fileLocked());
    dialog->close();
    Drain();
    for (CScopeView* view : views) {
        view->SetCompositeChannel(false);
        view->setFileLocked(false);
    }

    // No image of the size: nothing opens and nothing stays locked.
    EXPECT_EQ(OpenCompositeOfViews(views, nullptr, hub->handle(), nullptr, QSize(5, 5)), nullptr);
    for (CScopeView* view : views)
        EXPECT_FALSE(view->fileLocked());
}

TEST_F(ViewTest, ViewsAreFoundAmongOtherScrollAreasByTheirWindow)
{
    // Lists and trees are scroll areas as views are; none of them may pass for a view.
    QWidget panes;
    auto* layout = new QVBoxLayout(&panes);
    layout->addWidget(new QTreeWidget);
    layout->addWidget(new QListWidget);
    panes.show();
    CScopeView* still = OpenFrame()->view();
    CScopeView* live = OpenFrame(ViewLive)->view();
    std::vector<CScopeView*> found = AllScopeViews();
    std::sort(found.begin(), found.end());
    std::vector<CScopeView*> expected = {still, live};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    EXPECT_EQ(FindViewByWindow(live->handle()), live);
    EXPECT_EQ(FindViewByWindow(WindowHandle{}), nullptr);
}
