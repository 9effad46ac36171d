// The dialogs that only collect a choice: the clip amounts (read and written in the image
// operations' key), the bit counts, the channel, the rotation and the new size.
#include "DialogTest.h"

#include "analysis/widgets/NumEdit.h"
#include "imageops/wnd/AutoClippingDlg.h"
#include "imageops/wnd/ChoiceDlgs.h"
#include "imageops/wnd/ResampleDlgs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

const auto* const kSmallDialogsApp = ::testing::AddGlobalTestEnvironment(new DialogApp);

class SmallDialogTest : public DialogTest {
protected:
    std::optional<uint32_t> Stored(const char* section, const char* name)
    {
        const std::optional<RegistryKey> sub = ImageOpsKey()->openSubKey(section);
        return sub ? sub->queryDword(QString::fromLatin1(name)) : std::nullopt;
    }
};

} // namespace

// A fraction typed past the range is refused: the box shows the value it held before the user
// began, and that value is what OK stores.
TEST_F(SmallDialogTest, ClippingRefusesAnEntryPastTheRangeWithTheValueBefore)
{
    CAutoClippingDlg dialog;
    dialog.show();
    QLineEdit* high = dialog.edit(3);
    ASSERT_EQ(high->text(), QStringLiteral("0.005"));
    high->setFocus();
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(high, &in);
    high->selectAll();
    QTest::keyClicks(high, QStringLiteral("0.1"));
    EXPECT_EQ(high->text(), QStringLiteral("0.005"));
    dialog.accept();
    EXPECT_EQ(Stored("Adjust", "high_contrast"), 50u);
}

TEST_F(SmallDialogTest, ClippingShowsTheStoredFractionsAndStoresWhatIsTyped)
{
    {
        // Nothing stored: 0.005 everywhere; OK as it stands writes 50 to each value.
        CAutoClippingDlg dialog;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(dialog.edit(i)->text(), QStringLiteral("0.005")) << i;
        EXPECT_FALSE(dialog.okButton()->isEnabled());
        dialog.accept();
        for (const char* name : {"low_level", "high_level", "low_contrast", "high_contrast"})
            EXPECT_EQ(Stored("Adjust", name), 50u) << name;
    }
    {
        CAutoClippingDlg dialog;
        dialog.edit(0)->setText(QStringLiteral("0.0125"));
        dialog.edit(3)->setText(QStringLiteral("0.0029")); // rounded, not cut to 28
        EXPECT_TRUE(dialog.okButton()->isEnabled());
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(Stored("Adjust", "low_level"), 125u);
        EXPECT_EQ(Stored("Adjust", "high_contrast"), 29u);
    }
    {
        CAutoClippingDlg dialog;
        EXPECT_EQ(dialog.edit(0)->text(), QStringLiteral("0.0125"));
        // 0.1 is beyond the range: refused with the range message, nothing written.
        dialog.edit(1)->setText(QStringLiteral("0.1"));
        dialog.edit(2)->setText(QStringLiteral("0.002"));
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].contains(QStringLiteral("0.0999"))) << messages[0].toStdString();
        EXPECT_EQ(Stored("Adjust", "high_level"), 50u);
        EXPECT_EQ(Stored("Adjust", "low_contrast"), 50u);
        // Cancel writes nothing either.
        dialog.reject();
        EXPECT_EQ(Stored("Adjust", "low_contrast"), 50u);
    }
}

TEST_F(SmallDialogTest, BitCountAndChannelChoices)
{
    const struct {
        int start;
        int quantChecked; // button index checked in "Color Bits", its value
        int quantValue;
        int bitsChecked; // in "Change Color Bits" (-1 none)
        int bitsValue;
    } cases[] = {{1, 0, 1, 0, 1},
                 {8, 1, 8, 1, 8},
                 {24, 2, 24, 2, 24},
                 {4, 2, 24, -1, 4},
                 {32, 2, 24, -1, 32}};
    for (const auto& c : cases) {
        CClrQuantDlg quant(c.start);
        EXPECT_EQ(quant.value(), c.quantValue) << c.start;
        EXPECT_TRUE(quant.button(c.quantChecked)->isChecked()) << c.start;
        CColorBitsDlg bits(c.start);
        EXPECT_EQ(bits.value(), c.bitsValue) << c.start;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(bits.button(i)->isChecked(), i == c.bitsChecked) << c.start << " " << i;
    }
    CColorBitsDlg bits(32);
    bits.button(1)->click();
    EXPECT_EQ(bits.value(), 8);
    CColorDlg channel;
    EXPECT_EQ(channel.value(), 1);
    EXPECT_TRUE(channel.button(0)->isChecked());
    channel.button(2)->click();
    EXPECT_EQ(channel.value(), 3);
}

