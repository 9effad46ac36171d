// Scale bars: the length text, sizes relative to the image width, records in every layout, hit
// tests with rotation and the property rows.
#include "tests/measure/shapes/MeasureFixtures.h"
#include "tests/measure/shapes/RecordBytes.h"

#include "measure/layers/LengthUnit.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/props/PropertyRowList.h"
#include "measure/shapes/D2DRenderTarget.h"
#include "measure/shapes/GdiDeviceContext.h"
#include "measure/shapes/Scalebar.h"
#include "measure/shapes/ShapeFactory.h"
#include "measure/shapes/ShapeRecord.h"
#include "measure/shapes/ShapeRecordIo.h"

#include <QImage>
#include <QPainter>

namespace {

// Works on real Scalebar objects that belong to the fixture's layer, so the sizes, resolution and
// image bounds a bar reports come from the shared controller and not from the test. Drawing tests
// inspect the pixels left in `last`.
class ScalebarTest : public MeasureTest {
protected:
    void SetUp() override
    {
        MeasureTest::SetUp();
        InitMeasureDefaults();
    }
    // The layer takes the shape over, so the pointer returned here is borrowed. The static_cast
    // relies on the factory making a Scalebar for this kind.
    Scalebar* Bar(POINT p)
    {
        return static_cast<Scalebar*>(
            layer->AddShape(CreateShapeForKind(MeasureKind::Scalebar, p)));
    }
    // Takes the record by value, so sized() changes a copy and the caller's bytes stay as built.
    std::unique_ptr<Shape> Read(RecordBytes b, int version)
    {
        b.sized();
        RecordReader r(b.data);
        return ReadShape(r, version, layer);
    }
    // The default canvas has the size of the fixture's image, 1000 x 800, so image coordinates can
    // be used directly as pixel positions at zoom 1. The result goes to `last` because the local
    // image ends with the call.
    void DrawGdi(Shape& s, int w = 1000, int h = 800)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        GdiDeviceContext dc(p);
        s.DrawGdi(dc, false);
        last = img;
    }
    QImage last;
};

TEST_F(ScalebarTest, LengthTextsInTheCurrentUnit)
{
    CurrentLengthUnit = 3; // mm
    struct Case {
        double metres;
        int precision;
        const char* text;
    };
    // Metres are turned into millimetres and trailing zeros are dropped: 0.0125 m becomes "12.5"
    // even at precision 4. Small values may show more decimals than the precision says: 0.000125 m
    // at precision 2 gives "0.125". Zero gives an empty text.
    const Case cases[] = {{0.0001, 2, "0.1"},       {0.00005, 2, "0.05"}, {0.000125, 2, "0.125"},
                          {0.0125, 4, "12.5"},      {0.01, 2, "10"},      {0.0, 2, ""},
                          {0.0123456, 4, "12.3456"}};
    for (const Case& c : cases) {
        MeasureDefaults.Decimal = c.precision;
        EXPECT_EQ(FormatScalebarLength(c.metres), QString::fromLatin1(c.text)) << c.metres;
    }
    CurrentLengthUnit = 0; // the pixel unit has no ratio
    EXPECT_EQ(FormatScalebarLength(0.01), QString());
}

TEST_F(ScalebarTest, PixelAndMetricBarsOnCalibratedAndUncalibratedViews)
{
    MeasureDefaults.DrawSize_Space = 1;
    Scalebar* px = Bar(POINT{500, 400});
    px->SetLengthPixels(100);
    QString text;
    ASSERT_TRUE(px->FormatText(text));
    EXPECT_EQ(text, "100 " + UnitSymbol(LengthUnits[0]));
    double v = 0;
    ASSERT_TRUE(px->GetLength(v));
    EXPECT_EQ(v, 100);

    Scalebar* metric = Bar(POINT{500, 200});
    // The stored pixel length is cleared so that the metre length decides. A bar with pixels set,
    // such as the one above, keeps them at a new resolution, while this one works them out from
    // the resolution.
    metric->SetLengthPixels(0);
    metric->SetLengthMetres(0.01);
    EXPECT_EQ(metric->GetLengthPixels(), 0) << "uncalibrated: nothing to draw";
    EXPECT_FALSE(metric->FormatText(text));
    EXPECT_FALSE(metric->GetLength(v));
    CurrentLengthUnit = 3;
    // Choosing a metric unit is not enough: without a resolution the metres still cannot be turned
    // into pixels, so the bar stays without a length.
    EXPECT_FALSE(metric->GetLength(v));
    DrawGdi(*metric);
    EXPECT_EQ(last.pixel(500, 200), qRgb(255, 255, 255));

    controller->SetResolution(5000); // 5 pixels per millimetre
    // 5000 pixels per metre times 0.01 m is 50 pixels, while the text gives the same 0.01 m as 10
    // mm.
    EXPECT_EQ(metric->GetLengthPixels(), 50);
    ASSERT_TRUE(metric->FormatText(text));
    EXPECT_EQ(text, "10 mm");
    ASSERT_TRUE(metric->GetLength(v));
    EXPECT_DOUBLE_EQ(v, 10);
    EXPECT_EQ(px->GetLengthPixels(), 100) << "a pixel bar keeps its pixels";
    EXPECT_FALSE(px->GetLength(v)) << "but has no length on a calibrated view";
}

