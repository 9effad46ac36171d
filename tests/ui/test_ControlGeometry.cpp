// Geometry of the owner-drawn controls and the text forms of list rows.
#include "platform/win/ScreenDpi.h"
#include "ui/ControlGeometry.h"
#include "ui/ListCopyText.h"

#include <gtest/gtest.h>

namespace {

void At96()
{
    ScreenDpi = ScreenDpiRecord{96, 96, true};
}

} // namespace

TEST(ControlGeometry, CheckComboGlyphShiftsLessOnNarrowItems)
{
    At96();
    const QSize glyph(13, 13);
    struct Case {
        QRect item;
        QRect glyph;
    };
    const Case cases[] = {
        {QRect(0, 0, 100, 20), QRect(4, 3, 13, 13)},  // 4 pixels in, centred vertically
        {QRect(10, 0, 15, 13), QRect(12, 0, 13, 13)}, // only 2 pixels left beside the glyph
        {QRect(0, 0, 10, 13), QRect(0, 0, 13, 13)},   // narrower than the glyph: no shift
        {QRect(0, 0, 50, 10), QRect(4, 0, 13, 13)},   // lower than the glyph: not centred
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckComboGlyphRect(c.item, glyph), c.glyph) << c.item.width();
    EXPECT_EQ(CheckComboTextRect(QRect(0, 0, 100, 20), QRect(4, 3, 13, 13)).left(), 21);
    EXPECT_EQ(ListItemIndexAt(45, 3, 20), 5);
}

TEST(ControlGeometry, ThemedFaces)
{
    At96();
    EXPECT_EQ(ThemedGlyphRect(QRect(0, 0, 80, 20), QSize(13, 13)), QRect(0, 0, 13, 20));
    EXPECT_EQ(ThemedGlyphRect(QRect(0, 0, 10, 20), QSize(13, 13)), QRect(0, 0, 10, 20));
    EXPECT_EQ(ThemedButtonTextRect(QRect(0, 0, 80, 20), QRect(0, 0, 13, 20)).left(), 14);
    EXPECT_EQ(FitButtonWidth(50, 13), 67);
    // A group box without text: its frame starts half a character height down.
    EXPECT_EQ(GroupBoxFrameRect(QRect(0, 0, 100, 60), 15).top(), 7);
    EXPECT_EQ(GroupBoxCaptionRect(QRect(0, 0, 100, 60), QSize(30, 15)), QRect(6, 0, 30, 15));
    // A combo box narrower than 20 pixels shows only its fill and frame.
    EXPECT_FALSE(ThemedComboFace(QRect(0, 0, 19, 22)).drawContent);
    const ComboFace face = ThemedComboFace(QRect(0, 0, 120, 22));
    ASSERT_TRUE(face.drawContent);
    EXPECT_EQ(face.arrow, QRect(100, 2, 18, 18)); // a square at the right end
    EXPECT_EQ(face.text.right(), 99);
}

TEST(ListCopyText, RowsAndCells)
{
    EXPECT_EQ(RowsToClipboardText({{"a", "b"}, {"c", "d"}}), "a\tb\r\nc\td");
    EXPECT_EQ(RowsToClipboardText({}), "");
    const QString longCell(5000, QLatin1Char('x'));
    EXPECT_EQ(RowsToClipboardText({{longCell}}).size(), MaxCopiedCellChars);
    EXPECT_EQ(RowsToCopy(5, {1, 3}), (std::vector<int>{1, 3}));
    EXPECT_EQ(RowsToCopy(3, {}), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(ToolTipNeedsWideWindow(QString(79, QLatin1Char('t'))));
    EXPECT_TRUE(ToolTipNeedsWideWindow(QString(80, QLatin1Char('t'))));
}
