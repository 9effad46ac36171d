// The analysis commands' edit protocol as a user runs them: previews from the image as it came,
// one undo step with its label on OK, the image back on Cancel; results against hand-made
// fixtures.
#include "analysis/ImageDialogHooks.h"
#include "analysis/widgets/AnalysisCommands.h"
#include "analysis/widgets/CurveDlg.h"
#include "analysis/widgets/LevelDialogs.h"
#include "analysis/widgets/LevelPlotCtrl.h"
#include "analysis/widgets/PseudoColorDlg.h"
#include "image/PackedDib.h"
#include "tests/app/QtAppEnvironment.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

const auto* const kAnalysisCommandsApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// A view as the commands see it: its undo steps and how often it redrew.
struct FakeView {
    PackedDibPtr image;
    PackedDibPtr current; // the image of the current undo step
    QStringList labels;
    int refreshes = 0;
    int restores = 0;

    FakeView()
    {
        ImageDialogHooks& h = TheImageDialogHooks();
        h.pushUndo = [this](QWidget*, const QString& label) {
            labels << label;
            current = CopyDib(image.get());
        };
        h.restoreCurrent = [this](QWidget*) {
            ++restores;
            image = CopyDib(current.get());
        };
        h.refresh = [this](QWidget*) { ++refreshes; };
    }
    ~FakeView() { TheImageDialogHooks() = ImageDialogHooks{}; }
    void Open(PackedDibPtr dib)
    {
        image = std::move(dib);
        current = CopyDib(image.get());
    }
};

// Four grey pixels of a 24-bit image: 0, 100, 101, 255.
PackedDibPtr GreyRamp24()
{
    PackedDibPtr d = AllocateDib(4, 1, 24);
    const uint8_t levels[4] = {0, 100, 101, 255};
    for (int x = 0; x < 4; ++x)
        std::memset(DibStoredRow(d.get(), 0) + 3 * x, levels[x], 3);
    return d;
}

// Runs fn on the modal dialog of type T once it is shown.
// Each look arms the next with its own copy of fn: nothing refers to itself, so nothing is left
// behind once the dialog has been found.
template <typename T> void WhenShown(std::function<void(T*)> fn, int delayMs = 0)
{
    QTimer::singleShot(delayMs, [fn] {
        if (auto* d = dynamic_cast<T*>(QApplication::activeModalWidget()))
            fn(d);
        else
            WhenShown<T>(fn, 10);
    });
}

bool Bit(const PackedDib* d, int x)
{
    return (DibStoredRow(d, 0)[x / 8] >> (7 - x % 8)) & 1;
}

} // namespace

TEST(AnalysisCommands, BinaryTypedThresholdAndCancel)
{
    FakeView view;
    view.Open(GreyRamp24());
    // Typed 100 (below 128: brighter than the level is white).
    WhenShown<CThresholdDlg>([](CThresholdDlg* d) {
        d->edit()->setText("100");
        d->accept();
    });
    ASSERT_TRUE(RunThresholdDialog(view.image, nullptr));
    ASSERT_EQ(view.image->header.biBitCount, 1);
    EXPECT_FALSE(Bit(view.image.get(), 0));
    EXPECT_FALSE(Bit(view.image.get(), 1));
    EXPECT_TRUE(Bit(view.image.get(), 2));
    EXPECT_TRUE(Bit(view.image.get(), 3));
    ASSERT_EQ(view.labels.size(), 1);
    EXPECT_TRUE(view.labels[0].endsWith(": 100"));

    // The preview is made off the UI thread: the level typed shows once the worker is done.
    view.Open(GreyRamp24());
    WhenShown<CThresholdDlg>([&view](CThresholdDlg* d) {
        d->edit()->setText("200");
        EXPECT_EQ(view.image->header.biBitCount, 24); // not yet: the window went on at once
        for (int i = 0; i < 200 && view.image->header.biBitCount != 1; ++i)
            QTest::qWait(5);
        EXPECT_EQ(view.image->header.biBitCount, 1);
        EXPECT_FALSE(Bit(view.image.get(), 2)); // 101 < 200: black
        d->accept();
    });
    ASSERT_TRUE(RunThresholdDialog(view.image, nullptr));
    EXPECT_TRUE(Bit(view.image.get(), 3));
    EXPECT_FALSE(Bit(view.image.get(), 2));
    ASSERT_EQ(view.labels.size(), 2);

    // Cancel after previews: the colour image of the current step comes back.
    view.Open(GreyRamp24());
    WhenShown<CThresholdDlg>([](CThresholdDlg* d) {
        d->edit()->setText("10");
        d->reject();
    });
    EXPECT_FALSE(RunThresholdDialog(view.image, nullptr));
    EXPECT_EQ(view.image->header.biBitCount, 24);
    EXPECT_EQ(view.restores, 1);
    EXPECT_EQ(view.labels.size(), 2);
}

