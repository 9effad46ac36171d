// The Image menu's dialog commands and the processing library's filter commands as a user runs
// them in an image window: which images enable them, the edit protocol (one undo step with its
// label, nothing on Cancel), results checked against OpenCV on the same pixels.
#include "imageops/ImageOpsHooks.h"
#include "imageops/ImageOpsKey.h"
#include "imageops/wnd/AdjustDlgs.h"
#include "imageops/wnd/ChoiceDlgs.h"
#include "imageops/wnd/FilterPages.h"
#include "imageops/wnd/FilterSheet.h"
#include "imageops/wnd/ResampleDlgs.h"
#include "platform/i18n/I18n.h"
#include "view/UndoHistory.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include "ViewWindowTest.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <QButtonGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include <cstring>

namespace {

// Runs commands on real image windows and judges them by the pixels and the undo history they
// leave. A test builds a DIB, has the fixture show it in a view, queues what the user would do in
// the modal dialog and then issues the command, which returns once that dialog has closed. The
// queueing therefore has to come before the command. The fixture joins the edit hooks to the undo
// history, so labels and step counts come from the steps the edits recorded. Message boxes and the
// camera's balance are callbacks in the global view services.
const auto* const kImageDialogCommandsApp = ::testing::AddGlobalTestEnvironment(new WidgetApp);

QString Tr(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// Fills the image from a fixed seed, so every run sees the same pixels. Row padding is filled too,
// because the length is stride times height; whole images can then be compared byte by byte.
PackedDibPtr Noise(int w, int h, int bits)
{
    PackedDibPtr d = AllocateDib(w, h, bits);
    uint32_t seed = 5;
    const int64_t bytes = DibStride(w, bits) * h;
    for (int64_t i = 0; i < bytes; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Takes bits 16 to 23, since the low bits of such a generator repeat after short periods.
        DibBits(d.get())[i] = uint8_t(seed >> 16);
    }
    return d;
}

// Top-down matrix of an 8-bit or 24-bit image.
cv::Mat TopDown(const PackedDib* d)
{
    // Gives 1 channel for 8 bits and 3 for 24.
    const int ch = d->header.biBitCount / 8;
    cv::Mat m(d->header.biHeight, d->header.biWidth, CV_8UC(ch));
    // Stored rows run bottom up, so matrix row 0 of a 50-row image comes from stored row 49.
    // Copying row by row also drops the padding: 53 pixels at 24 bits are 159 bytes in a stride of
    // 160.
    for (int y = 0; y < m.rows; ++y)
        std::memcpy(m.ptr(y), DibStoredRow(d, m.rows - 1 - y), size_t(m.cols * ch));
    return m;
}

// The stored rows (bottom row first) as a matrix: for filters that are not symmetric top to
// bottom, compared on the rows as the library saw them.
cv::Mat StoredRows(const PackedDib* d)
{
    const int ch = d->header.biBitCount / 8;
    cv::Mat m(d->header.biHeight, d->header.biWidth, CV_8UC(ch));
    for (int y = 0; y < m.rows; ++y)
        std::memcpy(m.ptr(y), DibStoredRow(d, y), size_t(m.cols * ch));
    return m;
}

// Runs work on the modal dialog of type T once it is up.
template <class T, class Work> void WhenShown(Work work)
{
    // The zero timer fires from the event loop that the modal dialog runs, so call this before the
    // command that opens the dialog. The work must end by accepting or rejecting, or the command
    // does not return.
    QTimer::singleShot(0, [work] {
        // The cast yields null both when no dialog is up and when it is of another type; either
        // way the work is skipped and the test fails.
        auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        work(*dialog);
    });
}

class ImageDialogCommandTest : public ViewWindowTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the next lines use the store and folder it provides.
        ViewWindowTest::SetUp();
        OpenImageOpsKey(*store, QStringLiteral("T"), QStringLiteral("T"));
        SetKernelFileFolder(dir.path());
        ViewServices& s = TheViewServices();
        s.messageBox = [this](const QString& text, uint32_t, QWidget*) {
            shown << text;
            return MsgBox::IdOk;
        };
        // What the application installs at start-up.
        UndoHooks& hooks = TheUndoHooks();
        // Connects edits made in a view to its undo history. Without these hooks the label and
        // step count checks would have nothing to read.
        hooks.push = [](const void* view, const QString& label, const PackedDib* image) {
            return PushUndoStep(view, label, image, UndoImageSnapshot, 0);
        };
        hooks.drop = [](const void* view) { DropLastUndoStep(view); };
        hooks.restore = [](const void* view) { return ReapplyCurrentUndoStep(view); };
        SetUndoMemoryBudget(0);
    }
    // The hooks, the kernel folder and the settings key are global, so they are reset here and do
    // not carry over into the next test.
    void TearDown() override
    {
        ViewWindowTest::TearDown();
        TheUndoHooks() = UndoHooks{};
        SetKernelFileFolder(QString());
        CloseImageOpsKey();
    }
    // Takes over the image, so callers read it through the view afterwards. The returned view
    // belongs to its frame, which sits in a subwindow that is deleted on close. Opening already
    // records one undo step, which is why an unedited view has a count of 1.
    CScopeView* Show(PackedDibPtr image)
    {
        auto* frame = new CScopeFrame(ViewStill);
        QMdiSubWindow* sub = area.addSubWindow(frame);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        CScopeView* view = frame->view();
        ShowImageInView(view, std::move(image), {}, 1, 1, QString(), nullptr, false, 0);
        return view;
    }
    // Lists labels from the oldest step to the newest; the first one belongs to the image as
    // opened.
    static QStringList Labels(const CScopeView* view)
    {
        QStringList labels;
        for (const UndoStep& s : FindUndoHistory(view).steps)
            labels << s.label;
        return labels;
    }

