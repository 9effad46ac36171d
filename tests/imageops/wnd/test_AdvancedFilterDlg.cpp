// The advanced filter dialogs as a user drives them, their previews checked against OpenCV on
// the same pixels; failures reported with the image left as it was.
#include "DialogTest.h"

#include "imageops/wnd/AdvancedFilterDlg.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QThread>

namespace {

// Expected pictures come from calling OpenCV directly on a matrix copied before the dialog opens,
// so the tests also fix how slider positions turn into filter parameters. The dialogs start a
// preview of their opening values without a slider being moved, the denoiser only once its timer
// has run out. That is why tests flush, or wait, straight after building one. Each test makes its
// own FakeView because the filters need different pictures, grey or colour, and failures arrive in
// the fixture's messages.
const auto* const kAdvancedFilterDlgApp = ::testing::AddGlobalTestEnvironment(new DialogApp);

// An 8-bit grey or 24-bit picture with an edge and some noise.
PackedDibPtr Picture(int bits)
{
    PackedDibPtr d = AllocateDib(64, 48, bits);
    uint32_t seed = 7;
    for (int r = 0; r < 48; ++r) {
        uint8_t* row = DibStoredRow(d.get(), r);
        for (int i = 0; i < 64 * bits / 8; ++i) {
            // A fixed starting seed gives the same noise on every run.
            seed = seed * 1103515245u + 12345u;
            // The edge lies at column 32 for both depths, byte 32 in grey and byte 96 in colour.
            // Values run from 50 to 170 + 20 + 47 = 237, so nothing wraps.
            row[i] = uint8_t((i < 32 * bits / 8 ? 50 : 170) + int(seed >> 16) % 21 + r);
        }
    }
    return d;
}

cv::Mat Rows(const PackedDib* d)
{
    const int ch = d->header.biBitCount / 8;
    cv::Mat m(d->header.biHeight, d->header.biWidth, CV_8UC(ch));
    // Copied row by row because stored rows are padded to four bytes and the matrix rows are not.
    // The stored order is kept, which is enough as input and result are both read this way.
    for (int r = 0; r < m.rows; ++r)
        std::memcpy(m.ptr(r), DibStoredRow(d, r), size_t(m.cols * ch));
    return m;
}

bool Same(const cv::Mat& a, const cv::Mat& b)
{
    // The sizes are compared first because cv::norm raises an error on matrices of different size.
    // A largest difference of 0 means equal pixels throughout.
    return a.size() == b.size() && cv::norm(a, b, cv::NORM_INF) == 0;
}

} // namespace

TEST_F(DialogTest, ClaheDialogPreviewsAtOnceAndOkKeepsOpenCvsResult)
{
    FakeView view(Picture(8));
    const cv::Mat before = Rows(view.image.get());
    CCLAHEDlg dialog(view.target());
    EXPECT_EQ(dialog.slider(0)->value(), 10);
    EXPECT_EQ(dialog.valueLabel(0)->text(), QStringLiteral("10"));
    dialog.preview().Flush();
    cv::Mat expected;
    // The slider holds tenths of the clip limit: 10 gives 1.0 and 40, further down, gives 4.0.
    cv::createCLAHE(1.0, cv::Size(8, 8))->apply(before, expected);
    EXPECT_TRUE(Same(Rows(view.image.get()), expected));
    dialog.slider(0)->setValue(40);
    // Accepted without a flush, so OK has to run the new value itself, and on the unfiltered
    // picture rather than on the preview.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    cv::createCLAHE(4.0, cv::Size(8, 8))->apply(before, expected);
    EXPECT_TRUE(Same(Rows(view.image.get()), expected));
    EXPECT_TRUE(messages.empty());
}

TEST_F(DialogTest, EdgePreservingModeTakesEffectAtTheNextPreview)
{
    FakeView view(Picture(24));
    const cv::Mat before = Rows(view.image.get());
    CEdgePreservingSmoothDlg dialog(view.target());
    EXPECT_TRUE(dialog.recursiveButton()->isChecked());
    dialog.normalizedButton()->click();
    // The preview begun at opening still carries the recursive mode, although the other button is
    // checked by now.
    dialog.preview().Flush();
    cv::Mat recursive, normalised;
    cv::edgePreservingFilter(before, recursive, cv::RECURS_FILTER, 60, 0.4f);
    cv::edgePreservingFilter(before, normalised, cv::NORMCONV_FILTER, 60, 0.4f);
    EXPECT_TRUE(Same(Rows(view.image.get()), recursive)); // the click alone changed nothing
    dialog.accept();
    EXPECT_TRUE(Same(Rows(view.image.get()), normalised));
}

