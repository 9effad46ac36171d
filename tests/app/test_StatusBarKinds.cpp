// Child-frame kinds and the status-bar layouts they switch to.
#include "app/ChildFrameKind.h"
#include "app/MessageIds.h"
#include "app/StatusBarLayout.h"
#include "platform/i18n/I18n.h"

#include <gtest/gtest.h>

namespace {

std::vector<uint32_t> Ids(int32_t kind, bool astro)
{
    std::vector<uint32_t> ids;
    for (const StatusPaneDef& p : StatusBarLayout(kind, astro))
        ids.push_back(p.id);
    return ids;
}

} // namespace

TEST(StatusBarKinds, KindMessagesMapToKinds)
{
    const std::pair<uint32_t, int32_t> table[] = {
        {Msg::KindImage, KindImage},     {Msg::KindVideo, KindVideo},
        {Msg::KindBrowse, KindBrowse},   {Msg::KindThumbnail, KindThumbnail},
        {Msg::KindStitch, KindStitch},   {Msg::KindEdf, KindEdf},
        {Msg::KindCompare, KindCompare}, {Msg::KindDatabase, KindDatabase},
    };
    for (const auto& [message, kind] : table)
        EXPECT_EQ(KindOfMessage(message), kind) << message;
    EXPECT_FALSE(KindOfMessage(Msg::ChildDestroyed));
    EXPECT_FALSE(KindOfMessage(Msg::RescanDevices));
}

TEST(StatusBarKinds, SwitchRules)
{
    struct Step {
        uint32_t message;
        uintptr_t wParam;
        bool suppressed;
        bool relayout;
        int32_t kindAfter;
    };
    // One road through the rules, each step starting from the state the previous one left.
    const Step road[] = {
        {Msg::KindImage, 0, false, false, KindNone}, // wParam 0 for another kind: no change
        {Msg::KindImage, 1, true, false, KindNone},  // while a child is being created
        {Msg::KindImage, 1, false, true, KindImage},
        {Msg::KindImage, 1, false, false, KindImage}, // a second image window: same kind
        {Msg::KindVideo, 1, false, true, KindVideo},
        {Msg::KindVideo, 1, false, false, KindVideo}, // already video, wParam 1
        {Msg::KindVideo, 2, false, true, KindVideo},  // the source opened: lay out again
        {Msg::KindVideo, 2, true, false, KindVideo},
        {Msg::KindBrowse, 2, false, true, KindBrowse},  // any non-zero wParam activates
        {Msg::KindBrowse, 2, false, false, KindBrowse}, // only video re-lays out itself
        {Msg::RescanDevices, 1, false, false, KindBrowse},
    };
    ChildKindTracker tracker;
    int n = 0;
    for (const Step& s : road) {
        tracker.setSuppressed(s.suppressed);
        EXPECT_EQ(tracker.onKindMessage(s.message, s.wParam), s.relayout) << "step " << n;
        EXPECT_EQ(tracker.kind(), s.kindAfter) << "step " << n;
        ++n;
    }
    tracker.setSuppressed(false);
    EXPECT_FALSE(tracker.onChildDestroyed(true));
    EXPECT_EQ(tracker.kind(), KindBrowse);
    EXPECT_TRUE(tracker.onChildDestroyed(false));
    EXPECT_EQ(tracker.kind(), KindNone);
}

TEST(StatusBarKinds, LayoutsPerKindAndEdition)
{
    using V = std::vector<uint32_t>;
    EXPECT_EQ(Ids(KindNone, false), (V{122}));
    EXPECT_EQ(Ids(KindImage, false), (V{149, 154, 283, 152, 156, 179, 31259, 158}));
    EXPECT_EQ(Ids(KindImage, true), (V{149, 154, 283, 152, 156, 179, 159}));
    EXPECT_EQ(Ids(KindVideo, false), (V{140, 31263, 173, 147, 31262, 31260, 31259, 31261}));
    EXPECT_EQ(Ids(KindVideo, true), (V{140, 31263, 173, 147, 31260, 31261}));
    EXPECT_EQ(Ids(KindBrowse, false), (V{141, 144, 142}));
    EXPECT_EQ(Ids(KindThumbnail, true), (V{169}));
    EXPECT_EQ(Ids(KindStitch, false), (V{154, 151, 152}));
    EXPECT_EQ(Ids(KindEdf, false), (V{154, 152}));
    EXPECT_EQ(Ids(KindCompare, false), (V{152, 154}));
    EXPECT_EQ(Ids(KindDatabase, false), (V{566, 563}));
    // The first pane stretches in every layout but the thumbnail window's single fixed pane;
    // no other pane does.
    for (int32_t kind = KindNone; kind <= KindDatabase; ++kind)
        for (bool astro : {false, true}) {
            const auto panes = StatusBarLayout(kind, astro);
            ASSERT_FALSE(panes.empty());
            EXPECT_EQ(panes.front().stretch, kind != KindThumbnail) << kind;
            for (size_t i = 1; i < panes.size(); ++i)
                EXPECT_FALSE(panes[i].stretch) << kind << " pane " << i;
        }
}

