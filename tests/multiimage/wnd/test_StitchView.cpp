// The live stitching view without a camera: the canvas stands as the view's image and follows
// the stitcher's reports, Freeze toggles feeding, a stitcher error stops stitching with one
// message, and messages after the end do nothing.
#include "tests/view/wnd/WidgetApp.h"

#include "image/ImageServices.h"
#include "multiimage/wnd/StitchFrame.h"
#include "multiimage/wnd/StitchServices.h"
#include "multiimage/wnd/StitchView.h"
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "ui/widgets/DialogMessages.h"
#include "view/ViewServices.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// GoogleTest takes ownership of the environment, which has to be registered before the tests run.
// Initialising a namespace-scope constant does that without a main() in this file.
const auto* const kStitchViewApp = ::testing::AddGlobalTestEnvironment(new WidgetApp);

// The view reports through process-wide services and a global message hook. SetUp points these at
// recorders in the fixture and TearDown undoes it, so each test starts with empty lists and ended
// at 0.
class StitchViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
        store = std::make_unique<RegistryStore>(dir.filePath(QStringLiteral("registry")));
        profile = std::make_unique<RegistryProfile>(*store, QStringLiteral("Software\\T\\T\\T"));
        TheImageServices().profile = profile.get();
        TheViewServices().setStatusText = [this](uint32_t pane, const QString& text) {
            panes[pane] = text;
        };
        TheStitchServices().showStateIcon = [this](uint32_t state) { icons.push_back(state); };
        TheStitchServices().stitchingEnded = [this](CScopeFrame*) { ++ended; };
        // Setting a hook returns the one it replaces, which is kept so that TearDown can put it
        // back.
        previous = SetDialogMessageHook([this](MsgIcon, const QString& text) {
            messages.push_back(text);
            return true;
        });
        live = std::make_unique<CScopeFrame>(ViewStill);
        // The stitch frame is given a plain pointer to the live frame, so the live frame is
        // created first and destroyed last. The 64 x 48 frame size is the basis of the canvas
        // sizes expected below.
        frame = std::make_unique<CStitchFrame>(live.get(), 64, 48);
        frame->resize(400, 300);
        view = frame->stitchView();
        view->OnInitialUpdate();
    }
    void TearDown() override
    {
        // The windows go first and the queue is drained while the recorders still stand. The hooks
        // capture this fixture, so they must be gone before it is destroyed.
        frame.reset();
        live.reset();
        Drain();
        SetDialogMessageHook(previous);
        TheViewServices().setStatusText = nullptr;
        TheStitchServices() = {};
        TheImageServices().profile = nullptr;
    }
    // The braces fill the record by position, so the argument order here has to follow the order
    // of its fields. The 50.0f is the same in every record.
    static std::unique_ptr<StitchStatusRecord> Record(int cw, int ch, int x, int y, int state,
                                                      bool changed, bool resized)
    {
        auto r = std::make_unique<StitchStatusRecord>();
        *r = {cw, ch, x, y, state, 50.0f, uint8_t(changed), uint8_t(resized)};
        return r;
    }

    // Members are destroyed in reverse order: the profile goes before the store it was built on,
    // and the directory holding the store goes last.
    QTemporaryDir dir;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<RegistryProfile> profile;
    DialogMessageHook previous;
    std::map<uint32_t, QString> panes;
    std::vector<uint32_t> icons;
    std::vector<QString> messages;
    int ended = 0;
    std::unique_ptr<CScopeFrame> live;
    std::unique_ptr<CStitchFrame> frame;
    // Taken from the frame and not owned here; it must not be used once the frame has been reset.
    CStitchView* view = nullptr;
};

