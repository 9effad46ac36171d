// The thumbnails window's colour composite: the selected still images in the order they were
// selected, those of the first one's size only, kept locked while the composite reads them.
#include "tests/view/wnd/WidgetApp.h"

#include "ThumbnailTestViews.h"

#include "browser/wnd/ThumbnailView.h"
#include "image/PackedDib.h"
#include "multiimage/wnd/DialogColorComposite.h"
#include "platform/i18n/I18n.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include <memory>

namespace {

const auto* const kThumbnailCompositeApp = ::testing::AddGlobalTestEnvironment(new WidgetApp);

class ThumbnailCompositeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetThumbnailTestServices();
        // a and c share a size, b has another.
        const struct {
            int w, h;
            const char* name;
        } images[] = {{40, 30, "a"}, {20, 20, "b"}, {40, 30, "c"}};
        for (const auto& i : images)
            still.Add(QSize(i.w, i.h), QString::fromLatin1(i.name));
        ThumbnailHost host;
        host.views = [this] { return still.views; };
        thumbs = std::make_unique<CThumbnailView>(host);
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = dynamic_cast<CDialogColorComposite*>(w))
                dialog->close();
        Drain();
        thumbs.reset();
        still.Clear();
        Drain();
        TheViewServices() = ViewServices{};
    }

    ThumbnailTestViews still;
    std::vector<CScopeView*>& views = still.views;
    std::unique_ptr<CThumbnailView> thumbs;
};

} // namespace

TEST_F(ThumbnailCompositeTest, SelectedStillsOfTheFirstSizeBecomeTheChannels)
{
    EXPECT_EQ(thumbs->OnUpdateCommand(ThumbCmd::ColorComposite), std::optional<bool>(false));
    // Selected c, b, a: c sets the size, b is left out, a follows c.
    for (int i : {2, 1, 0})
        thumbs->setSelected(i, true);
    ASSERT_EQ(thumbs->OnUpdateCommand(ThumbCmd::ColorComposite), std::optional<bool>(true));
    EXPECT_TRUE(thumbs->OnCommand(ThumbCmd::ColorComposite));
    ASSERT_TRUE(CDialogColorComposite::AnyOpen());
    EXPECT_TRUE(views[0]->compositeChannel() && views[0]->fileLocked());
    EXPECT_FALSE(views[1]->compositeChannel() || views[1]->fileLocked());
    EXPECT_TRUE(views[2]->compositeChannel() && views[2]->fileLocked());
    CDialogColorComposite* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<CDialogColorComposite*>(w); d && d->isVisible())
            dialog = d;
    ASSERT_NE(dialog, nullptr);
    // The images wait in the source list in the order they will be offered as channels.
    QStringList names;
    for (int i = 0; i < dialog->sourceCombo()->count(); ++i)
        names << dialog->sourceCombo()->itemText(i);
    EXPECT_EQ(names, (QStringList{"c", "a"}));
    // One composite at a time.
    EXPECT_EQ(thumbs->OnUpdateCommand(ThumbCmd::ColorComposite), std::optional<bool>(false));
}

TEST_F(ThumbnailCompositeTest, AFirstSelectedChannelImageTurnsTheCommandOff)
{
    views[2]->SetCompositeChannel(true);
    thumbs->setSelected(2, true);
    thumbs->setSelected(0, true);
    EXPECT_EQ(thumbs->OnUpdateCommand(ThumbCmd::ColorComposite), std::optional<bool>(false));
    views[2]->SetCompositeChannel(false);
    EXPECT_EQ(thumbs->OnUpdateCommand(ThumbCmd::ColorComposite), std::optional<bool>(true));
}
