// The numeric edit typed into and stepped by its spin control.
#include "analysis/widgets/NumEdit.h"
#include "tests/app/QtAppEnvironment.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const auto* const kNumEditApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace

TEST(NumEdit, TypedTextStaysAsTypedAndDecimalsGrow)
{
    CNumEdit edit;
    edit.show();
    QTest::keyClicks(&edit, "1.25");
    EXPECT_EQ(edit.text(), "1.25");
    EXPECT_EQ(edit.decimals(), 2);
    EXPECT_TRUE(edit.SetValue(3));
    EXPECT_EQ(edit.text(), "3.00");
    EXPECT_EQ(edit.decimals(), 2);
    edit.SetRange(0, 10);
    EXPECT_FALSE(edit.SetValue(11)); // outside: nothing shown
    EXPECT_EQ(edit.text(), "3.00");
    EXPECT_EQ(edit.GetFormatString(0.125f), "%.3f");
}

TEST(NumEdit, ARefusedCharacterRestoresTheValueAndSelectsIt)
{
    CNumEdit edit;
    edit.show();
    QTest::keyClicks(&edit, "12");
    QTest::keyClick(&edit, Qt::Key_X);
    EXPECT_EQ(edit.text(), "12");
    EXPECT_EQ(edit.selectedText(), "12");
    QTest::keyClick(&edit, Qt::Key_3); // the rest of the same burst is dropped
    EXPECT_EQ(edit.text(), "12");
    QCoreApplication::processEvents(); // the burst is over
    QTest::keyClick(&edit, Qt::Key_End);
    QTest::keyClick(&edit, Qt::Key_Space); // swallowed
    QTest::keyClick(&edit, Qt::Key_5);
    EXPECT_EQ(edit.text(), "125");
    edit.setText("");
    QTest::keyClick(&edit, Qt::Key_Minus);
    EXPECT_EQ(edit.text(), "-"); // a lone sign may stand while typing
    edit.SetRange(-5, 5);
    EXPECT_FLOAT_EQ(edit.GetValue(), -5); // and reads as the minimum
}

TEST(NumEdit, SpinStepsWithinTheRange)
{
    QWidget parent;
    auto* edit = new CNumEdit(&parent);
    auto* spin = new CNumSpinCtrl(&parent);
    spin->SetBuddyEdit(edit);
    EXPECT_EQ(edit->text(), "0");
    spin->SetRange(0, 0.0999f);
    spin->SetDelta(0.01f);
    spin->SetPos(0.095f);
    EXPECT_EQ(edit->text(), "0.095"); // decimals from "%G" of the value
    spin->Step(+1);
    EXPECT_FLOAT_EQ(spin->GetPos(), 0.0999f);
    spin->SetPos(0.005f);
    spin->Step(-1);
    EXPECT_FLOAT_EQ(spin->GetPos(), 0.0f);
    for (int i = 0; i < 2000; ++i) // the arrows never stop at their range's end
        spin->Step(+1);
    EXPECT_GT(spin->CSpinButtonCtrl::GetPos(), 0);
    EXPECT_LT(spin->CSpinButtonCtrl::GetPos(), 1000);

    CNumSpinCtrl alone;
    QLineEdit plain;
    alone.SetBuddyEdit(&plain); // not a numeric edit: nothing reaches it
    alone.SetPos(3.0f);
    EXPECT_EQ(plain.text(), "");
    EXPECT_FLOAT_EQ(alone.GetDelta(), 0);
}

// A refused character puts back the value the edit held when the user began typing, never a
// half-typed one; a value left by the user is where the next refusal returns to.
TEST(NumEdit, ARefusedEntryPutsBackTheValueTheUserStartedFrom)
{
    CNumEdit edit;
    edit.SetRange(0, 0.0999f);
    ASSERT_TRUE(edit.SetValue(0.005f));
    edit.show();
    const auto focusIn = [&edit] {
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(&edit, &in);
    };
    focusIn();
    edit.selectAll();
    QTest::keyClicks(&edit, "0.1");
    EXPECT_EQ(edit.text(), "0.005");
    EXPECT_FLOAT_EQ(edit.GetValue(), 0.005f);
    QCoreApplication::processEvents();
    edit.selectAll();
    QTest::keyClicks(&edit, "0.02");
    EXPECT_EQ(edit.text(), "0.02");
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &out);
    focusIn();
    edit.selectAll();
    QTest::keyClicks(&edit, "0.09999"); // 0.0999 would do, one more 9 is past the range
    EXPECT_EQ(edit.text(), "0.0200");   // with the decimals the typing reached
    EXPECT_FLOAT_EQ(edit.GetValue(), 0.02f);
}
