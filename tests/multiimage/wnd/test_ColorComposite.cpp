// The composite window: which images become channels, presets composing the same image, the
// result notices to the owner, the live worker's start and close under frames, rows dragged out
// of the live list, and the dye colour dialog's fixed colours.
#include "tests/view/wnd/WidgetApp.h"

#include "multiimage/wnd/DialogColorComposite.h"
#include "multiimage/wnd/DialogSelectColor.h"
#include "platform/tesvik/TesvikFrame.h"
#include "platform/win/MessageWindow.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DragSource.h"
#include "ui/widgets/ListCtrlCy.h"
#include "tests/RealTimeSlack.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

// Drives the composite window and its colour dialogs through their public calls, then checks the
// model, the result pixels and the notices an owner window receives. Image tests hand bitmaps to
// LoadImages, live tests push frames through CompositeLiveFrameCallback, and Owner collects what
// comes back from both. One composite window may be open at a time, so a test has to close its
// window and drain the event queue before another can open. The static pointer registers WidgetApp
// with googletest before the tests run, and googletest then owns and deletes it.
const auto* const kColorCompositeApp = ::testing::AddGlobalTestEnvironment(new WidgetApp);

// The main frame's part: counts the notices and keeps a copy of the last result.
struct Owner {
    // The message handler captures this, so an Owner must stay at one address and outlive the
    // window that posts to it. lParam tells the notices apart: 0 comes with a result to copy, and
    // 2 is the last one after a close.
    MessageWindow window;
    std::vector<intptr_t> notices;
    // Null until the first result arrives. Each later result replaces it, and a test may move it
    // out to keep a picture.
    PackedDibPtr last;
    Owner()
    {
        window.onMessage(CompositeMsg::Result, [this](WindowMessage& m) -> intptr_t {
            notices.push_back(m.lParam);
            auto* n = reinterpret_cast<CompositeResultNotice*>(m.wParam);
            if (m.lParam == 0 && n && n->result) {
                // The guard starts empty and takes the lock only if the notice brings one. It
                // lives to the end of this block, so the result cannot change under a lock holder
                // while CopyDib reads it.
                std::unique_lock<std::mutex> guard;
                if (n->lock)
                    guard = std::unique_lock(*n->lock);
                last = CopyDib(n->result);
            }
            return 0;
        });
    }
};

// Makes an 8-bit picture whose pixels differ from their neighbours: stored row r, column c holds
// base + r * w + c, cut to a byte. With w = 8 and base = 100, row 1, column 2 holds 110.
PackedDibPtr Grey(int w, int h, uint8_t base)
{
    PackedDibPtr d = AllocateDib(w, h, 8);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            DibStoredRow(d.get(), r)[c] = uint8_t(base + r * w + c);
    return d;
}

// Closing finishes only once the queued events have run, hence the Drain before the check. The
// assertion leaves this helper alone, not the calling test, and callers do not use dlg again after
// it.
void CloseAndDrain(CDialogColorComposite* dlg)
{
    dlg->close();
    Drain();
    ASSERT_FALSE(CDialogColorComposite::AnyOpen());
}

} // namespace

// The first entry decides who joins. A 48-bit image first leaves the 8-bit one out and gives a
// 48-bit result, while an 8-bit image first leaves the 48-bit one out and gives 24 bits. A 24-bit
// image beside two 8-bit ones counts as one more channel, which makes three.
TEST(ColorComposite, ChannelsFollowTheFirstImagesDepth)
{
    PackedDibPtr deep = AllocateDib(8, 6, 48);
    PackedDibPtr grey = Grey(8, 6, 0);
    PackedDibPtr grey2 = Grey(8, 6, 7);
    PackedDibPtr rgb = AllocateDib(8, 6, 24);
    PackedDibPtr small = Grey(4, 6, 0);
    struct Case {
        std::vector<CompositeEntry> entries;
        size_t channels;
        int resultBits;
    } cases[] = {
        {{{"a\\deep.png", deep.get(), 0}, {"grey.png", grey.get(), 0}}, 1, 48},
        {{{"grey.png", grey.get(), 0}, {"deep.png", deep.get(), 0}}, 1, 24},
        {{{"g1", grey.get(), 0}, {"g2", grey2.get(), 0}, {"rgb", rgb.get(), 0}}, 3, 24},
        // Another size and an empty name are left out.
        {{{"g1", grey.get(), 0}, {"", grey2.get(), 0}, {"s", small.get(), 0}}, 1, 24},
    };
    // One owner serves all cases, so its notices pile up and the check after the loop sees the
    // last window's closing notice.
    Owner owner;
    for (const Case& k : cases) {
        CDialogColorComposite* dlg =
            CDialogColorComposite::LoadImages(nullptr, owner.window.handle(), k.entries);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->model().channels.size(), k.channels);
        EXPECT_EQ(dlg->model().result->header.biBitCount, k.resultBits);
        EXPECT_EQ(dlg->sourceCombo()->count(), int(k.channels));
        // Only one composite window at a time.
        EXPECT_EQ(CDialogColorComposite::LoadImages(nullptr, owner.window.handle(), k.entries),
                  nullptr);
        CloseAndDrain(dlg);
    }
    EXPECT_EQ(CDialogColorComposite::AnyOpen(), false);
    EXPECT_EQ(owner.notices.back(), 2); // closing releases the locked windows
}