TEST(StatusBarKinds, PaneWidths)
{
    const auto measure = [](const QString& text) { return int32_t(text.size() * 7); };
    const auto scale = [](int32_t n) { return n * 2; }; // 192 DPI
    // Kind 1 microscope: weights 200 120 80 120 180 140 120 240 (sum 1200).
    const auto image = ComputePaneWidths(StatusBarLayout(KindImage, false), 2400, measure, scale);
    ASSERT_EQ(image.size(), 8u);
    EXPECT_EQ(image[0], 400); // 2400 × 200 / 1200
    EXPECT_EQ(image[2], 160);
    EXPECT_EQ(image[7], 480);
    EXPECT_EQ(image[6], int32_t(MeasuredPaneSample(31259).size() * 7 + 48));
    EXPECT_EQ(image[5], int32_t(QStringLiteral("RGB: 65535, 65535, 65535").size() * 7 + 48));
    // Kind 2: the temperature pane without a camera is icon room only.
    const auto video = ComputePaneWidths(StatusBarLayout(KindVideo, true), 2400, measure, scale);
    EXPECT_EQ(video[4], 16 * 2 + 8);
    // Fixed and n/1024 layouts.
    EXPECT_EQ(ComputePaneWidths(StatusBarLayout(KindThumbnail, false), 2400, measure, scale),
              (std::vector<int32_t>{256}));
    EXPECT_EQ(ComputePaneWidths(StatusBarLayout(KindBrowse, false), 2048, measure, scale),
              (std::vector<int32_t>{240, 400, 360}));
}

TEST(StatusBarKinds, TemperatureAndMagnificationWidths)
{
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
    const auto measure = [](const QString& text) { return int32_t(text.size() * 7); };
    const auto scale = [](int32_t n) { return n * 2; };
    const auto micro = StatusBarLayout(KindVideo, false); // ... 31262 at 4, 31260 at 5
    PaneWidthContext context;
    context.cameraTemperature = true;
    context.magnifications = {{QStringLiteral("10x"), 1.5},
                              {QStringLiteral("Objective 100x"), 0.06543}};
    const auto widths = ComputePaneWidths(micro, 2400, measure, scale, context);
    // 16 + 8 at 96 DPI, then "-999.9°C" (8 characters) and 24 at 96 DPI.
    EXPECT_EQ(widths[5], 32 + 8 + 56 + 48);
    // 16 at 96 DPI, the widest entry "Objective 100x: 0.07" (20 characters), 24 at 96 DPI.
    EXPECT_EQ(widths[4], 32 + 140 + 48);
    context.celsius = false; // "-999.9°F" is as wide
    EXPECT_EQ(ComputePaneWidths(micro, 2400, measure, scale, context)[5], 32 + 8 + 56 + 48);
    // Without entries the pixel entry "Pixel: 0" sizes the pane.
    EXPECT_EQ(ComputePaneWidths(micro, 2400, measure, scale)[4], 32 + 56 + 48);
}

TEST(StatusBarKinds, DoubleClickCommandsAndStitchIcons)
{
    const std::pair<uint32_t, std::vector<uint32_t>> clicks[] = {
        {149, {31190}},   {152, {30780}},   {154, {30903}},          {158, {30866}}, {173, {31055}},
        {31259, {31175}}, {31262, {30881}}, {31261, {31050, 31052}}, {179, {}},      {122, {}},
    };
    for (const auto& [pane, commands] : clicks)
        EXPECT_EQ(PaneDoubleClickCommands(pane), commands) << pane;
    const std::pair<uint32_t, int32_t> icons[] = {{0, 0},   {1, 176}, {2, 178},
                                                  {3, 177}, {4, 178}, {5, 0}};
    for (const auto& [state, icon] : icons)
        EXPECT_EQ(StitchStateIcon(state), icon) << state;
}
