// The host callback's routing of measurement events to the main frame.
#include "app/MeasureHostLink.h"

#include <gtest/gtest.h>

namespace {

// Runs a table of events, each with the auto-pane setting on or off, through MeasureHostActionFor
// and compares both flags of the action it returns.
TEST(MeasureHostLink, UnitEventsGoToTheFrameAndActivityShowsThePane)
{
    struct Case {
        MeasureEvent event;
        bool autoPane;
        bool unit;
        bool pane;
    };
    // ShapesAdded appears twice, differing only in autoPane, which pins the pane flag to that
    // setting; ShapesEdited expects neither flag even with it on.
    const Case cases[] = {
        {MeasureEvent::UnitsChanged, true, true, false},
        {MeasureEvent::CurrentUnitChanged, false, true, false},
        {MeasureEvent::ShapesAdded, true, false, true},
        {MeasureEvent::SelectionNotEmpty, true, false, true},
        {MeasureEvent::ShapesAdded, false, false, false},
        {MeasureEvent::ShapesEdited, true, false, false},
    };
    for (const Case& c : cases) {
        const MeasureHostAction a = MeasureHostActionFor(c.event, c.autoPane);
        EXPECT_EQ(a.sendUnitMessage, c.unit) << int(c.event);
        // Both ShapesAdded rows print the same event number on failure; the expected pane value
        // tells them apart.
        EXPECT_EQ(a.showMeasurePane, c.pane) << int(c.event);
    }
}

} // namespace