TEST_F(ScalebarTest, SizesFollowTheImageWidth)
{
    Scalebar* bar = Bar(POINT{500, 400});
    bar->SetLengthPixels(200);
    EXPECT_EQ(bar->Thickness(), 8) << "1000 / 128 rounded";
    EXPECT_EQ(bar->TextHeight(), 16) << "1000 / 64 rounded";
    // The bar runs 100 pixels to each side of its position and is widened by half the thickness,
    // 4, all round: x from 500 - 100 - 4 to 500 + 100 + 4, y from 400 - 4 to 400 + 4.
    EXPECT_EQ(bar->GetBarRect(), (RECT{396, 396, 604, 404}));
    controller->SetImageBounds(RECT{0, 0, 4000, 800});
    // 4000 / 128 is 31.25. Nothing was set on the bar itself, so the thickness is worked out from
    // the current image width on request.
    EXPECT_EQ(bar->Thickness(), 31);
}

TEST_F(ScalebarTest, RecordLayoutAndOlderVersions)
{
    // Set before the bar is made, because a new bar takes its two colours from the defaults; both
    // return in the expected record.
    MeasureDefaults.scalebarColor = 0xFF;
    MeasureDefaults.scalebarBkcolor = 0xFFFFFF;
    Scalebar* bar = Bar(POINT{50, 60});
    bar->SetLengthPixels(0);
    bar->SetLengthMetres(0.5);
    std::vector<uint8_t> out(bar->GetSerializedSize());
    RecordWriter w(out);
    ASSERT_TRUE(bar->Serialize(w, 0, 0));
    RecordBytes e = BaseRecord(15, 50, 60, 50, 60, 0, 100, 0xFF, 0, 0, 0);
    // The bar's own fields follow the base record in this order: font size in percent, two
    // colours, length in metres, length in pixels, flags and rotation. Changing the order or a
    // width breaks the reading of stored records.
    e.i32(100).u32(0xFF).u32(0xFFFFFF).f64(0.5).i32(0).u32(0x3).i32(0).sized();
    // The brush is not part of a bar's style: take the stored one from the record made.
    std::copy(out.begin() + 52, out.begin() + 60, e.data.begin() + 52);
    // Must stop the test on a mismatch, since the loop uses one index for both buffers.
    ASSERT_EQ(out.size(), e.data.size());
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], e.data[i]) << "byte " << i;

    // Version 6: no rotation, absolute sizes (W = 1000: text 20 -> 128 %, pen 10 -> 128 %).
    RecordBytes v6 = V10BaseRecord(15, 5, 5, 5, 5, 0);
    v6.data[32] = 10; // pen width field of the base record
    // The old sizes are divided by the unrounded defaults for the image width: 20 / (1000 / 64)
    // and 10 / (1000 / 128) are both 1.28. Dividing by the rounded 16 and 8 would give 125
    // instead.
    v6.i32(20).u32(1).u32(2).f64(0).i32(30).u32(0);
    std::unique_ptr<Shape> s = Read(v6, 6);
    ASSERT_TRUE(s);
    auto* old = static_cast<Scalebar*>(s.get());
    EXPECT_EQ(old->fontsizePercent(), 128);
    EXPECT_EQ(old->pen().lopnWidth.x, 128);
    EXPECT_EQ(old->rotate(), 0);
    EXPECT_EQ(old->lengthPixelsField(), 30);

    // Version 7 reads the rotation; a converted size out of range becomes 100.
    RecordBytes v7 = V10BaseRecord(15, 5, 5, 5, 5, 0);
    // A font size of 1 against 1000 / 64 is about 6 %, which is outside the accepted range. The
    // last value, 3, is the rotation that version 6 lacks.
    v7.i32(1).u32(1).u32(2).f64(0).i32(30).u32(0).i32(3);
    // Assigning to s frees the version 6 shape, so `old` must not be used from here on.
    s = Read(v7, 7);
    ASSERT_TRUE(s);
    EXPECT_EQ(static_cast<Scalebar*>(s.get())->rotate(), 3);
    EXPECT_EQ(static_cast<Scalebar*>(s.get())->fontsizePercent(), 100);
}

