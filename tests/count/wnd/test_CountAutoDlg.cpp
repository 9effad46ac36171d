// Counting in an image window: the dialog opened by the view's command on the disc fixture,
// a category from the histogram dialog, presets, the category list's rename keys, the
// counting region and the end of the segmentation when the image is replaced.
#include "tests/view/wnd/ViewWindowTest.h"

#include "count/wnd/CountAutoDlg.h"
#include "count/wnd/CountAutoListCtrl.h"
#include "count/wnd/CountHistogramDlg.h"
#include "view/ViewCommands.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace {

const auto* const kCountAutoDlgApp = ::testing::AddGlobalTestEnvironment(new WidgetApp);

struct FreeObjects {
    void operator()(SegmObject* p) const noexcept { std::free(p); }
};

class CountAutoDlgTest : public ViewWindowTest {
protected:
    void SetUp() override
    {
        ViewWindowTest::SetUp();
        TheViewServices().createCountAutoDialog = [](QWidget* host) -> QWidget* {
            auto* dialog = new CCountAutoDlg(static_cast<CScopeView*>(host));
            dialog->show();
            return dialog;
        };
    }
    CScopeView* OpenDiscs()
    {
        CScopeView* view = OpenFile(DiscsPath());
        return view;
    }
    static int Objects(CScopeView* view)
    {
        SegmObject* raw = nullptr;
        const int n = ziva_segm_result(view->segmHandle(), nullptr, &raw);
        std::unique_ptr<SegmObject, FreeObjects> owned(raw);
        return n;
    }
    // A category of dark pixels through the RGB histogram dialog and its OK.
    static CCountAutoDlg* CountDiscs(CScopeView* view)
    {
        view->OnCommand(ViewCmd::CountAuto);
        auto* dialog = static_cast<CCountAutoDlg*>(view->countAutoDialog());
        dialog->OnAdd(CountAutoCmd::AddRgb);
        CCountHistogramDlg* histogram = dialog->histogramDlg();
        histogram->ApplyEditValue(false, 128); // channel from the profile: blue
        histogram->SelectChannel(1);
        histogram->ApplyEditValue(false, 128);
        histogram->SelectChannel(2);
        histogram->ApplyEditValue(false, 128);
        histogram->findChild<QLineEdit*>()->setText(QStringLiteral("Discs"));
        histogram->accept();
        Drain();
        return dialog;
    }
};

TEST_F(CountAutoDlgTest, CountsTheDiscsFromTheViewsCommand)
{
    CScopeView* view = OpenDiscs();
    EXPECT_EQ(view->OnUpdateCommand(ViewCmd::CountAuto), true);
    CCountAutoDlg* dialog = CountDiscs(view);
    ASSERT_EQ(view->autoCountCategories().size(), 1u);
    const CountAutoCategory& c = view->autoCountCategories()[0];
    EXPECT_EQ(c.category, QStringLiteral("Discs"));
    EXPECT_EQ(c.param.method, 0);
    EXPECT_EQ(c.param.r, (ColorRange{0, 128, 0, 128, 0, 128}));
    ASSERT_NE(view->segmHandle(), nullptr);
    EXPECT_NEAR(Objects(view), 100, 2);
    EXPECT_EQ(dialog->list()->rowCount(), 1);
    // Closing the dialog keeps the segmentation; a second opening lists the category at once.
    dialog->close();
    Drain();
    EXPECT_EQ(view->countAutoDialog(), nullptr);
    view->OnCommand(ViewCmd::CountAuto);
    dialog = static_cast<CCountAutoDlg*>(view->countAutoDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->list()->rowCount(), 1);
    // Unchecking the category segments with nothing enabled.
    const QRect box = dialog->list()->visualRect(dialog->list()->model()->index(0, 0));
    dialog->list()->ClickAt(QPoint(box.left() + 8, box.center().y()));
    Drain();
    EXPECT_EQ(view->autoCountCategories()[0].param.enable, 0);
    EXPECT_EQ(Objects(view), 0);
    // A new image ends the segmentation, its categories and the dialog.
    view->SetImage(CopyDib(view->image()), -1, ImageChange::All);
    Drain();
    EXPECT_EQ(view->segmHandle(), nullptr);
    EXPECT_TRUE(view->autoCountCategories().empty());
    EXPECT_EQ(view->countAutoDialog(), nullptr);
}

