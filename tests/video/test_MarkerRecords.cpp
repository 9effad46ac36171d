// What the overlay pages store from their list selections.
#include "video/MarkerRecords.h"

#include <gtest/gtest.h>

TEST(MarkerRecords, SelectionsBecomeRecordValues)
{
    struct Case {
        int32_t selection, kind, position, clamped6;
    };
    const Case cases[] = {
        {-1, 0, 1, 0}, // no selection
        {0, 0, 1, 0},  {2, 2, 3, 2},
        {3, 3, 4, 3},  {5, 5, 4, 5}, // a position beyond the list gives 4
        {7, 5, 4, 6},                // a kind above 5 is stored as 5
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MarkerKindFromSelection(c.selection), c.kind) << c.selection;
        EXPECT_EQ(TextPositionFromSelection(c.selection), c.position) << c.selection;
        EXPECT_EQ(ClampSelection(c.selection, 6), c.clamped6) << c.selection;
    }
    const int32_t sizes[] = {0, 2, 2, 1, 4, 3};
    for (int32_t kind = 0; kind <= 5; ++kind) {
        EXPECT_EQ(MarkerSizeCount(kind), sizes[kind]) << kind;
        EXPECT_EQ(MarkerHasRotation(kind), kind != 0 && kind != 3) << kind;
    }
}