// Composes the same three images with the same preset in two separate windows. Round 0 keeps its
// picture and round 1 must match it byte for byte, so nothing left over from the first window may
// influence the second.
TEST(ColorComposite, PresetComposesTheSameImageAgain)
{
    // Each picture has 48 pixels, so the highest value is 200 + 47 = 247. No value wraps, and the
    // three channels differ at every pixel.
    PackedDibPtr g[3] = {Grey(8, 6, 0), Grey(8, 6, 100), Grey(8, 6, 200)};
    std::vector<CompositeEntry> entries = {
        {"red", g[0].get(), 1000}, {"green", g[1].get(), 1000}, {"blue", g[2].get(), 1000}};
    CompositePreset preset;
    preset.name = u"rgb";
    preset.brightness = 55;
    preset.contrast = 60;
    preset.gamma = 50;
    // Colours carry red in the lowest byte: 0x0000FF is red and 0xFF0000 is blue, matching the
    // order of the entries above.
    preset.channels = {{0x0000FF, 70, 40, 50, 1, 0, 0, 0, 0, 0, u"Texas Red"},
                       {0x00FF00, 50, 50, 50, 0, 0, 0, 0, 0, 0, u""},
                       {0xFF0000, 50, 50, 50, 0, 0, 0, 0, 0, 0, u""}};
    Owner owner;
    PackedDibPtr first;
    for (int round = 0; round < 2; ++round) {
        CDialogColorComposite* dlg =
            CDialogColorComposite::LoadImages(nullptr, owner.window.handle(), entries);
        ASSERT_TRUE(dlg);
        dlg->SetPresets({preset});
        dlg->ApplyPreset(0);
        EXPECT_EQ(dlg->channelList()->topLevelItemCount(), 3);
        // There is no Drain before this check: in image mode the result has reached the owner by
        // the time ApplyPreset returns.
        ASSERT_TRUE(owner.last);
        EXPECT_EQ(owner.notices.back(), 0);
        if (round == 0) {
            // Moving the picture out leaves owner.last null, so round 1 cannot pass by comparing
            // this picture with itself.
            first = std::move(owner.last);
            // The plain channels pass unchanged (levels 55/60/50 apply to the sum).
            EXPECT_NE(std::memcmp(DibBits(first.get()), DibBits(g[1].get()), 8), 0);
        } else {
            // The comparison covers all 6 rows. A row of 8 pixels at 3 bytes is 24 bytes, already
            // a multiple of 4, so there are no padding bytes to differ.
            EXPECT_EQ(0, std::memcmp(DibBits(first.get()), DibBits(owner.last.get()),
                                     size_t(DibStride(first.get()) * 6)));
        }
        // A preset with another channel count does not apply in image mode.
        CompositePreset two = preset;
        two.channels.pop_back();
        dlg->SetPresets({two});
        // Counted after SetPresets, so that only a notice caused by the refused ApplyPreset would
        // change the number.
        const size_t before = owner.notices.size();
        dlg->ApplyPreset(0);
        EXPECT_EQ(owner.notices.size(), before);
        CloseAndDrain(dlg);
    }
}

TEST(ColorComposite, EscapeClosesAndReleases)
{
    PackedDibPtr g = Grey(8, 6, 0);
    Owner owner;
    CDialogColorComposite* dlg =
        CDialogColorComposite::LoadImages(nullptr, owner.window.handle(), {{"g", g.get(), 0}});
    ASSERT_TRUE(dlg);
    dlg->show();
    // QDialog turns the Escape key into reject(), a different way out than close(). It has to
    // release the owner's windows with the same notice.
    dlg->reject();
    Drain();
    EXPECT_FALSE(CDialogColorComposite::AnyOpen());
    ASSERT_FALSE(owner.notices.empty());
    EXPECT_EQ(owner.notices.back(), 2);
}

