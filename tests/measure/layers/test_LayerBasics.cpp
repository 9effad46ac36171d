// The layer and controller basics the shapes rely on: names, listed rows, pixel sources.
#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasureHost.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/Point.h"

#include <gtest/gtest.h>

namespace {

TEST(LayerBasics, NamesKeepAtMost63Characters)
{
    MeasureController c(WindowHandle{}, nullptr);
    // 62 characters are below the limit and stay whole; the 80 below are cut to 63.
    EXPECT_EQ(c.AddLayer(QString(62, QLatin1Char('a')))->name().size(), 62);
    EXPECT_EQ(c.AddLayer(QString(80, QLatin1Char('a')))->name().size(), 63);
    EXPECT_EQ(c.currentLayerIndex(), 1);
}

TEST(LayerBasics, ListedRowOfShapesInMeasurementObjects)
{
    // ShowSubobj is a global setting that decides the rows, so the defaults are set here and put
    // back at the end.
    MeasureDefaults = MakeInitialMeasureDefaults();
    MeasureController c(WindowHandle{}, nullptr);
    CLayer* layer = c.AddLayer();
    std::vector<Shape*> s;
    for (int i = 0; i < 4; ++i)
        s.push_back(layer->AddShape(std::make_unique<Point>(POINT{i, i})));
    // The group stores a pointer to this string, so the string has to live as long as the group is
    // used.
    static const std::string key = "0b8f5e5a-0000-4000-8000-000000000001";
    ShapeGroup object;
    object.catalogueKey = &key;
    object.members = {s[1], s[2]};
    layer->groups().push_back(object);

    EXPECT_EQ(layer->GetListedShapeIndex(0), -1) << "not in a measurement object";
    // Rows with sub-objects shown: s0, s1, s2, object, s3.
    EXPECT_EQ(layer->GetListedShapeIndex(1), 3);
    // Both members, s1 and s2, lead to row 3, the row of their object and not their own.
    EXPECT_EQ(layer->GetListedShapeIndex(2), 3);
    // The rows of s1 and s2 vanish, so the object moves up from row 3 to row 1.
    MeasureDefaults.ShowSubobj = 0;
    // Without them: s0, object, s3.
    EXPECT_EQ(layer->GetListedShapeIndex(2), 1);
    // The layer holds a copy of the group, so the change is made there and not on the local
    // object.
    layer->groups()[0].catalogueKey = nullptr; // a plain group is no measurement object
    EXPECT_EQ(layer->GetListedShapeIndex(2), -1);
    MeasureDefaults = MakeInitialMeasureDefaults();
}

TEST(LayerBasics, DetachedControllersAnnounceNothing)
{
    int events = 0;
    MeasureHost().hostCallback = [&](MeasureEvent, WindowHandle, const void*) { ++events; };
    {
        // A controller with an empty window handle is registered like the other, as the count of 2
        // below shows, but its changes must not reach the callback.
        MeasureController detached(WindowHandle{}, nullptr);
        detached.AddLayer();
        detached.SetResolution(10);
        EXPECT_EQ(events, 0);
        MeasureController attached(WindowHandle{3}, nullptr);
        attached.AddLayer();
        EXPECT_GT(events, 0);
        EXPECT_EQ(MeasureHost().controllers.size(), 2u);
    }
    // Both controllers have left the list on destruction; an entry left behind would point to a
    // dead controller.
    EXPECT_TRUE(MeasureHost().controllers.empty());
    MeasureHost().hostCallback = nullptr;
}

TEST(LayerBasics, InvalidatingAllViewsRepaintsEveryController)
{
    int repaints = 0;
    // The two differ on purpose: a has a window and a repaint callback, b has neither. Hence one
    // repaint, while the redraw flag is raised on both.
    MeasureController a(WindowHandle{1}, nullptr), b(WindowHandle{}, nullptr);
    a.SetRepaintCallback([&] { ++repaints; });
    // Clears flags the set-up may have raised, so that a set flag below can only come from
    // InvalidateAllMeasureViews.
    a.ClearRedrawFlag();
    b.ClearRedrawFlag();
    InvalidateAllMeasureViews();
    EXPECT_EQ(repaints, 1);
    EXPECT_TRUE(a.redrawFlag());
    EXPECT_TRUE(b.redrawFlag());
}

} // namespace