    QStringList shown;
};

} // namespace

TEST_F(ImageDialogCommandTest, WhichImagesEnableWhichCommand)
{
    PackedDibPtr palette = AllocateDib(8, 8, 8);
    // One entry with unequal channels is enough to turn the grey palette into a colour palette.
    DibColorTable(palette.get())[1] = RgbQuad{0, 0, 255, 0}; // not all grey
    struct Kind {
        const char* name;
        PackedDibPtr image;
    };
    // The order has to match the columns of the rules table below, since both are read with the
    // same index.
    Kind kinds[] = {{"24-bit", Noise(8, 8, 24)},
                    {"deep", AllocateDib(8, 8, 48)},
                    {"grey", AllocateDib(8, 8, 8)},
                    {"palette", std::move(palette)},
                    {"32-bit", AllocateDib(8, 8, 32)}};
    std::vector<CScopeView*> views;
    // Moves the images out; the names stay behind for the failure messages.
    for (Kind& k : kinds)
        views.push_back(Show(std::move(k.image)));
    // Columns: 24-bit, deep, grey palette, colour palette, 32-bit.
    const struct {
        uint32_t id;
        // Enabled does not mean that the command will succeed: BM3D is enabled for 24-bit images
        // here, yet running it on one is refused with a message.
        bool enabled[5];
    } rules[] = {
        {ViewCmd::BrightnessContrast, {true, false, true, true, true}},
        {ViewCmd::Gamma, {true, false, true, true, true}},
        {ViewCmd::ExtractColor, {true, false, true, true, true}},
        {ViewCmd::RotateArbitrary, {true, false, true, true, true}},
        {ViewCmd::ImageSize, {true, false, true, true, true}},
        {ViewCmd::FilterColor, {true, true, true, true, true}},
        {ViewCmd::ColorQuantize, {true, true, true, true, true}},
        {ViewCmd::ImageFilter, {true, false, true, true, false}},
        {ViewCmd::Curve, {false, false, false, false, false}}, // no analysis dialog installed
        {ViewCmd::WhiteBalance, {false, false, false, false, false}},
        {ViewCmd::NonLocalMeans, {true, false, true, true, false}},
        {ViewCmd::Bm3d, {true, true, true, false, true}},
        {ViewCmd::BilateralFilter, {true, true, true, true, false}},
        {ViewCmd::Deinterlace, {true, true, true, true, false}},
        {ViewCmd::EdgePreservingSmooth, {true, true, false, false, false}},
        {ViewCmd::Decolorization, {true, false, false, false, false}},
    };
    for (const auto& r : rules)
        for (size_t k = 0; k < views.size(); ++k)
            EXPECT_EQ(views[k]->OnUpdateCommand(r.id), r.enabled[k])
                << r.id << " " << kinds[k].name;
    // The analysis windows, once installed, enable their commands; Pseudo Color for grey only.
    TheViewServices().runCurvesDialog = [](PackedDibPtr&, QWidget*) { return false; };
    TheViewServices().runPseudoColorDialog = [](PackedDibPtr&, std::function<void()>, QWidget*) {
        return false;
    };
    // The same view answered false for Curve in the table, so the state is worked out at each
    // query and follows the installed callbacks.
    EXPECT_EQ(views[0]->OnUpdateCommand(ViewCmd::Curve), true);
    EXPECT_EQ(views[0]->OnUpdateCommand(ViewCmd::PseudoColor), false);
    EXPECT_EQ(views[2]->OnUpdateCommand(ViewCmd::PseudoColor), true);
}