// The sliders are upside down on screen (the top means 100): the Up key raises the value, as
// the handle moves up.
TEST(ColorComposite, SlidersFollowTheArrowKeys)
{
    PackedDibPtr g = Grey(8, 6, 0);
    Owner owner;
    CDialogColorComposite* dlg =
        CDialogColorComposite::LoadImages(nullptr, owner.window.handle(), {{"g", g.get(), 0}});
    ASSERT_TRUE(dlg);
    dlg->show();
    CompositePreset preset;
    preset.name = u"one";
    preset.brightness = preset.contrast = preset.gamma = 50;
    preset.channels = {{0x0000FF, 50, 50, 50, 0, 0, 0, 0, 0, 0, u""}};
    dlg->SetPresets({preset});
    dlg->ApplyPreset(0);
    dlg->SetScope(0); // the global values: enabled without a selected row
    QSlider* brightness = GetDlgItem<QSlider>(dlg, 1232);
    ASSERT_NE(brightness, nullptr);
    EXPECT_TRUE(brightness->isEnabled());
    EXPECT_EQ(dlg->model().brightness, 50);
    QTest::keyClick(brightness, Qt::Key_Up);
    EXPECT_EQ(dlg->model().brightness, 51);
    QTest::keyClick(brightness, Qt::Key_Down);
    QTest::keyClick(brightness, Qt::Key_Down);
    // Each key press moves the value by one: 50 goes to 51 with Up, then through 50 to 49 with the
    // two Downs.
    EXPECT_EQ(dlg->model().brightness, 49);
    QTest::keyClick(brightness, Qt::Key_Home); // to the top
    EXPECT_EQ(dlg->model().brightness, 100);
    CloseAndDrain(dlg);
}

TEST(ColorComposite, LiveWorkerComposesFramesAndClosesWhileFramesArrive)
{
    constexpr int W = 16, H = 8;
    Owner owner;
    CompositePreset preset;
    preset.name = u"one";
    preset.brightness = preset.contrast = preset.gamma = 50;
    preset.brightness = preset.contrast = preset.gamma = 50;
    preset.channels = {{0x00FF00, 50, 50, 50, 0, 0, 0, 0, 0, 0, u""}};
    // Starting and closing many times lets the worker and the frame thread meet the close at
    // different moments. Only round 0 looks at pixels.
    for (int round = 0; round < 20; ++round) {
        CompositeLiveSource source;
        source.width = W;
        source.height = H;
        CDialogColorComposite* dlg =
            CDialogColorComposite::StartLive(nullptr, owner.window.handle(), source);
        ASSERT_TRUE(dlg);
        dlg->SetPresets({preset});
        dlg->ApplyPreset(0); // one pending channel: its green tints the live frames
        std::atomic<bool> stop{false};
        std::thread frames([&] {
            TesvikFrame f;
            f.width = W;
            f.height = H;
            f.stride = TesvikStride24(W);
            while (!stop) {
                // Filled anew on every pass because the callback may tint the frame in place;
                // otherwise the next frame would start from tinted pixels instead of 200.
                f.pixels.assign(size_t(f.stride) * H, 200);
                CDialogColorComposite::CompositeLiveFrameCallback(dlg, &f);
                std::this_thread::yield();
            }
        });
        if (round == 0) {
            // The worker's compositions reach the owner as one update per batch.
            // The first compositions may come before the first frame: wait for a frame's.
            auto green = [&] { return owner.last && DibStoredRow(owner.last.get(), 0)[1] != 0; };
            QElapsedTimer t;
            t.start();
            // Drain delivers the worker's updates on this thread, so owner.last is written and
            // read here only. The loop gives up after five seconds rather than hang.
            while (!green() && t.elapsed() < 5000)
                Drain();
            ASSERT_TRUE(green());
            const uint8_t* px = DibStoredRow(owner.last.get(), 0);
            EXPECT_EQ(px[0], 0);   // blue
            EXPECT_EQ(px[1], 200); // green
            EXPECT_EQ(px[2], 0);   // red
        }
        // The frame source goes away first, as the capture library's hook removal ensures.
        QElapsedTimer t;
        // The clock starts before the stop flag is set, so the limit covers joining the frame
        // thread, closing the window and draining its events.
        t.start();
        stop = true;
        // The frame thread uses dlg and the local stop flag by reference, so it must have ended
        // before the window closes and this round's locals go away.
        frames.join();
        dlg->close();
        Drain();
        EXPECT_LT(t.elapsed(), 2000 * ORB_REAL_TIME_SLACK) << "closing waited for the worker";
        ASSERT_FALSE(CDialogColorComposite::AnyOpen());
    }
}

