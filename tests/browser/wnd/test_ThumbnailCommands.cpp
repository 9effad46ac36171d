// The thumbnails window's commands on several images: which images stitch, HDR and EDF take
// (the selection or every image, by bit count), and Delete, which asks once and then closes
// the selected windows without asking to save them.
#include "tests/view/wnd/WidgetApp.h"

#include "ThumbnailTestViews.h"

#include "browser/wnd/ThumbnailView.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogMessages.h"
#include "view/ViewServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

const auto* const kThumbnailCommandsApp = ::testing::AddGlobalTestEnvironment(new WidgetApp);

class ThumbnailCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetThumbnailTestServices();
        const struct {
            const char* name;
            int bits;
        } images[] = {{"b", 8}, {"a", 24}, {"c", 24}, {"d", 48}, {"e", 48}};
        for (const auto& i : images)
            still.Add(QSize(32, 24), QString::fromLatin1(i.name), i.bits);
        ThumbnailHost host;
        host.views = [this] { return still.views; };
        auto record = [this](const char* what) {
            return [this, what](const std::vector<CScopeView*>& views) {
                last = what;
                for (CScopeView* v : views)
                    last += ' ' + v->documentPath();
            };
        };
        host.stitch = record("stitch");
        host.hdr = record("hdr");
        host.edf = record("edf");
        thumbs = std::make_unique<CThumbnailView>(host);
    }
    void TearDown() override
    {
        SetDialogMessageHook({});
        thumbs.reset();
        still.Clear();
        Drain();
        TheViewServices() = ViewServices{};
    }
    void Select(const QString& names)
    {
        for (int i = 0; i < thumbs->entryCount(); ++i)
            thumbs->setSelected(i, names.contains(thumbs->entryView(i)->documentPath()));
    }
    // The command's images when it is enabled, "off" when it is not.
    std::string Run(uint32_t id)
    {
        if (!thumbs->OnUpdateCommand(id).value_or(false))
            return "off";
        last.clear();
        thumbs->OnCommand(id);
        return last.toStdString();
    }

    ThumbnailTestViews still;
    std::unique_ptr<CThumbnailView> thumbs;
    QString last;
};

} // namespace

TEST_F(ThumbnailCommandsTest, FusionsTakeTheSelectionOrEveryImageOfOneBitCount)
{
    // In window order b: 8 bits; a, c: 24 bits; d, e: 48 bits.
    const struct {
        const char* selected;
        const char* stitch;
        const char* hdr;
        const char* edf;
    } cases[] = {
        // Nothing selected: every image. The 8-bit image comes first and fixes the bit count,
        // and no second 8-bit image is there to stitch with; EDF takes the 24-bit ones.
        {"", "off", "off", "edf a c"},
        {"ca", "stitch a c", "hdr a c", "edf a c"},
        // Deep colour stitches and merges but does not fuse.
        {"de", "stitch d e", "hdr d e", "off"},
        // One image is not enough for any of them.
        {"a", "off", "off", "off"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        thumbs->RefreshEntries();
        Select(QString::fromLatin1(c.selected));
        EXPECT_EQ(Run(ThumbCmd::Stitch), c.stitch);
        EXPECT_EQ(Run(ThumbCmd::Hdr), c.hdr);
        EXPECT_EQ(Run(ThumbCmd::Edf), c.edf);
    }
}

TEST_F(ThumbnailCommandsTest, DeleteAsksOnceAndClosesTheSelectedWithoutTheSaveQuestion)
{
    for (auto& frame : still.frames)
        frame->show();
    Drain();
    thumbs->RefreshEntries();
    EXPECT_FALSE(thumbs->OnUpdateCommand(ThumbCmd::Delete).value_or(true)) << "nothing selected";
    Select(QStringLiteral("bd"));

    int questions = 0;
    bool answer = false;
    SetDialogMessageHook([&](MsgIcon icon, const QString& text) {
        ++questions;
        EXPECT_EQ(icon, MsgIcon::Question);
        EXPECT_EQ(text, i18n_string(QStringLiteral("ids_deleteitem")));
        // The windows close unsaved on Yes: Return must not give it.
        EXPECT_TRUE(DialogMessageDefaultsToNo());
        return answer;
    });
    thumbs->OnCommand(ThumbCmd::Delete);
    Drain();
    EXPECT_EQ(questions, 1);
    for (auto& frame : still.frames)
        EXPECT_TRUE(frame->isVisible()) << "No closes nothing";

    answer = true;
    thumbs->OnCommand(ThumbCmd::Delete);
    Drain();
    EXPECT_EQ(questions, 2) << "one question for both windows, no save question";
    for (size_t i = 0; i < still.frames.size(); ++i)
        EXPECT_EQ(still.frames[i]->isVisible(), i != 0 && i != 3) << i;
}

TEST_F(ThumbnailCommandsTest, SelectionAndClosedWindowsReachTheStatusBar)
{
    // The frame reads the "selected/entries" count when asked to update its commands.
    int updates = 0;
    TheViewServices().updateCommandUi = [&] { ++updates; };
    thumbs->RefreshEntries();
    Select(QStringLiteral("a"));
    EXPECT_GT(updates, 0);
    EXPECT_EQ(thumbs->StatusText(), QStringLiteral("1/5"));

    updates = 0;
    still.views.pop_back();
    still.frames.pop_back();
    thumbs->RefreshEntries();
    EXPECT_GT(updates, 0) << "a closed window changes the count";
    EXPECT_EQ(thumbs->StatusText(), QStringLiteral("1/4"));
}

TEST_F(ThumbnailCommandsTest, EveryEntryHasACaptionARecordsImageToo)
{
    thumbs->RefreshEntries();
    ASSERT_EQ(thumbs->entryCount(), 5);
    EXPECT_EQ(thumbs->entryCaption(0), QStringLiteral("b"));
    // An image opened from a database record goes by "*" and the stored file's name, as its
    // window does.
    still.views[1]->SetDatabaseKey(QStringLiteral("5f0c"), QStringLiteral("O'Brien.png"));
    EXPECT_EQ(thumbs->entryCaption(1), QStringLiteral("*O'Brien.png"));
}