// A level past 255 is refused: the threshold the user started from comes back, in the box and
// in the result, not the part typed before the refused digit.
TEST(AnalysisCommands, BinaryRefusedLevelPutsBackTheStartingThreshold)
{
    FakeView view;
    view.Open(GreyRamp24());
    QString start;
    WhenShown<CThresholdDlg>([&start](CThresholdDlg* d) {
        start = d->edit()->text();
        // Keys reach the spin box, as the keyboard's do, and the edit directly, as a program's.
        for (QWidget* target : {d->edit()->parentWidget(), static_cast<QWidget*>(d->edit())}) {
            d->edit()->selectAll();
            QTest::keyClicks(target, "256");
            EXPECT_EQ(d->edit()->text(), start);
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(target, &out);
        }
        d->accept();
    });
    ASSERT_TRUE(RunThresholdDialog(view.image, nullptr));
    ASSERT_FALSE(start.isEmpty());
    ASSERT_EQ(view.labels.size(), 1);
    EXPECT_TRUE(view.labels[0].endsWith(": " + start)) << view.labels[0].toStdString();
}

TEST(AnalysisCommands, RangeStretchesTheTypedRange)
{
    FakeView view;
    view.Open(GreyRamp24());
    WhenShown<CRangeDlg>([](CRangeDlg* d) {
        d->lowEdit()->setText("50");
        d->highEdit()->setText("150");
        d->accept();
    });
    ASSERT_TRUE(RunRangeDialog(view.image, nullptr));
    const uint8_t* row = DibStoredRow(view.image.get(), 0);
    // (v − 50) × 255 / 100: 100 → 127 or 128, 101 → 130; the ends clip.
    EXPECT_EQ(row[0], 0);
    EXPECT_NEAR(row[3], 127.5, 1);
    EXPECT_NEAR(row[6], 130.05, 1);
    EXPECT_EQ(row[9], 255);
    ASSERT_EQ(view.labels.size(), 1);
    EXPECT_TRUE(view.labels[0].endsWith(": 50 150"));

    // Cancel puts the pixels back without an undo step.
    view.Open(GreyRamp24());
    WhenShown<CRangeDlg>([](CRangeDlg* d) {
        d->lowEdit()->setText("90");
        d->reject();
    });
    EXPECT_FALSE(RunRangeDialog(view.image, nullptr));
    EXPECT_EQ(DibStoredRow(view.image.get(), 0)[3], 100);
    EXPECT_EQ(view.labels.size(), 1);
}

TEST(AnalysisCommands, CurveApplyTwiceThenCancelKeepsBothSteps)
{
    FakeView view;
    view.Open(GreyRamp24());
    WhenShown<CCurve3Dlg>([](CCurve3Dlg* d) {
        QPushButton* applyButton = nullptr;
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == "Apply")
                applyButton = b;
        ASSERT_NE(applyButton, nullptr);
        applyButton->click();
        applyButton->click();
        d->reject();
    });
    EXPECT_TRUE(RunCurvesDialog(view.image, nullptr));
    EXPECT_EQ(view.labels.size(), 2);
}

TEST(AnalysisCommands, PseudoColourPreviewAndCancel)
{
    PackedDibPtr grey = AllocateDib(4, 1, 8);
    PackedDibPtr slot = CopyDib(grey.get());
    int refreshes = 0;
    {
        CPseudoColorDlg dialog(slot, [&] { ++refreshes; });
        // Shown at once: entry 0 the start colour (red), 255 the end colour.
        const RgbQuad* t = DibColorTable(slot.get());
        EXPECT_EQ(t[0].rgbRed, 255);
        EXPECT_EQ(t[0].rgbGreen, 0);
        EXPECT_EQ(t[255].rgbGreen, 128);
        dialog.SetEndColor({0, 0, 255});
        dialog.SetEndColor({0, 255, 0});
        dialog.reject();
    }
    EXPECT_EQ(std::memcmp(slot.get(), grey.get(), size_t(DibTotalSize(grey.get()))), 0);
    EXPECT_GE(refreshes, 3);
}