TEST(ColorComposite, LiveRowDragCarriesAnOwnCopyOfItsCapturedFrame)
{
    constexpr int W = 5, H = 3; // rows of 15 bytes, padded to 16
    Owner owner;
    CompositeLiveSource source;
    source.width = W;
    source.height = H;
    CDialogColorComposite* dlg =
        CDialogColorComposite::StartLive(nullptr, owner.window.handle(), source);
    ASSERT_TRUE(dlg);
    CompositePreset preset;
    preset.name = u"two";
    preset.brightness = preset.contrast = preset.gamma = 50;
    preset.channels = {{0x0000FF, 50, 50, 50, 0, 0, 0, 0, 0, 0, u""},
                       {0x00FF00, 50, 50, 50, 0, 0, 0, 0, 0, 0, u""}};
    dlg->SetPresets({preset});
    dlg->ApplyPreset(0);
    EXPECT_TRUE(dlg->channelList()->dragEnabled());

    // A camera frame, top row first: every byte of picture row y is 10 y + 1.
    TesvikFrame f;
    f.width = W;
    f.height = H;
    f.stride = TesvikStride24(W);
    f.pixels.assign(size_t(f.stride) * H, 0);
    // Only the 15 picture bytes of a row are set, to 1, 11 and 21 from the top down; the padding
    // byte stays 0.
    for (int y = 0; y < H; ++y)
        std::memset(f.pixels.data() + y * f.stride, 10 * y + 1, size_t(3 * W));
    CDialogColorComposite::CompositeLiveFrameCallback(dlg, &f);
    dlg->OnChannelCommand(); // row 0 captures it; row 1 is pending now

    PackedDibPtr dragged = dlg->FrameForDrag(0);
    ASSERT_TRUE(dragged);
    EXPECT_EQ(dragged->header.biWidth, W);
    EXPECT_EQ(dragged->header.biHeight, H); // bottom-up: stored row 0 is the picture's bottom
    EXPECT_EQ(dragged->header.biBitCount, 24);
    for (int r = 0; r < H; ++r) {
        const uint8_t* row = DibStoredRow(dragged.get(), r);
        // Turns a stored row into a picture row: r = 0 is y = 2 and holds 21, while r = 2 is y = 0
        // and holds 1. A copy that was not flipped would fail at the first byte.
        const int y = H - 1 - r;
        for (int b = 0; b < 3 * W; ++b)
            ASSERT_EQ(row[b], 10 * y + 1) << "stored row " << r << " byte " << b;
    }
    // Pending rows, rows past the list and the image instance's rows drag nothing.
    EXPECT_EQ(dlg->FrameForDrag(1), nullptr);
    EXPECT_EQ(dlg->FrameForDrag(2), nullptr);
    EXPECT_EQ(dlg->FrameForDrag(-1), nullptr);

    // The copy outlives the frames the composite frees; the drop side reads the same bytes.
    dlg->OnDelete(31666);
    EXPECT_EQ(dlg->FrameForDrag(0), nullptr);
    std::unique_ptr<QMimeData> data(MakeImageMimeData(dragged.get()));
    EXPECT_TRUE(data->hasFormat(QString::fromLatin1(DibMimeType)));
    PackedDibPtr dropped = DibFromMimeData(data.get());
    ASSERT_TRUE(dropped);
    // Equal sizes are required first, so that the memcmp below stays inside both blocks.
    ASSERT_EQ(DibTotalSize(dropped.get()), DibTotalSize(dragged.get()));
    EXPECT_EQ(0, std::memcmp(dropped.get(), dragged.get(), size_t(DibTotalSize(dragged.get()))));
    CloseAndDrain(dlg);

    PackedDibPtr g = Grey(W, H, 0);
    dlg = CDialogColorComposite::LoadImages(nullptr, owner.window.handle(), {{"g", g.get(), 0}});
    ASSERT_TRUE(dlg);
    EXPECT_FALSE(dlg->channelList()->dragEnabled());
    EXPECT_EQ(dlg->FrameForDrag(0), nullptr);
    CloseAndDrain(dlg);
}

