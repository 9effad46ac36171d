// The adjust dialogs as a user drives them: the image follows the released sliders (newest value
// wins), OK applies once, Cancel puts the image back, the colour model and gamma rules.
#include "DialogTest.h"

#include "imageops/AdjustOps.h"
#include "imageops/ToneOps.h"
#include "imageops/wnd/AdjustDlgs.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

namespace {

// The tests build dialogs on one FakeView per test, move sliders, and flush the preview when they
// need its result. They then compare the view's image byte for byte, either with the copy taken at
// the start or with a picture that Adjusted computes from that copy. Expected pictures start from
// the unedited image, so a dialog that adjusted its own preview a second time would not match.
// GoogleTest takes ownership of the environment registered here and runs its SetUp before the
// first test, so the QApplication exists when the first dialog is built.
const auto* const kAdjustDlgsApp = ::testing::AddGlobalTestEnvironment(new DialogApp);

PackedDibPtr Gradient()
{
    PackedDibPtr d = AllocateDib(64, 48, 24);
    for (int r = 0; r < 48; ++r)
        for (int x = 0; x < 64; ++x) {
            // No channel wraps around: the first reaches 4 * 63 = 252, the second 5 * 47 = 235,
            // and the third stays between 128 - 47 = 81 and 128 + 63 = 191. A row takes 64 * 3 =
            // 192 bytes, a multiple of four, so there is no padding that SameDib could trip over.
            uint8_t* p = DibStoredRow(d.get(), r) + 3 * x;
            p[0] = uint8_t(4 * x);
            p[1] = uint8_t(5 * r);
            p[2] = uint8_t(128 + x - r);
        }
    return d;
}

PackedDibPtr Adjusted(const PackedDib* original, AdjustKind kind, AdjustValues v)
{
    // Works on a copy, so one original can serve for several expected pictures in the same test.
    PackedDibPtr d = CopyDib(original);
    ApplyAdjust(d.get(), kind, v);
    return d;
}

class AdjustDlgTest : public DialogTest {
protected:
    FakeView view{Gradient()};
    // Must stay declared after view: members are initialised in declaration order, and this copies
    // the image before a dialog can change it.
    PackedDibPtr original = CopyDib(view.image.get());
};

} // namespace

TEST_F(AdjustDlgTest, SlidersAsTheTemplatesSetThem)
{
    CAdjustBCDlg bc(view.target());
    EXPECT_EQ(bc.slider(0)->minimum(), -150);
    EXPECT_EQ(bc.slider(1)->maximum(), 150);
    EXPECT_EQ(bc.slider(0)->tickInterval(), 10);
    EXPECT_EQ(bc.valueLabel(1)->text(), QStringLiteral("0"));
    EXPECT_FALSE(bc.okButton()->isEnabled());
    CAdjustHmsDlg hms(view.target());
    EXPECT_EQ(hms.windowTitle(), QStringLiteral("Highlight/Midtone/Shadow"));
    EXPECT_EQ(hms.slider(2)->minimum(), -100);
    EXPECT_EQ(hms.slider(2)->maximum(), 100);
    CAdjustGammaDlg gamma(view.target());
    // The gamma slider counts in tenths: 10 reads 1.0 here, and 15 reads 1.5 in the last test.
    EXPECT_EQ(gamma.slider(0)->value(), 10);
    EXPECT_EQ(gamma.slider(0)->maximum(), 30);
    EXPECT_EQ(gamma.valueLabel(0)->text(), QStringLiteral("1.0"));
    CAdjustColorDlg color(view.target());
    EXPECT_TRUE(color.modelButton(0)->isChecked());
    EXPECT_EQ(color.nameLabel(0)->text(), QStringLiteral("R"));
    // Opening shows nothing new: the image is untouched.
    EXPECT_TRUE(SameDib(view.image.get(), original.get()));
}

TEST_F(AdjustDlgTest, CancelAfterPreviewsPutsTheImageBack)
{
    CAdjustBCDlg dialog(view.target());
    dialog.slider(1)->setValue(50);
    dialog.preview().Flush();
    // Without this check the test would also pass if no preview had ever reached the view, since
    // Cancel would then have nothing to put back.
    EXPECT_FALSE(SameDib(view.image.get(), original.get()));
    EXPECT_GT(view.refreshes, 0);
    dialog.reject();
    EXPECT_TRUE(SameDib(view.image.get(), original.get()));
    EXPECT_EQ(view.steps.size(), 1u); // no undo step
}

TEST_F(AdjustDlgTest, BrightnessAndContrastApplyTogetherAndOkAppliesOnce)
{
    CAdjustBCDlg dialog(view.target());
    dialog.slider(0)->setValue(20);
    dialog.slider(1)->setValue(50);
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    dialog.preview().Flush();
    AdjustValues both;
    both.slider = {20, 50, 0};
    // Both values go into a single call on the original, so the preview has to combine the two
    // sliders rather than filter the result of the first move.
    const PackedDibPtr expected = Adjusted(original.get(), AdjustKind::BrightnessContrast, both);
    EXPECT_TRUE(SameDib(view.image.get(), expected.get()));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Once: a second application would brighten the brightened image again.
    EXPECT_TRUE(SameDib(view.image.get(), expected.get()));
}