TEST_F(ScalebarTest, TextBoxFollowsTheRotationInHitTests)
{
    Scalebar* bar = Bar(POINT{500, 400});
    bar->SetLengthPixels(200);
    StyleRow transparent;
    transparent.propertyId = PropTransparent;
    transparent.value = 1;
    ASSERT_TRUE(bar->ApplyProperty(transparent));
    DrawGdi(*bar);
    EXPECT_NE(last.pixel(450, 400), qRgb(255, 255, 255)) << "the bar";
    // The bar covers y 396 to 404, so y 389 misses it and can be hit through the text alone; the
    // mirrored point at 411 finds nothing.
    EXPECT_TRUE(bar->HitTest(POINT{500, 400 - 8 - 3})) << "text above the bar";
    EXPECT_FALSE(bar->HitTest(POINT{500, 400 + 8 + 3}));

    StyleRow turn;
    turn.propertyId = PropRotate;
    turn.value = 2;
    ASSERT_TRUE(bar->ApplyProperty(turn));
    // No drawing comes between the property change and this test, so the hit area must follow the
    // new rotation without a repaint.
    EXPECT_TRUE(bar->HitTest(POINT{500, 400 + 8 + 3})) << "rotation 2: text below";
    turn.value = 1;
    ASSERT_TRUE(bar->ApplyProperty(turn));
    EXPECT_TRUE(bar->HitTest(POINT{500 + 8 + 3, 400})) << "rotation 1: text to the right";
    // 80 pixels above the centre is still within the 100 pixels the turned bar reaches; the point
    // at x 420, which the level bar covered, is now free.
    EXPECT_TRUE(bar->HitTest(POINT{500, 320})) << "the bar runs vertically";
    EXPECT_FALSE(bar->HitTest(POINT{420, 400}));
    DrawGdi(*bar);
    EXPECT_NE(last.pixel(500, 350), qRgb(255, 255, 255)) << "drawn turned";
    EXPECT_EQ(last.pixel(450, 400), qRgb(255, 255, 255));
}

TEST_F(ScalebarTest, PropertyRowsAndEdits)
{
    Scalebar* bar = Bar(POINT{500, 400});
    PropertyRowList rows;
    bar->FillPropertyRows(rows, true);
    std::vector<int32_t> ids;
    for (const StyleRow& r : rows.styleRows())
        ids.push_back(r.propertyId);
    // The order counts as well as the content, because the vectors are compared element by
    // element.
    EXPECT_EQ(ids,
              (std::vector<int32_t>{PropLineWidthPercent, PropPenColor, PropFontSizePercent,
                                    PropFontWeight, PropTextColor, PropTransparent, PropBackColor,
                                    PropRotate, PropHStyle, PropScalebarLength}));
    ASSERT_EQ(rows.pointRows().size(), 1u);

    StyleRow weight;
    weight.propertyId = PropFontWeight;
    weight.value = 2;
    EXPECT_TRUE(bar->ApplyProperty(weight));
    // The mask 0xE picks out the weight bits, so other flags the bar may have set do not disturb
    // the comparison.
    EXPECT_EQ(bar->scalebarFlags() & 0xE, uint32_t(ScalebarHeavy));
    StyleRow ticks;
    ticks.propertyId = PropHStyle;
    ticks.value = 0;
    EXPECT_TRUE(bar->ApplyProperty(ticks));
    // The flag is the reverse of the row's value: 0 sets the no-ticks bit.
    EXPECT_TRUE(bar->scalebarFlags() & ScalebarNoTicks);
    StyleRow style;
    style.propertyId = PropPenStyle;
    style.value = 2;
    // This id is not among the rows listed above, yet it is accepted; an id that neither the bar
    // nor its base handles gives false.
    EXPECT_TRUE(bar->ApplyProperty(style)) << "the pen rows go to the base";
    StyleRow other;
    other.propertyId = PropArrowStart;
    EXPECT_FALSE(bar->ApplyProperty(other));

    PointRow p;
    p.x = 10;
    p.y = 20;
    EXPECT_TRUE(bar->ApplyPointProperty(0, p));
    // A bar's position is one point, stored as both corners of its bounds, so a point edit has to
    // move the two together. Repeating the same point returns false because nothing changes.
    EXPECT_EQ(bar->bounds(), (RECT{10, 20, 10, 20}));
    EXPECT_FALSE(bar->ApplyPointProperty(0, p));
}

} // namespace