TEST_F(ImageDialogCommandTest, AdjustDialogsRecordOneStepOnOkAndNoneOnCancel)
{
    CScopeView* view = Show(Noise(40, 30, 24));
    // A separate copy is needed, because the edits below change or replace the view's image.
    const PackedDibPtr original = CopyDib(view->image());
    // Moves the slider before cancelling, so that a preview left behind in the image would be
    // caught.
    WhenShown<CAdjustBCDlg>([](CAdjustBCDlg& d) {
        d.slider(1)->setValue(40);
        d.reject();
    });
    ASSERT_TRUE(view->OnCommand(ViewCmd::BrightnessContrast));
    // Compares the whole DIB, header included, and not just the pixels.
    EXPECT_EQ(std::memcmp(view->image(), original.get(), size_t(DibTotalSize(original.get()))), 0);
    // The one step is that of opening; a cancelled dialog adds none.
    EXPECT_EQ(FindUndoHistory(view).count(), 1);

    WhenShown<CAdjustGammaDlg>([](CAdjustGammaDlg& d) {
        // Position 15 appears as 2 in the label, which is rounded and cannot be used to recover
        // the exact setting.
        d.slider(0)->setValue(15);
        d.accept();
    });
    ASSERT_TRUE(view->OnCommand(ViewCmd::Gamma));
    // "%s: %1.f": no decimals.
    EXPECT_EQ(Labels(view).last(), Tr("ids_pdgammaadj") + QStringLiteral(": 2"));
    EXPECT_TRUE(view->hasFlag(ViewFlag::ImageModified));
    // The first step holds the image as opened, so undo finds it.
    ASSERT_TRUE(view->OnCommand(ViewCmd::Undo));
    EXPECT_EQ(std::memcmp(view->image(), original.get(), size_t(DibTotalSize(original.get()))), 0);

    WhenShown<CColorDlg>([](CColorDlg& d) {
        // Button 1 is green. The filter takes that channel out, and OpenCV keeps channels as blue,
        // green, red, so plane 1 must be zero everywhere.
        d.button(1)->click();
        d.accept();
    });
    ASSERT_TRUE(view->OnCommand(ViewCmd::FilterColor));
    EXPECT_EQ(Labels(view).last(),
              Tr("ids_pdfiltercolor") + QStringLiteral(": ") + Tr("ids_green"));
    const cv::Mat filtered = TopDown(view->image());
    std::vector<cv::Mat> planes;
    cv::split(filtered, planes);
    EXPECT_EQ(cv::countNonZero(planes[1]), 0);
}

TEST_F(ImageDialogCommandTest, FilterSheetStepsAreTheViewsUndoSteps)
{
    CScopeView* view = Show(Noise(60, 40, 8));
    const cv::Mat before = TopDown(view->image());
    // The sheet opens on the page stored here, so this must be written before the command runs.
    WriteImageOpsInt(ImageOpsKey(), QStringLiteral("Share_Data"), QStringLiteral("CurrentPage"),
                     FilterPageMorph);
    WhenShown<CFilterSheet>([](CFilterSheet& sheet) {
        auto* page = static_cast<CMorPage*>(sheet.page(FilterPageMorph));
        // Selects erosion with the fourth element, the 3 x 3 cross, as the expected result below
        // shows.
        page->filterGroup()->button(0)->click();
        page->elementGroup()->findChildren<QRadioButton*>().at(3)->click();
        sheet.Apply();
        // The second Apply works on the result of the first, so the image is eroded twice and two
        // steps are recorded.
        page->elementGroup()->findChildren<QRadioButton*>().at(3)->click();
        sheet.Apply();
        sheet.reject(); // filters applied before stay
    });
    ASSERT_TRUE(view->OnCommand(ViewCmd::ImageFilter));
    const cv::Mat cross = cv::getStructuringElement(cv::MORPH_CROSS, cv::Size(3, 3));
    cv::Mat twice;
    // Two iterations of an erosion equal two separate erosions, which matches the two Apply
    // clicks.
    cv::erode(before, twice, cross, cv::Point(-1, -1), 2);
    EXPECT_EQ(cv::norm(TopDown(view->image()), twice, cv::NORM_INF), 0);
    // Skips the opening step; the two left have the same label because the same filter ran twice.
    EXPECT_EQ(Labels(view).mid(1), (QStringList{Tr("ids_pdmorphologic"), Tr("ids_pdmorphologic")}));
    // Goes back one Apply and not to the opened image, so the result must equal a single erosion.
    ASSERT_TRUE(view->OnCommand(ViewCmd::Undo));
    cv::Mat once;
    cv::erode(before, once, cross);
    EXPECT_EQ(cv::norm(TopDown(view->image()), once, cv::NORM_INF), 0);
}

