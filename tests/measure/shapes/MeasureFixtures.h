// Shared fixtures of the measurement tests: a configurable shape, a controller with one layer,
// reset globals.
#pragma once

#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/shapes/Shape.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

// Puts every program-wide measurement value back to its state before start-up.
void ResetMeasureGlobals();

// A shape whose kind, geometry and quantities a test sets; everything else is the base.
class TestShape : public Shape {
public:
    // Passes the geometry to the base as an integer; Clone() gets it back through
    // GetGeometryType() to build the copy.
    TestShape(MeasureKind kind, ShapeGeometryType geometry, RECT bounds = {})
        : Shape(ToInt(geometry), bounds), kind(kind)
    {
    }

    MeasureKind kind;
    std::vector<PointD> points;
    // An empty optional, here and below, means the shape lacks that quantity: the getter returns
    // false and leaves its output untouched.
    std::optional<PointD> centre;
    std::optional<std::pair<PointD, PointD>> centres;
    std::optional<double> area, length, secondLength, angle, secondAngle;
    std::optional<std::pair<double, double>> areas;
    // Stands on its own: HasMeasurement() returns it whatever the optionals hold.
    bool measurement = true;
    QString valueText;

    MeasureKind GetKind() const override { return kind; }
    void DrawD2D(D2DRenderTarget&, D2DSolidBrush&, bool) override {}
    void DrawGdi(GdiDeviceContext&, bool) override {}
    // The copy gets kind and geometry through the constructor and the rest from the base's
    // CopyFrom, so points, optionals and valueText keep their initial values in it.
    std::unique_ptr<Shape> Clone() const override;
    // The size of the base record alone, as this shape adds no fields.
    uint32_t GetSerializedSize() const override { return 206; }
    int32_t GetPoints(std::vector<PointD>& out) const override
    {
        out = points;
        return int32_t(points.size());
    }
    bool GetCenter(PointD& p) const override { return Take(centre, p); }
    bool GetCenters(PointD& a, PointD& b) const override
    {
        if (!centres)
            return false;
        a = centres->first;
        b = centres->second;
        return true;
    }
    bool GetArea(double& v) const override { return Take(area, v); }
    bool GetAreas(double& a, double& b) const override
    {
        if (!areas)
            return false;
        a = areas->first;
        b = areas->second;
        return true;
    }
    bool GetLength(double& v) const override { return Take(length, v); }
    bool GetSecondLength(double& v) const override { return Take(secondLength, v); }
    bool GetAngle(double& v) const override { return Take(angle, v); }
    bool GetSecondAngle(double& v) const override { return Take(secondAngle, v); }
    bool HasMeasurement() const override { return measurement; }
    // Overwrites the output even when it returns false for an empty text.
    bool GetValueText(QString& out) const override
    {
        out = valueText;
        return !out.isEmpty();
    }
    // The anchor is the top left corner of the bounds plus the label offset, converted to view
    // coordinates: left 10 and offset 5 pass 15 to the conversion.
    int32_t GetLabelAnchor(POINT& anchor) const override
    {
        anchor = ImageToViewPoint(
            POINT{bounds().left + labelOffset().x, bounds().top + labelOffset().y});
        return LabelAlignAbove;
    }

private:
    template <class T> static bool Take(const std::optional<T>& v, T& out)
    {
        if (!v)
            return false;
        out = *v;
        return true;
    }
};

// A controller with a view window, image bounds (0, 0, 1000, 800) and one current layer.
class MeasureTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The layer receives the ownership; the returned pointer is borrowed. The cast relies on
    // AddShape returning the object it was given.
    template <class S, class... A> S* Add(A&&... args)
    {
        return static_cast<S*>(layer->AddShape(std::make_unique<S>(std::forward<A>(args)...)));
    }

    std::unique_ptr<MeasureController> controller;
    // Obtained from the controller in SetUp; not to be used once TearDown has reset the
    // controller.
    CLayer* layer = nullptr;
    // Both counters are zeroed at the end of SetUp, so adding the layer is not counted.
    int modifiedCalls = 0;
    int repaints = 0;
};