TEST_F(CountAutoDlgTest, PresetLoadCountsTheSame)
{
    CScopeView* view = OpenDiscs();
    CCountAutoDlg* dialog = CountDiscs(view);
    const int counted = Objects(view);
    CountAutoSave preset{QStringLiteral("discs"), 24, view->autoCountCategories()};
    WriteCountPresetBlob(QStringLiteral("CountAutoDlg"), QStringLiteral("preset1"),
                         WriteCountAutoPresets({preset}));
    dialog->list()->selectRow(0);
    dialog->OnDelete();
    EXPECT_EQ(Objects(view), 0);
    dialog->close();
    Drain();
    view->OnCommand(ViewCmd::CountAuto);
    dialog = static_cast<CCountAutoDlg*>(view->countAutoDialog());
    ASSERT_EQ(dialog->presets().size(), 1u);
    dialog->LoadPreset(0);
    Drain();
    EXPECT_EQ(view->autoCountCategories(), preset.vec);
    EXPECT_EQ(Objects(view), counted);
}

TEST_F(CountAutoDlgTest, RenameKeysStayInTheList)
{
    CScopeView* view = OpenDiscs();
    CCountAutoDlg* dialog = CountDiscs(view);
    CCountAutoListCtrl* list = dialog->list();
    const QPoint name = list->visualRect(list->model()->index(0, 1)).center();
    list->ClickAt(name); // first click: the row becomes active
    list->ClickAt(name); // second click: the edit opens
    ASSERT_NE(list->nameEdit(), nullptr);
    list->nameEdit()->setText(QStringLiteral("  Nuclei "));
    QTest::keyClick(list->nameEdit(), Qt::Key_Return);
    Drain();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(view->autoCountCategories()[0].category, QStringLiteral("Nuclei"));
    list->ClickAt(name);
    ASSERT_NE(list->nameEdit(), nullptr);
    list->nameEdit()->setText(QStringLiteral("Other"));
    QTest::keyClick(list->nameEdit(), Qt::Key_Escape);
    Drain();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(view->autoCountCategories()[0].category, QStringLiteral("Nuclei"));
}

TEST_F(CountAutoDlgTest, RegionFollowsTheSelection)
{
    CScopeView* view = OpenDiscs();
    CountDiscs(view);
    view->SetMouseMode(MouseTrack);
    // Switched on without a selection: the whole image, and the mouse draws a region next.
    view->OnCommand(ViewCmd::CountRoi);
    EXPECT_EQ(view->OnCheckCommand(ViewCmd::CountRoi), true);
    EXPECT_EQ(view->mouseMode(), MouseImageSelect);
    EXPECT_NEAR(Objects(view), 100, 2);
    // The top-left block of discs: centres x < 400, y < 230 (fixture: 3 rows).
    view->SetSelection(QRectF(0, 0, 400, 230));
    const int inRegion = Objects(view);
    EXPECT_GT(inRegion, 10);
    EXPECT_LT(inRegion, 30);
    view->OnCommand(ViewCmd::CountRoi);
    EXPECT_NEAR(Objects(view), 100, 2);
}

TEST_F(CountAutoDlgTest, HistogramPreviewKeepsOnlyTheNewestLevels)
{
    CScopeView* view = OpenDiscs();
    view->OnCommand(ViewCmd::CountAuto);
    auto* dialog = static_cast<CCountAutoDlg*>(view->countAutoDialog());
    dialog->OnAdd(CountAutoCmd::AddHsv);
    CCountHistogramDlg* histogram = dialog->histogramDlg();
    ASSERT_NE(histogram, nullptr);
    EXPECT_FALSE(histogram->rgbMode());
    // A second Add while the histogram dialog is open does nothing.
    dialog->OnAdd(CountAutoCmd::AddColorCube);
    EXPECT_EQ(dialog->colorCubeDlg(), nullptr);
    const int before = histogram->previewsRun();
    uint16_t low[4] = {0, 0, 0, 0}, high[4] = {255, 255, 255, 0};
    for (int level = 100; level < 110; ++level) {
        high[2] = uint16_t(level);
        histogram->SetRange(low, high);
    }
    Drain();
    EXPECT_EQ(histogram->previewsRun(), before + 1);
    EXPECT_EQ(histogram->high()[2], 109);
    // Cancel drops the class.
    histogram->reject();
    Drain();
    EXPECT_EQ(dialog->histogramDlg(), nullptr);
    EXPECT_TRUE(view->autoCountCategories().empty());
}

} // namespace