// After CloseForLostSource the window object still exists until the events are drained. In that
// gap a late frame, a capture command and a drag request must all do nothing, and the camera hooks
// must not be called.
TEST(ColorComposite, ALostLiveSourceLeavesNothingToCaptureAndCloses)
{
    constexpr int W = 4, H = 2;
    Owner owner;
    int cameraCalls = 0;
    CompositeLiveSource source;
    source.width = W;
    source.height = H;
    source.cameraExposure = true;
    // Counts the call and reports success in one expression, since the raised counter is above 0.
    source.readExposure = [&](int32_t&, uint32_t&, uint32_t&) { return ++cameraCalls > 0; };
    source.applyExposure = [&](int32_t, uint32_t, uint32_t) { ++cameraCalls; };
    CDialogColorComposite* dlg =
        CDialogColorComposite::StartLive(nullptr, owner.window.handle(), source);
    ASSERT_TRUE(dlg);
    CompositePreset preset;
    preset.name = u"one";
    preset.brightness = preset.contrast = preset.gamma = 50;
    preset.brightness = preset.contrast = preset.gamma = 50;
    preset.channels = {{0x00FF00, 50, 50, 50, 0, 0, 0, 0, 0, 0, u""}};
    dlg->SetPresets({preset});
    dlg->ApplyPreset(0);
    // Starting and applying the preset may use the camera, so only calls made after this point
    // count as wrong.
    const int callsBefore = cameraCalls;

    dlg->CloseForLostSource();
    TesvikFrame f;
    f.width = W;
    f.height = H;
    f.stride = TesvikStride24(W);
    f.pixels.assign(size_t(f.stride) * H, 90);
    CDialogColorComposite::CompositeLiveFrameCallback(dlg, &f);
    EXPECT_EQ(f.pixels[1], 90) << "a frame was tinted after the source was let go";
    dlg->OnChannelCommand();
    EXPECT_EQ(dlg->FrameForDrag(0), nullptr);
    EXPECT_EQ(cameraCalls, callsBefore) << "the camera was asked after it was let go";
    Drain();
    // The test never calls close() itself: letting the source go has to close the window once
    // events run.
    EXPECT_FALSE(CDialogColorComposite::AnyOpen());
    ASSERT_FALSE(owner.notices.empty());
    EXPECT_EQ(owner.notices.back(), 2);
}

TEST(DialogSelectColor, FixedColoursAndDyeName)
{
    struct Case {
        int id;
        uint32_t colour;
    } cases[] = {{1174, 0x0300FF}, {1642, 0x00FF00}, {1276, 0xFF0000}, {1189, 0x00FFFF},
                 {1194, 0xFFFF00}, {1199, 0xEF00FF}, {1204, 0xFFFFFF}};
    for (const Case& k : cases) {
        // Opens with a grey that is in none of the cases and with a dye name, so an unchanged
        // colour or a kept name would show.
        CDialogSelectColor dlg(0x808080, QStringLiteral("Gone"));
        dlg.fixedButton(k.id)->click();
        EXPECT_EQ(dlg.colour(), k.colour) << k.id;
        EXPECT_EQ(dlg.changeSource(), 2);
        dlg.accept();
        // No dye selected: the name given at opening is not kept.
        EXPECT_TRUE(dlg.dyeName().isEmpty());
    }
    CDialogSelectColor red(0, QString());
    red.fixedButton(1174)->click();
    // The button's colour 0x0300FF is red 255, green 0, blue 3. The text ends with the blue part,
    // padded to three digits.
    EXPECT_TRUE(red.selectedText().endsWith(QStringLiteral("003")));
}

// The third constructor argument decides whether the background box can be used. Ticking the box
// locks the fixed colours and the hue slider, since a background takes no colour choice.
TEST(DialogAddImage, BackgroundDisablesTheColourChoices)
{
    CDialogAddImage dlg(0x00FF00, QString(), true, false);
    EXPECT_TRUE(dlg.fixedButton(1174)->isEnabled());
    dlg.backgroundBox()->click();
    EXPECT_TRUE(dlg.background());
    EXPECT_FALSE(dlg.fixedButton(1174)->isEnabled());
    EXPECT_FALSE(dlg.hueSlider()->isEnabled());
    CDialogAddImage refused(0x00FF00, QString(), false, false);
    EXPECT_FALSE(refused.backgroundBox()->isEnabled());
}
