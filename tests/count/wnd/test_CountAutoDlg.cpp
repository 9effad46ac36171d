// Counting in an image window: the dialog opened by the view's command on the disc fixture,
// a category from the histogram dialog, presets, the category list's rename keys, the
// counting region, the end of the segmentation when the image is replaced or edited, and the
// keys of the level boxes.
#include "tests/view/wnd/ViewWindowTest.h"

#include "count/wnd/CountAutoDlg.h"
#include "count/wnd/CountAutoListCtrl.h"
#include "count/wnd/CountColorCubeDlg.h"
#include "count/wnd/CountHistogramDlg.h"
#include "multiimage/wnd/DialogSelectColor.h"
#include "platform/i18n/I18n.h"
#include "platform/win/WindowMessages.h"
#include "ui/widgets/DialogMessages.h"
#include "view/ViewCommands.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdlib>
#include <cstring>
#include <functional>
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
    // A category of dark pixels (levels up to `level`) through the RGB histogram dialog and its
    // OK.
    static CCountAutoDlg* CountDiscs(CScopeView* view, int level = 128,
                                     const QString& name = QStringLiteral("Discs"))
    {
        if (!view->countAutoDialog())
            view->OnCommand(ViewCmd::CountAuto);
        auto* dialog = static_cast<CCountAutoDlg*>(view->countAutoDialog());
        dialog->OnAdd(CountAutoCmd::AddRgb);
        CCountHistogramDlg* histogram = dialog->histogramDlg();
        histogram->ApplyEditValue(false, level); // channel from the profile: blue
        histogram->SelectChannel(1);
        histogram->ApplyEditValue(false, level);
        histogram->SelectChannel(2);
        histogram->ApplyEditValue(false, level);
        histogram->findChild<QLineEdit*>()->setText(name);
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

// The view's image as a top-down matrix (24-bit: CV_8UC3, 48-bit: CV_16UC3).
cv::Mat ViewPixels(const CScopeView* view)
{
    const PackedDib* dib = view->image();
    const int w = dib->header.biWidth, h = std::abs(dib->header.biHeight);
    const bool deep = dib->header.biBitCount == 48;
    cv::Mat m(h, w, deep ? CV_16UC3 : CV_8UC3);
    for (int y = 0; y < h; ++y)
        std::memcpy(m.ptr(y), DibStoredRow(dib, h - 1 - y), size_t(w) * (deep ? 6 : 3));
    return m;
}

// Accepts the next dye dialog with the fixed colour of that button.
void ChooseFixedDyeSoon(int buttonId)
{
    QTimer::singleShot(0, [buttonId] {
        auto* dialog = dynamic_cast<CDialogSelectColor*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (QPushButton* b = dialog->fixedButton(buttonId))
            b->click();
        dialog->accept();
    });
}

// An edit of the pixels while a count is shown ends the count and works on the counted
// picture, not on the objects painted over it.
TEST_F(CountAutoDlgTest, EditsEndTheCountAndWorkOnThePicture)
{
    const cv::Mat original8 = cv::imread(DiscsPath().toStdString(), cv::IMREAD_COLOR);
    ASSERT_FALSE(original8.empty());
    cv::Mat original16;
    original8.convertTo(original16, CV_16UC3, 257.0);
    QTemporaryDir folder;
    const QString deepPath = folder.filePath(QStringLiteral("discs16.png"));
    ASSERT_TRUE(cv::imwrite(deepPath.toStdString(), original16));

    // Yellow keeps red and green and takes blue away; Invert mirrors every channel.
    const auto yellow = [](const cv::Mat& m) {
        cv::Mat out = m.clone();
        const int from_to[] = {0, 0};
        cv::Mat zero = cv::Mat::zeros(m.size(), m.depth());
        cv::mixChannels(&zero, 1, &out, 1, from_to, 1);
        return out;
    };
    const auto invert = [](const cv::Mat& m) {
        cv::Mat out;
        cv::bitwise_not(m, out);
        return out;
    };
    struct Case {
        const char* what;
        bool deep;
        uint32_t command;
        std::function<cv::Mat(const cv::Mat&)> expected;
    };
    const Case cases[] = {
        {"Dyeing, 24-bit", false, 31663, yellow},
        {"Dyeing, 48-bit", true, 31663, yellow},
        {"Invert, 24-bit", false, ViewCmd::Invert, invert},
    };
    for (const Case& c : cases) {
        CScopeView* view = c.deep ? OpenFile(deepPath) : OpenDiscs();
        ASSERT_EQ(view->image()->header.biBitCount, c.deep ? 48 : 24) << c.what;
        const cv::Mat original = c.deep ? original16 : original8;
        CountDiscs(view, c.deep ? 128 * 257 : 128);
        ASSERT_NE(view->segmHandle(), nullptr) << c.what;
        ASSERT_GT(Objects(view), 90) << c.what;
        ASSERT_GT(cv::norm(ViewPixels(view), original, cv::NORM_INF), 0) << c.what;
        if (c.command == 31663)
            ChooseFixedDyeSoon(1189); // yellow
        view->OnCommand(c.command);
        Drain();
        EXPECT_EQ(view->segmHandle(), nullptr) << c.what;
        EXPECT_TRUE(view->autoCountCategories().empty()) << c.what;
        EXPECT_EQ(view->countAutoDialog(), nullptr) << c.what;
        EXPECT_EQ(cv::norm(ViewPixels(view), c.expected(original), cv::NORM_INF), 0) << c.what;
        // Undo gives the picture back without the count.
        view->OnCommand(ViewCmd::Undo);
        Drain();
        EXPECT_EQ(cv::norm(ViewPixels(view), original, cv::NORM_INF), 0) << c.what;
        // Nothing of the count comes back later and paints over the result.
        view->OnCommand(ViewCmd::Redo);
        view->OutputSegmentedObjects({1});
        Drain();
        EXPECT_EQ(cv::norm(ViewPixels(view), c.expected(original), cv::NORM_INF), 0) << c.what;
        view->frame()->parentWidget()->close();
        Drain();
    }
}

// Return in a level box applies the level there; the dialog stays open and adds nothing.
TEST_F(CountAutoDlgTest, ReturnInALevelBoxAppliesTheLevelOnly)
{
    CScopeView* view = OpenDiscs();
    view->OnCommand(ViewCmd::CountAuto);
    auto* dialog = static_cast<CCountAutoDlg*>(view->countAutoDialog());
    dialog->OnAdd(CountAutoCmd::AddRgb);
    CCountHistogramDlg* histogram = dialog->histogramDlg();
    ASSERT_NE(histogram, nullptr);
    const int channel = histogram->channel();
    struct Case {
        QSpinBox* box;
        const char* typed;
        int low, high;
    };
    const Case cases[] = {
        {histogram->highEdit(), "140", 0, 140},
        {histogram->lowEdit(), "30", 30, 140},
    };
    for (const Case& c : cases) {
        c.box->setFocus();
        c.box->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(c.box, QString::fromLatin1(c.typed));
        QTest::keyClick(c.box, Qt::Key_Return);
        Drain();
        ASSERT_EQ(dialog->histogramDlg(), histogram) << c.typed;
        EXPECT_TRUE(histogram->isVisible()) << c.typed;
        EXPECT_EQ(histogram->low()[channel], c.low) << c.typed;
        EXPECT_EQ(histogram->high()[channel], c.high) << c.typed;
        EXPECT_TRUE(view->autoCountCategories().empty()) << c.typed;
    }
    histogram->reject();
    Drain();
    EXPECT_TRUE(view->autoCountCategories().empty());
}

// A level or tolerance typed outside the channel's range is refused with the range when Return
// commits it, in the RGB and HSV dialogs and on deep images alike: the box and the levels keep
// what they held, never the nearest end (255 swapped with the high level, 0 for -3) nor the
// first digits of what was typed.
TEST_F(CountAutoDlgTest, NumbersTypedOutsideTheRangeAreRefusedWithTheRange)
{
    const QString deep = dir.filePath(QStringLiteral("deep.png"));
    ASSERT_TRUE(cv::imwrite(deep.toStdString(), cv::Mat(40, 60, CV_16UC3, cv::Scalar(9000, 20000, 30000))));
    enum class Box { Low, High, Tolerance };
    const QString eight = QStringLiteral("Please enter a number between 0 and 255.");
    const QString sixteen = QStringLiteral("Please enter a number between 0 and 65535.");
    const struct {
        const char* what;
        bool deepImage;
        uint32_t add;
        Box box;
        const char* typed;
        int expected; // the box held 30 (a level) or its own tolerance (-1)
        const QString* word;
    } cases[] = {
        {"RGB high 300", false, CountAutoCmd::AddRgb, Box::High, "300", 30, &eight},
        {"RGB low 256", false, CountAutoCmd::AddRgb, Box::Low, "256", 30, &eight},
        {"RGB low 300", false, CountAutoCmd::AddRgb, Box::Low, "300", 30, &eight},
        {"RGB low 99999999", false, CountAutoCmd::AddRgb, Box::Low, "99999999", 30, &eight},
        {"RGB low -3", false, CountAutoCmd::AddRgb, Box::Low, "-3", 30, &eight},
        {"RGB low emptied", false, CountAutoCmd::AddRgb, Box::Low, "", 30, &eight},
        {"HSV low 400", false, CountAutoCmd::AddHsv, Box::Low, "400", 30, &eight},
        {"48-bit high 70000", true, CountAutoCmd::AddRgb, Box::High, "70000", 30, &sixteen},
        {"colour cube tolerance 300", false, CountAutoCmd::AddColorCube, Box::Tolerance, "300", -1,
         &eight},
        {"within the range", false, CountAutoCmd::AddRgb, Box::High, "123", 123, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CScopeView* view = c.deepImage ? OpenFile(deep) : OpenDiscs();
        ASSERT_NE(view, nullptr);
        view->OnCommand(ViewCmd::CountAuto);
        auto* dialog = static_cast<CCountAutoDlg*>(view->countAutoDialog());
        ASSERT_NE(dialog, nullptr);
        dialog->OnAdd(c.add);
        QSpinBox* box = nullptr;
        CCountHistogramDlg* histogram = dialog->histogramDlg();
        if (c.box == Box::Tolerance) {
            ASSERT_NE(dialog->colorCubeDlg(), nullptr);
            box = dialog->colorCubeDlg()->toleranceEdit(0);
        } else {
            ASSERT_NE(histogram, nullptr);
            box = c.box == Box::Low ? histogram->lowEdit() : histogram->highEdit();
            // The other level leaves room for 30, so nothing is swapped.
            if (c.box == Box::Low) {
                histogram->ApplyEditValue(false, 200);
                histogram->ApplyEditValue(true, 30);
            } else {
                histogram->ApplyEditValue(true, 0);
                histogram->ApplyEditValue(false, 30);
            }
        }
        const int expected = c.expected < 0 ? box->value() : c.expected;
        QStringList said;
        const ScopedDialogMessageHook hook([&](MsgIcon, const QString& text) {
            said << text;
            return true;
        });
        box->setFocus();
        box->findChild<QLineEdit*>()->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        QTest::keyClick(box, Qt::Key_Return);
        Drain();
        EXPECT_EQ(box->value(), expected);
        EXPECT_EQ(box->text(), QString::number(expected));
        EXPECT_EQ(said, c.word ? QStringList{*c.word} : QStringList{});
        if (c.box == Box::Tolerance) {
            EXPECT_EQ(dialog->colorCubeDlg()->tolerances()[0], expected);
            dialog->colorCubeDlg()->reject();
        } else {
            const int channel = histogram->channel();
            const uint16_t* levels = c.box == Box::Low ? histogram->low() : histogram->high();
            EXPECT_EQ(levels[channel], expected);
            histogram->reject();
        }
        Drain();
        dialog->close();
        Drain();
    }
}

// A level typed with a separator or an exponent is never read as another level ("1e2" once
// became 12, and "20,5" went back to the old level without a word): Return refuses it with a word
// and the box and the histogram keep their level.
TEST_F(CountAutoDlgTest, ALevelWithASeparatorOrAnExponentIsRefusedWithAWord)
{
    CScopeView* view = OpenDiscs();
    view->OnCommand(ViewCmd::CountAuto);
    auto* dialog = static_cast<CCountAutoDlg*>(view->countAutoDialog());
    dialog->OnAdd(CountAutoCmd::AddRgb);
    CCountHistogramDlg* histogram = dialog->histogramDlg();
    ASSERT_NE(histogram, nullptr);
    const int channel = histogram->channel();
    histogram->ApplyEditValue(true, 30);
    QSpinBox* low = histogram->lowEdit();
    QStringList said;
    const ScopedDialogMessageHook hook([&](MsgIcon, const QString& text) {
        said << text;
        return true;
    });
    for (const char* typed : {"20,5", "1e2", "2.5"}) {
        said.clear();
        low->setFocus();
        low->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(low, QString::fromLatin1(typed));
        QTest::keyClick(low, Qt::Key_Return);
        Drain();
        EXPECT_EQ(low->value(), 30) << typed;
        EXPECT_EQ(low->text(), QStringLiteral("30")) << typed;
        EXPECT_EQ(histogram->low()[channel], 30) << typed;
        EXPECT_EQ(said, QStringList{i18n_string(QStringLiteral("ids_integerinvalid"))}) << typed;
        EXPECT_TRUE(histogram->isVisible()) << typed;
    }
    histogram->reject();
    Drain();
}

// The main window losing the mouse to a modal box closes the counting dialog, but not while the
// box is one the counting windows show (the word of a refused level, say): the dialog and its
// histogram dialog, the box's parent, stay under it.
TEST_F(CountAutoDlgTest, AModalBoxOfTheCountingWindowsKeepsThemOpen)
{
    CScopeView* view = OpenDiscs();
    view->OnCommand(ViewCmd::CountAuto);
    QPointer<QWidget> dialog = view->countAutoDialog();
    ASSERT_TRUE(dialog);
    static_cast<CCountAutoDlg*>(dialog.data())->OnAdd(CountAutoCmd::AddRgb);
    QPointer<CCountHistogramDlg> histogram =
        static_cast<CCountAutoDlg*>(dialog.data())->histogramDlg();
    ASSERT_TRUE(histogram);
    QPointer<QDialog> box = new QDialog(histogram);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
    Drain();
    ASSERT_EQ(QApplication::activeModalWidget(), box.data());
    SendMessage(view->handle(), ViewMsg::CancelMode, 0, 0);
    Drain();
    EXPECT_TRUE(dialog);
    EXPECT_TRUE(histogram);
    EXPECT_TRUE(box);
    EXPECT_EQ(view->countAutoDialog(), dialog.data());
    box->close();
    delete box;
    Drain();
    SendMessage(view->handle(), ViewMsg::CancelMode, 0, 0);
    Drain();
    EXPECT_EQ(view->countAutoDialog(), nullptr);
}

// Delete with a rename box open closes the box: no other category takes the typed name.
TEST_F(CountAutoDlgTest, DeleteClosesTheRenameBox)
{
    CScopeView* view = OpenDiscs();
    CCountAutoDlg* dialog = CountDiscs(view, 128, QStringLiteral("First"));
    CountDiscs(view, 100, QStringLiteral("Second"));
    ASSERT_EQ(view->autoCountCategories().size(), 2u);
    CCountAutoListCtrl* list = dialog->list();
    const QPoint name = list->visualRect(list->model()->index(0, 1)).center();
    list->ClickAt(name);
    list->ClickAt(name);
    ASSERT_NE(list->nameEdit(), nullptr);
    QLineEdit* edit = list->nameEdit();
    edit->setText(QStringLiteral("Typed"));
    dialog->OnDelete();
    Drain();
    EXPECT_EQ(list->nameEdit(), nullptr);
    // The box losing its focus afterwards renames nothing either.
    dialog->setFocus();
    Drain();
    ASSERT_EQ(view->autoCountCategories().size(), 1u);
    EXPECT_EQ(view->autoCountCategories()[0].category, QStringLiteral("Second"));
    EXPECT_EQ(list->item(0, 1)->text(), QStringLiteral("Second"));
}

} // namespace