TEST_F(StitchViewTest, CanvasStandsAsTheImageWhileStitching)
{
    ASSERT_TRUE(view->stitching());
    EXPECT_EQ(view->kind(), ViewLiveStitch);
    // 64 x 4 = 256 and 48 x 4 = 192.
    EXPECT_EQ(view->canvasSize(), QSize(256, 192)); // four frames each way
    EXPECT_FALSE(view->HasImage());
    EXPECT_FALSE(view->CanEditImage());
    EXPECT_FALSE(view->hasFlag(ViewFlag::ImageModified));
    EXPECT_EQ(view->documentPath().left(6), QStringLiteral("Stitch"));

    // A grown canvas becomes the image's size; a changed canvas makes the window unsaved.
    view->OnStatusRecord(Record(300, 200, 100, 60, 1, true, true));
    EXPECT_EQ(view->canvasSize(), QSize(300, 200));
    EXPECT_TRUE(view->hasFlag(ViewFlag::ImageModified));
    EXPECT_EQ(view->status().state, 1);
    // Calling back() on an empty vector is undefined, so the test stops here if no icon was
    // reported.
    ASSERT_FALSE(icons.empty());
    EXPECT_EQ(icons.back(), 1u);
    view->ShowStatusPanes();
    EXPECT_EQ(panes[154], QStringLiteral("300 x 200"));
    EXPECT_TRUE(panes[152].startsWith(QStringLiteral("Zoom: "))) << panes[152].toStdString();
    view->OnStatusRecord(nullptr); // ignored
    EXPECT_EQ(view->canvasSize(), QSize(300, 200));
}

TEST_F(StitchViewTest, FreezeTogglesWhileStitchingAndIsDisabledAfter)
{
    // Comparing with an engaged optional also fails when the view gives no answer at all for the
    // command.
    EXPECT_EQ(view->OnUpdateCommand(StitchFreezeCommand), std::optional<bool>(true));
    EXPECT_EQ(view->OnCheckCommand(StitchFreezeCommand), std::optional<bool>(false));
    EXPECT_TRUE(view->OnCommand(StitchFreezeCommand));
    EXPECT_TRUE(view->frozen());
    EXPECT_EQ(view->OnCheckCommand(StitchFreezeCommand), std::optional<bool>(true));
    view->OnCommand(StitchFreezeCommand);
    EXPECT_FALSE(view->frozen());
    view->StopStitching(true);
    EXPECT_EQ(view->OnUpdateCommand(StitchFreezeCommand), std::optional<bool>(false));
    // Freeze was switched off again above, yet it shows as checked once stitching has stopped.
    EXPECT_EQ(view->OnCheckCommand(StitchFreezeCommand), std::optional<bool>(true));
}

TEST_F(StitchViewTest, StitcherErrorStopsWithOneMessageAndLaterMessagesDoNothing)
{
    view->OnStitchError(2);
    EXPECT_FALSE(view->stitching());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], i18n_string(QStringLiteral("ids_memory")));
    EXPECT_EQ(ended, 1);
    // Nothing was stitched: the window stays empty.
    EXPECT_EQ(view->image(), nullptr);
    EXPECT_EQ(icons.back(), 0u);
    view->OnStitchError(1);
    // This record asks for a new size and marks a change, so a view that still listened would show
    // it in the checks below.
    view->OnStatusRecord(Record(500, 500, 0, 0, 1, true, true));
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(view->image(), nullptr);
    EXPECT_EQ(ended, 1);
}

TEST_F(StitchViewTest, OtherErrorCodesShowTheGenericText)
{
    view->OnStitchError(1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], i18n_string(QStringLiteral("ids_errgeneric")));
}

TEST_F(StitchViewTest, CanvasImageTakesTheStitchedCanvasBeforeASaveQuestion)
{
    // Nothing stitched yet: the canvas is all background, a checker of 16-pixel squares in
    // two greys (153 and 204). The bottom stored row is canvas row 191, in an odd square band.
    const PackedDib* canvas = view->image();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(DibStoredRow(canvas, 0)[0], 0); // its rows are not drawn while stitching
    view->FillCanvasImage();
    // The pointer taken before the call is read again, so the fill has to happen in the same
    // block. Row 191 lies in band 191 / 16 = 11; with column square 0 the sum is odd, which gives
    // 204.
    EXPECT_EQ(DibStoredRow(canvas, 0)[0], 204);
    // Three bytes a pixel put this at pixel 16, in column square 1: 1 + 11 is even, hence 153.
    EXPECT_EQ(DibStoredRow(canvas, 0)[3 * 16], 153);
    EXPECT_EQ(DibStoredRow(canvas, 191)[0], 153); // the top row
}

TEST_F(StitchViewTest, ClosingTheWindowStopsWithoutResultOrMessage)
{
    // This destroys the view as well, so only the fixture's own records are checked afterwards.
    // TearDown resets the empty pointer again, which does nothing.
    frame.reset();
    Drain();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(ended, 0);
}

} // namespace