TEST_F(ImageDialogCommandTest, LibraryFiltersAnswerTheirImagesAndRecordTheirResult)
{
    // BM3D on a colour image and non-local means on a colour-palette image: enabled, refused
    // with a message, nothing recorded.
    CScopeView* colour = Show(Noise(32, 24, 24));
    ASSERT_TRUE(colour->OnCommand(ViewCmd::Bm3d));
    PackedDibPtr palette = AllocateDib(8, 8, 8);
    // Unequal channels make this a colour palette, which non-local means refuses.
    DibColorTable(palette.get())[3] = RgbQuad{9, 0, 0, 0};
    CScopeView* paletted = Show(std::move(palette));
    ASSERT_TRUE(paletted->OnCommand(ViewCmd::NonLocalMeans));
    // One message per refused command, in the order they were issued.
    EXPECT_EQ(shown, (QStringList{Tr("ids_unsupportformat"), Tr("ids_unsupportformat")}));
    EXPECT_EQ(FindUndoHistory(colour).count(), 1);

    // Laplacian sharpening, a direct filter: OpenCV's result and the step "Sharpening".
    const cv::Mat before = TopDown(colour->image());
    ASSERT_TRUE(colour->OnCommand(ViewCmd::LaplacianSharpen));
    cv::Mat expected;
    // The weights add up to 1 (5 - 4), so flat areas keep their value. The kernel is symmetric top
    // to bottom, so comparing top-down rows gives the same answer as stored rows.
    const cv::Mat k = (cv::Mat_<float>(3, 3) << 0, -1, 0, -1, 5, -1, 0, -1, 0);
    cv::filter2D(before, expected, -1, k, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    EXPECT_EQ(cv::norm(TopDown(colour->image()), expected, cv::NORM_INF), 0);
    EXPECT_EQ(Labels(colour).last(), Tr("ids_sharpen"));

    // Decolorisation: the library's 8-bit result becomes the image and the step.
    const cv::Mat sharpened = StoredRows(colour->image());
    ASSERT_TRUE(colour->OnCommand(ViewCmd::Decolorization));
    ASSERT_EQ(colour->image()->header.biBitCount, 8);
    cv::Mat grey, boost;
    cv::decolor(sharpened, grey, boost);
    EXPECT_EQ(cv::norm(StoredRows(colour->image()), grey, cv::NORM_INF), 0);
    EXPECT_EQ(Labels(colour).last(), Tr("ids_decolor"));
    // The step keeps the 8-bit result and not the 24-bit image it was made from, so returning to
    // this step brings back the grey image.
    EXPECT_EQ(FindUndoHistory(colour).steps.back().data->header.biBitCount, 8);
}

TEST_F(ImageDialogCommandTest, WhiteBalanceHandsTheSelectionToTheCamerasBalance)
{
    CScopeView* view = Show(Noise(20, 10, 24));
    int32_t rect[5] = {};
    int answer = 0;
    // Stands in for the camera's balance. It records the rectangle and returns the chosen answer:
    // 0 means success and paints every byte 100, while another value leaves the pixels alone.
    TheViewServices().awbOnce = [&](void* pixels, int32_t w, int32_t h, int32_t l, int32_t t,
                                    int32_t r, int32_t b, int32_t bits) {
        const int32_t got[5] = {l, t, r, b, bits};
        std::memcpy(rect, got, sizeof(rect));
        // The size passed in is that of the whole image; the selection arrives separately as
        // edges.
        EXPECT_EQ(w, 20);
        EXPECT_EQ(h, 10);
        if (answer == 0)
            std::memset(pixels, 100, size_t(DibStride(w, 24) * h));
        return answer;
    };
    EXPECT_EQ(view->OnUpdateCommand(ViewCmd::WhiteBalance), false); // no selection
    // Edges are rounded and the far ones are inclusive: left 2.4 becomes 2, top 3.6 becomes 4,
    // right is 2 + 10 - 1 = 11 and bottom is 4 + 4 - 1 = 7. The fifth value is 8 for this 24-bit
    // image, so it counts the bits of one channel.
    view->SetSelection(QRectF(2.4, 3.6, 10, 4));
    ASSERT_EQ(view->OnUpdateCommand(ViewCmd::WhiteBalance), true);
    answer = 1; // the balance failed: nothing changes
    const PackedDibPtr original = CopyDib(view->image());
    ASSERT_TRUE(view->OnCommand(ViewCmd::WhiteBalance));
    EXPECT_EQ((std::vector<int32_t>(rect, rect + 5)), (std::vector<int32_t>{2, 4, 11, 7, 8}));
    EXPECT_EQ(std::memcmp(view->image(), original.get(), size_t(DibTotalSize(original.get()))), 0);
    // A failed balance must leave no step behind, or undo would have an entry that changes
    // nothing.
    EXPECT_EQ(FindUndoHistory(view).count(), 1);
    answer = 0;
    ASSERT_TRUE(view->OnCommand(ViewCmd::WhiteBalance));
    EXPECT_EQ(DibStoredRow(view->image(), 0)[0], 100);
    EXPECT_EQ(Labels(view).last(), Tr("ids_whitebalance"));
}

TEST_F(ImageDialogCommandTest, RotationAndSizeTakeTheirDialogsValues)
{
    CScopeView* view = Show(Noise(100, 50, 24));
    WhenShown<CRotateDlg>([](CRotateDlg& d) {
        // The canvas grows to hold the turned picture: at 45 degrees both sides become (100 + 50)
        // x 0.7071 = 106.07, hence 106.
        d.angleEdit()->setText(QStringLiteral("45"));
        d.accept();
    });
    ASSERT_TRUE(view->OnCommand(ViewCmd::RotateArbitrary));
    EXPECT_EQ(view->image()->header.biWidth, 106);
    EXPECT_EQ(view->image()->header.biHeight, 106);
    EXPECT_EQ(Labels(view).last(),
              Tr("ids_pdrotatecw") + QStringLiteral(": 45.00") + Tr("ids_anglesym1"));
    EXPECT_EQ(view->imageSize(), QSize(106, 106));

    WhenShown<CScaleDlg>([](CScaleDlg& d) {
        // Only the width is typed. The height follows in proportion, so the square 106 x 106 image
        // becomes 53 x 53.
        d.widthEdit()->setText(QStringLiteral("53"));
        d.accept();
    });
    ASSERT_TRUE(view->OnCommand(ViewCmd::ImageSize));
    EXPECT_EQ(view->imageSize(), QSize(53, 53));
    EXPECT_EQ(Labels(view).last(), Tr("ids_pdimagescale") + QStringLiteral(": 53 ") +
                                       Tr("ids_mul") + QStringLiteral(" 53"));

    // Colour reduction to the bit count the image has: nothing to do, no step.
    const int steps = FindUndoHistory(view).count();
    // Accepts the dialog untouched, with the image's own 24 bits selected.
    WhenShown<CClrQuantDlg>([](CClrQuantDlg& d) { d.accept(); });
    ASSERT_TRUE(view->OnCommand(ViewCmd::ColorQuantize));
    EXPECT_EQ(FindUndoHistory(view).count(), steps);
    WhenShown<CClrQuantDlg>([](CClrQuantDlg& d) {
        // Picks 8 bits, which differs from the image, so this time the image is converted and a
        // step is recorded.
        d.button(1)->click();
        d.accept();
    });
    ASSERT_TRUE(view->OnCommand(ViewCmd::ColorQuantize));
    EXPECT_EQ(view->image()->header.biBitCount, 8);
    EXPECT_TRUE(Labels(view).last().contains(QStringLiteral("8")));
}
