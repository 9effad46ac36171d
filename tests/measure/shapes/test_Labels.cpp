// Label texts and value texts: names, items, units, precision, angle units and the label box.
#include "tests/measure/shapes/MeasureFixtures.h"

#include "measure/layers/LengthUnit.h"
#include "measure/props/LabelFont.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/Point.h"
#include "measure/shapes/ShapeHooks.h"
#include "measure/shapes/ValueFormat.h"

#include <numbers>

namespace {

using G = ShapeGeometryType;
using K = MeasureKind;

// Builds a label mask in which item n is bit n, so Bits({11, 9}) is 0x800 | 0x200 = 0xA00. The one
// is widened to 64 bits before the shift; items must stay within 0..63, repeats collapse and an
// empty list gives 0.
uint64_t Bits(std::initializer_list<int> items)
{
    uint64_t v = 0;
    for (int i : items)
        v |= uint64_t(1) << i;
    return v;
}

class Labels : public MeasureTest {};

TEST_F(Labels, NameAndValueJoinedByEqualsOrByLineFeed)
{
    auto* r = Add<TestShape>(K::Rect2, G::Rectangle, RECT{0, 0, 10, 10});
    r->SetStoredName(QStringLiteral("R1"));
    r->valueText = QStringLiteral("100.00px²");
    QString text;

    // Item 11 is the name and does not count as a value, so item 9 is the single value and the
    // joint is an equals sign.
    r->SetLabelFlagsField(Bits({11, 9}));
    ASSERT_TRUE(r->GetLabelText(text));
    EXPECT_EQ(text, "R1=100.00px²");

    // A second value item switches the joint to a line feed, even though the value text itself is
    // unchanged.
    r->SetLabelFlagsField(Bits({11, 9, 3}));
    ASSERT_TRUE(r->GetLabelText(text));
    EXPECT_EQ(text, "R1\n100.00px²");

    r->SetLabelFlagsField(Bits({9}));
    ASSERT_TRUE(r->GetLabelText(text));
    EXPECT_EQ(text, "100.00px²");

    // Item 9 is still asked for, so the missing value must also take its separator with it.
    r->measurement = false;
    r->SetLabelFlagsField(Bits({11, 9}));
    ASSERT_TRUE(r->GetLabelText(text));
    EXPECT_EQ(text, "R1") << "no measurement: the name alone";
}

TEST_F(Labels, VisibilityRules)
{
    // Flags and a stored name are both set, so only the geometry type can be what hides this
    // label.
    auto* t = Add<TestShape>(K::Text, G::TextBox);
    t->SetLabelFlagsField(Bits({11, 9}));
    t->SetStoredName(QStringLiteral("T"));
    EXPECT_FALSE(t->IsLabelVisible()) << "a text box never shows a label";

    auto* r = Add<TestShape>(K::Rect2, G::Rectangle);
    r->SetLabelFlagsField(Bits({11}));
    EXPECT_TRUE(r->IsLabelVisible()) << "automatic names are on";
    MeasureDefaults.Auto_Name = 0;
    EXPECT_FALSE(r->IsLabelVisible());
    // Auto_Name is still 0 here: it hides a label that has only the name, not one with a value
    // item.
    r->SetLabelFlagsField(Bits({9}));
    EXPECT_TRUE(r->IsLabelVisible());

    MeasureDefaults.HideMoving = 1;
    // HideMoving takes effect only while this hook reports the shape as edited. The lambda holds
    // r, so it is cleared again below, and the label returns with HideMoving still 1.
    ShapeHooks().isBeingEdited = [r](const Shape& s) { return &s == r; };
    EXPECT_FALSE(r->IsLabelVisible()) << "hidden while a tool moves it";
    ShapeHooks().isBeingEdited = nullptr;
    EXPECT_TRUE(r->IsLabelVisible());
}

TEST_F(Labels, PointValueTextInPixelsAndInACalibratedUnit)
{
    auto* p = Add<Point>(POINT{30, 40});
    p->SetLabelFlagsField(Bits({1}));
    QString v;
    ASSERT_TRUE(p->GetValueText(v));
    EXPECT_EQ(v, "(30.00, 40.00)px") << "uncalibrated: pixel values and the pixel unit";

    // 30 / 4 = 7.50 and 40 / 4 = 10.00; DrawSize_Space puts the blank before the unit.
    controller->SetResolution(4000); // 4000 pixels per metre: 4 per millimetre
    CurrentLengthUnit = 3;
    MeasureDefaults.DrawSize_Space = 1;
    ASSERT_TRUE(p->GetValueText(v));
    EXPECT_EQ(v, "(7.50, 10.00) mm");

    // Without the unit its blank goes too, although DrawSize_Space is still 1.
    MeasureDefaults.DrawSize_Unit = 0;
    ASSERT_TRUE(p->GetValueText(v));
    EXPECT_EQ(v, "(7.50, 10.00)");

    p->SetLabelFlagsField(Bits({11}));
    EXPECT_FALSE(p->GetValueText(v)) << "only the coordinate item has a value";
}

TEST_F(Labels, PrecisionRowsAndAngleUnits)
{
    for (int d = 0; d <= 6; ++d) {
        MeasureDefaults.Decimal = d;
        EXPECT_EQ(FormatSingle(1.0 / 3.0), QString::number(1.0 / 3.0, 'f', d));
    }
    MeasureDefaults.Decimal = 1;
    CurrentAngleUnit = AnglePi;
    // A half turn of pi / 2 is 0.5 in units of pi, which one decimal shows exactly.
    EXPECT_EQ(FormatSingle(std::numbers::pi / 2 * CurrentAngleFactor()), "0.5");
    EXPECT_TRUE(IsRightAngleText(std::numbers::pi / 2));

    MeasureDefaults.Decimal = 2;
    CurrentAngleUnit = AngleDegrees;
    // The outcome depends on the precision: with two decimals 89.996 rounds to 90.00, while 89.99
    // stays as it is.
    EXPECT_TRUE(IsRightAngleText(89.996 * std::numbers::pi / 180));
    EXPECT_FALSE(IsRightAngleText(89.99 * std::numbers::pi / 180));
    EXPECT_EQ(FormatPointForm(1, 2.5), "(1.00, 2.50)");
    EXPECT_EQ(FormatPairForm(1, 2.5), "1.00, 2.50");
    EXPECT_EQ(FormatListItem(3), "3.00, ");
}

TEST_F(Labels, FormatFamilyDerivedValues)
{
    auto* s = Add<TestShape>(K::CircleHollowness, G::CircleHollowness);
    QString v;
    // 50 / 200 as a percentage is 25.00.
    s->areas = std::pair{50.0, 200.0};
    ASSERT_TRUE(s->FormatHollowness(v));
    EXPECT_EQ(v, "25.00");
    // 0 / 0 has no value; v still holds 25.00 from before, so the empty check proves that a
    // failure clears it.
    s->areas = std::pair{0.0, 0.0};
    EXPECT_FALSE(s->FormatHollowness(v)) << "NaN gives an empty text";
    EXPECT_TRUE(v.isEmpty());

    // The profile degree is the difference over the longer length, (10 - 8) x 100 / 10 = 20;
    // flatness is first over second, 8 / 10.
    s->length = 8.0;
    s->secondLength = 10.0;
    ASSERT_TRUE(s->FormatProfileDegree(v));
    EXPECT_EQ(v, "20.00");
    ASSERT_TRUE(s->FormatFlatnessRatio(v));
    EXPECT_EQ(v, "0.80");
    ASSERT_TRUE(s->FormatLength(v));
    EXPECT_EQ(v, "8.00, 10.00");
    s->secondLength = 0.0;
    EXPECT_FALSE(s->FormatFlatnessRatio(v)) << "infinite ratio";
    EXPECT_TRUE(s->FormatPerimeter(v)) << "circle hollowness is a closed geometry";
    EXPECT_FALSE(s->FormatPolylineLength(v));
}

TEST_F(Labels, LabelBoxSitsAtTheZoomedAnchorPlusOffset)
{
    MeasureDefaults.Label_FontSize = 12;
    RecreateLabelFont(MeasureDefaults);
    auto* r = Add<TestShape>(K::Rect2, G::Rectangle, RECT{50, 60, 90, 90});
    r->SetStoredName(QStringLiteral("Box"));
    r->SetLabelFlagsField(Bits({11}));
    r->SetLabelOffset(POINT{5, -5});
    // The offset is zoomed along with the anchor: (50 + 5) x 2 = 110 and (60 - 5) x 2 = 110.
    // Adding it after the zoom would give 105 and 115.
    controller->viewState().zoomNumerator = 2;
    r->UpdateLabelRect();
    const RECT box = r->labelRect();
    EXPECT_EQ(box.left, 110);
    EXPECT_EQ(box.bottom, 110);
    EXPECT_GT(box.right, box.left);
    EXPECT_GT(box.bottom, box.top);

    // The bottom edge is exclusive, so one pixel up and right of the corner is inside; part starts
    // at -1 so that 0 shows it was written.
    POINT inside{box.left + 1, box.bottom - 1};
    int32_t part = -1;
    EXPECT_TRUE(r->HitTestLabel(inside, &part));
    EXPECT_EQ(part, 0);

    // The box was filled above, so this checks that a label with no items empties it rather than
    // leaving the old one to be hit.
    r->SetLabelFlagsField(0);
    r->UpdateLabelRect();
    EXPECT_TRUE(IsRectEmpty(r->labelRect()));
}

} // namespace
