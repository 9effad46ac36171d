// The worker progress dialog: the worker starts only with the window, the bar follows its
// percentages, the end and Cancel both wait for the thread, and the context outlives it.
#include "WidgetTestApp.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/ProgressDlg.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

using namespace std::chrono_literals;

namespace {

const auto* const kProgressDlgApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

struct Context : ProcessContextBase {
    std::atomic<bool> started{false};
};

} // namespace

TEST(ProgressDlg, AWorkerThatEndsAtOnce)
{
    usys_ref<Context> context(new Context);
    ASSERT_TRUE(context->thread.CreateSuspended([c = context.get()] {
        c->started = true;
        PostProgress(*c, 101);
    }));
    QTest::qWait(20);
    EXPECT_FALSE(context->started); // suspended until the dialog exists
    CProgressDlg dialog(context.get());
    EXPECT_EQ(context->RefCount(), 2);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(context->started);
    EXPECT_TRUE(context->thread.IsFinished());
    // The end leaves the flag alone: the result handler reads it as the user's cancel.
    EXPECT_EQ(context->cancel.load(), 0);
    EXPECT_EQ(dialog.progressBar()->value(), 100);
    EXPECT_EQ(context->ProgressWindow(), dialog.handle());
}

TEST(ProgressDlg, PercentagesMoveTheBarAndOnlyAboveHundredEnds)
{
    usys_ref<Context> context(new Context);
    std::atomic<int> step{0};
    ASSERT_TRUE(context->thread.CreateSuspended([c = context.get(), &step] {
        for (int p : {0, 40, 100}) {
            PostProgress(*c, uint32_t(p));
            while (step.load() <= p && !c->cancel.load())
                std::this_thread::sleep_for(1ms);
        }
        PostProgress(*c, 101);
    }));
    CProgressDlg dialog(context.get());
    std::vector<int> seen;
    bool openAtHundred = false;
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const int v = dialog.progressBar()->value();
        if (seen.empty() || seen.back() != v)
            seen.push_back(v);
        if (v == 100 && step.load() <= 100) {
            QTest::qWait(20); // give a wrong end the time to happen
            openAtHundred = dialog.isVisible() && !dialog.closing();
        }
        if (v >= step.load())
            step = v + 1; // let the worker post its next value once this one shows
    });
    probe.start();
    dialog.DoModal();
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(openAtHundred);
    EXPECT_TRUE(std::find(seen.begin(), seen.end(), 40) != seen.end());
    EXPECT_EQ(context->cancel.load(), 0);
}

TEST(ProgressDlg, CancelRaisesTheFlagWaitsForTheWorkerAndEndsOnce)
{
    usys_ref<Context> context(new Context);
    std::atomic<bool> sawCancel{false};
    ASSERT_TRUE(context->thread.CreateSuspended([c = context.get(), &sawCancel] {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!c->cancel.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        sawCancel = c->cancel.load() == 1;
        std::this_thread::sleep_for(50ms); // still busy after Cancel: the dialog waits
        PostProgress(*c, 101);
    }));
    CProgressDlg dialog(context.get());
    int finishedEvents = 0;
    QObject::connect(&dialog, &QDialog::finished, [&] { ++finishedEvents; });
    QTimer::singleShot(30, &dialog, [&] {
        GetDlgItem<QPushButton>(&dialog, IDCANCEL)->click();
        EXPECT_TRUE(dialog.closing());
        EXPECT_TRUE(dialog.isVisible()); // the worker has not ended yet
        dialog.reject();                 // a second Cancel does nothing more
    });
    dialog.DoModal();
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(context->thread.IsFinished());
    EXPECT_EQ(finishedEvents, 1);
}

TEST(ProgressDlg, NoThreadNoDialog)
{
    CaughtMessages messages;
    usys_ref<Context> context(new Context);
    ASSERT_TRUE(context->thread.CreateSuspended([] {}));
    // A second thread cannot be made for the context: the failure text, no dialog.
    EXPECT_FALSE(RunWorkerWithProgress(
        context.get(), [] {}, "Stitching failed", nullptr));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].first, MsgIcon::Stop);
    EXPECT_EQ(messages.shown[0].second, "Stitching failed");
    usys_ref<Context> fresh(new Context);
    EXPECT_TRUE(RunWorkerWithProgress(
        fresh.get(), [c = fresh.get()] { PostProgress(*c, 101); }, "x", nullptr));
    EXPECT_TRUE(fresh->thread.IsFinished());
}