TEST_F(SmallDialogTest, RotateTakesAnAngleAndKeepsItsQuality)
{
    CRotateDlg dialog(1);
    EXPECT_TRUE(dialog.clockwise()->isChecked());
    EXPECT_EQ(dialog.qualityBox()->currentIndex(), 1);
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    // Typing an angle enables OK before any direction is clicked.
    dialog.angleEdit()->setText(QStringLiteral("30"));
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    dialog.counterClockwise()->click();
    dialog.qualityBox()->setCurrentIndex(0);
    emit dialog.qualityBox()->activated(0);
    dialog.accept();
    EXPECT_EQ(dialog.direction(), -1);
    EXPECT_FLOAT_EQ(dialog.angle(), 30.0f);
    EXPECT_EQ(Stored("Rotate", "Quality"), 0u);

    CRotateDlg bad(0);
    bad.angleEdit()->setText(QStringLiteral("thirty"));
    bad.accept();
    EXPECT_NE(bad.result(), QDialog::Accepted);
    EXPECT_EQ(messages.back(), Tr("ids_inputv"));
}

TEST_F(SmallDialogTest, ImageSizeKeepsProportionsAndRefusesSizesOutOfRange)
{
    CScaleDlg dialog(640, 480, 1);
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    EXPECT_TRUE(dialog.proportions()->isChecked());
    dialog.widthEdit()->setText(QStringLiteral("320"));
    EXPECT_EQ(dialog.heightEdit()->text(), QStringLiteral("240"));
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    dialog.heightEdit()->setText(QStringLiteral("100"));
    EXPECT_EQ(dialog.widthEdit()->text(), QStringLiteral("133"));
    dialog.resetButton()->click();
    EXPECT_EQ(dialog.widthEdit()->text(), QStringLiteral("640"));
    EXPECT_FALSE(dialog.okButton()->isEnabled());

    dialog.proportions()->click(); // proportions off: the height stays
    ASSERT_FALSE(dialog.proportions()->isChecked());
    for (const char* width : {"0", "70000"}) {
        dialog.widthEdit()->setText(QString::fromLatin1(width));
        EXPECT_EQ(dialog.heightEdit()->text(), QStringLiteral("480"));
        messages.clear();
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << width;
        ASSERT_EQ(messages.size(), 1u) << width;
        EXPECT_EQ(messages[0], Tr("ids_pdinvalidheight"));
    }
    // A width typed with a separator keeps every key ("500,5" once lost its comma to make a
    // picture 5005 pixels wide) and is refused with a word: the dialog stays.
    for (const char* width : {"500,5", "1.000", "5e2"}) {
        dialog.widthEdit()->clear();
        QTest::keyClicks(dialog.widthEdit(), QString::fromLatin1(width));
        EXPECT_EQ(dialog.widthEdit()->text(), QString::fromLatin1(width));
        messages.clear();
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << width;
        EXPECT_EQ(messages, std::vector<QString>{Tr("ids_integerinvalid")}) << width;
    }
    dialog.widthEdit()->setText(QStringLiteral("800"));
    dialog.methodBox()->setCurrentIndex(0);
    emit dialog.methodBox()->activated(0);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.newWidth(), 800);
    EXPECT_EQ(dialog.newHeight(), 480);
    EXPECT_EQ(Stored("ImageScale", "Method"), 0u);
}

// With the proportions kept, the first digit of "1.000" makes the height 0 on its way: OK
// tells the user why the width was refused, never the range of the height it made. A letter
// in a size is no size.
TEST_F(SmallDialogTest, ImageSizeTellsASeparatorBeforeTheRangeOfTheOtherSize)
{
    CScaleDlg dialog(640, 480, 1);
    ASSERT_TRUE(dialog.proportions()->isChecked());
    const struct {
        QLineEdit* edit;
        const char* typed;
        const char* word;
    } cases[] = {{dialog.widthEdit(), "1.000", "ids_integerinvalid"},
                 {dialog.widthEdit(), "1e3", "ids_integerinvalid"},
                 {dialog.heightEdit(), "4,5", "ids_integerinvalid"},
                 {dialog.heightEdit(), "o", "ids_pdinvalidheight"}};
    for (const auto& c : cases) {
        dialog.widthEdit()->setText(QStringLiteral("640"));
        dialog.heightEdit()->setText(QStringLiteral("480"));
        c.edit->clear();
        QTest::keyClicks(c.edit, QString::fromLatin1(c.typed));
        messages.clear();
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << c.typed;
        EXPECT_EQ(messages, std::vector<QString>{Tr(c.word)}) << c.typed;
    }
}