TEST_F(DialogTest, LocalColourCorrectionSkipsTheStrengthShown)
{
    FakeView view(Picture(24));
    CLLCDlg dialog(view.target());
    dialog.preview().Flush();
    EXPECT_EQ(dialog.lastStrength(), 50);
    const int refreshes = view.refreshes;
    // Moving away and back counts as a change even though it ends at 50, so the view must be
    // redrawn.
    dialog.slider(0)->setValue(51);
    dialog.slider(0)->setValue(50);
    dialog.preview().Flush();
    EXPECT_EQ(dialog.lastStrength(), 50);
    EXPECT_GT(view.refreshes, refreshes);
    // Released at the strength already shown: nothing runs.
    const int shown = view.refreshes;
    // QSlider emits nothing when set to the value it already has, so the signal is sent by hand to
    // reach the dialog with an unchanged strength.
    emit dialog.slider(0)->valueChanged(50);
    dialog.preview().Flush();
    EXPECT_EQ(view.refreshes, shown);
}

TEST_F(DialogTest, DenoisersWaitForTheirTimerAndRestoreTheirDefaults)
{
    FakeView view(Picture(24));
    const PackedDibPtr original = CopyDib(view.image.get());
    CNlmDlg dialog(view.target());
    EXPECT_TRUE(dialog.previewPending());
    EXPECT_FALSE(dialog.defaultsButton()->isEnabled());
    Drain();
    EXPECT_TRUE(SameDib(view.image.get(), original.get())); // nothing before the timer
    QElapsedTimer waited;
    waited.start();
    // The limit of ten seconds turns a timer that never fires into a failed check instead of a
    // hang.
    while (dialog.previewPending() && waited.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    EXPECT_FALSE(dialog.previewPending());
    dialog.preview().Flush();
    EXPECT_FALSE(SameDib(view.image.get(), original.get()));
    // One slider off its default, 8 instead of 7, is enough to enable the button.
    dialog.slider(1)->setValue(8);
    EXPECT_TRUE(dialog.defaultsButton()->isEnabled());
    dialog.slider(0)->setValue(12);
    dialog.defaultsButton()->click();
    EXPECT_FALSE(dialog.defaultsButton()->isEnabled());
    EXPECT_EQ(dialog.values().sliders, (std::vector<int32_t>{5, 7, 21}));
    EXPECT_EQ(dialog.valueLabel(2)->text(), QStringLiteral("21"));
    // Strength 1 filters nothing; Cancel after previews gives the image as it was.
    dialog.slider(0)->setValue(1);
    dialog.preview().Flush();
    EXPECT_TRUE(SameDib(view.image.get(), original.get()));
    // At strength 1 the view already equals the original, so a preview at 9 comes first to give
    // Cancel something to put back.
    dialog.slider(0)->setValue(9);
    dialog.preview().Flush();
    dialog.reject();
    EXPECT_TRUE(SameDib(view.image.get(), original.get()));
    EXPECT_EQ(view.steps.size(), 1u);
}

TEST_F(DialogTest, AFailedFilterIsReportedAndLeavesTheImage)
{
    // The smoothing serves colour images only; on a grey one every call fails.
    FakeView view(Picture(8));
    const PackedDibPtr original = CopyDib(view.image.get());
    CDetailEnhanceDlg dialog(view.target());
    dialog.preview().Flush();
    // Stops the test here if the count is wrong, as the next lines index the first entry.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], Tr("ids_actionfailed"));
    EXPECT_EQ(icons[0], MsgIcon::Exclamation);
    EXPECT_TRUE(SameDib(view.image.get(), original.get()));
    messages.clear();
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted); // stays open
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(SameDib(view.image.get(), original.get()));

    messages.clear();
    ReportFilterResult(-2);
    ReportFilterResult(0);
    ReportFilterResult(7);
    // Only -2 yields a message; 0 and the positive 7 pass silently.
    EXPECT_EQ(messages, std::vector<QString>{Tr("ids_memory")});
}