TEST_F(AdjustDlgTest, TheNewestValueWins)
{
    CAdjustBCDlg dialog(view.target());
    // The four moves come without a flush between them. The picture must be that of 120 alone;
    // adding the moves up would give 260, beyond the slider's end at 150.
    for (int v : {10, 40, 90, 120})
        dialog.slider(0)->setValue(v);
    dialog.preview().Flush();
    AdjustValues last;
    last.slider = {120, 0, 0};
    EXPECT_TRUE(SameDib(view.image.get(),
                        Adjusted(original.get(), AdjustKind::BrightnessContrast, last).get()));
    // OK right after a move whose preview is still on its way shows that value, once.
    dialog.slider(0)->setValue(-30);
    // No flush comes before this, so accept itself has to bring in the -30 instead of keeping the
    // 120 on view.
    dialog.accept();
    last.slider = {-30, 0, 0};
    EXPECT_TRUE(SameDib(view.image.get(),
                        Adjusted(original.get(), AdjustKind::BrightnessContrast, last).get()));
}

TEST_F(AdjustDlgTest, ADraggedThumbRecomputesWhenReleased)
{
    CAdjustHmsDlg dialog(view.target());
    QSlider* shadow = dialog.slider(2);
    // Holding the slider down first makes the next call a drag: the thumb goes to 60 while the
    // button is still pressed.
    shadow->setSliderDown(true);
    shadow->setSliderPosition(60);
    // Lets queued events run, so a preview started during the drag would get its chance to show
    // before the checks.
    Drain();
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    EXPECT_TRUE(SameDib(view.image.get(), original.get()));
    shadow->setSliderDown(false);
    dialog.preview().Flush();
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    EXPECT_EQ(dialog.valueLabel(2)->text(), QStringLiteral("60"));
    EXPECT_FALSE(SameDib(view.image.get(), original.get()));
}

TEST_F(AdjustDlgTest, BackToZeroStillEnablesOkWithNoChange)
{
    CAdjustBCDlg dialog(view.target());
    dialog.slider(0)->setValue(30);
    dialog.slider(0)->setValue(0);
    dialog.preview().Flush();
    // OK depends on a slider having been moved, not on the values differing from those at opening.
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    EXPECT_TRUE(SameDib(view.image.get(), original.get()));
}

TEST_F(AdjustDlgTest, ColourModelSwitchKeepsThePreviewUntilCancel)
{
    CAdjustColorDlg dialog(view.target());
    dialog.slider(0)->setValue(50);
    dialog.preview().Flush();
    // A separate copy, because the view's image is compared with it after the model switch.
    PackedDibPtr previewed = CopyDib(view.image.get());
    ASSERT_FALSE(SameDib(previewed.get(), original.get()));
    dialog.modelButton(2)->click(); // HSI
    EXPECT_EQ(dialog.nameLabel(0)->text(), QStringLiteral("H"));
    EXPECT_EQ(dialog.nameLabel(2)->text(), QStringLiteral("I"));
    // The ranges belong to the colour model, so the switch has to set new limits as well as new
    // names.
    EXPECT_EQ(dialog.slider(1)->maximum(), 275);
    EXPECT_EQ(dialog.slider(2)->minimum(), -442);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dialog.slider(i)->value(), 0);
        EXPECT_EQ(dialog.valueLabel(i)->text(), QStringLiteral("0"));
    }
    // The sliders are back at zero and OK is off, although the view still shows the preview made
    // with 50 in the first model.
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    // Resetting the sliders must not start a preview of zeros, which would replace the picture on
    // view; running the events gives such a preview time to appear.
    Drain();
    EXPECT_TRUE(SameDib(view.image.get(), previewed.get()));
    dialog.reject();
    EXPECT_TRUE(SameDib(view.image.get(), original.get()));
}

TEST_F(AdjustDlgTest, GammaBackAtOneShowsTheUneditedImage)
{
    CAdjustGammaDlg dialog(view.target());
    dialog.slider(0)->setValue(15);
    dialog.preview().Flush();
    EXPECT_EQ(dialog.valueLabel(0)->text(), QStringLiteral("1.5"));
    EXPECT_DOUBLE_EQ(dialog.gamma(), 1.5);
    EXPECT_FALSE(SameDib(view.image.get(), original.get()));
    // The neutral position is 10, not 0. Returning to it must give the exact original bytes, not
    // the 1.5 picture corrected backwards.
    dialog.slider(0)->setValue(10);
    dialog.preview().Flush();
    EXPECT_TRUE(SameDib(view.image.get(), original.get()));
    EXPECT_TRUE(dialog.okButton()->isEnabled());
}
