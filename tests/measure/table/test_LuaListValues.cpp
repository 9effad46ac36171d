// Lua-computed list values: result texts, which object fills a cell, caching, and scripts that
// fail or run too long giving a cell text instead of stopping the list.
#include "platform/i18n/NumberText.h"
#include "tests/measure/shapes/MeasureFixtures.h"

#include "image/PackedDib.h"
#include "measure/layers/LengthUnit.h"
#include "measure/props/PropertyRowList.h"
#include "measure/shapes/PixelStats.h"
#include "measure/shapes/Poly.h"
#include "measure/shapes/Rect.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/table/ListCatalogues.h"
#include "measure/table/ListCells.h"
#include "measure/table/LuaColumns.h"
#include "platform/i18n/I18n.h"
#include "tests/RealTimeSlack.h"

#include <QCoreApplication>
#include <QTimer>

#include <memory>
#include <string>

namespace {

class LuaValues : public MeasureTest {
protected:
    void SetUp() override
    {
        MeasureTest::SetUp();
        LuaObjectList().clear();
        ColumnTypeCatalogue().clear();
        RowTypeList().clear();
        column = AddColumnType("c0c0c0c0-0000-4000-8000-000000000001", QStringLiteral("Twice"));
        line = Add<TestShape>(MeasureKind::Line, ShapeGeometryType::Line);
        line->length = 4;
        line->SetFinished(true);
    }
    void TearDown() override
    {
        LuaObjectList().clear();
        ColumnTypeCatalogue().clear();
        RowTypeList().clear();
        MeasureTest::TearDown();
    }
    LuaObject& Object(const char* code, int32_t kind = ToInt(MeasureKind::Line), int32_t e = 0)
    {
        auto o = std::make_unique<LuaObject>();
        o->code = code;
        o->column = column;
        o->draw = kind;
        o->valueKind = e;
        LuaObjectList().push_back(std::move(o));
        return *LuaObjectList().back();
    }
    QString Cell(bool useCache = true)
    {
        return ListCellText(LayerRows(layer), 0, column->key, useCache);
    }

    ColumnType* column = nullptr;
    TestShape* line = nullptr;
};

TEST_F(LuaValues, ResultTexts)
{
    LuaObject angle;
    angle.valueKind = 2;
    const struct {
        int32_t unit;
        const char* text;
    } units[] = {{AngleDegrees, "90.00"}, {AnglePi, "0.50"}, {AngleRadians, "1.57"}};
    for (const auto& u : units) {
        CurrentAngleUnit = u.unit;
        EXPECT_EQ(FormatLuaValueText(angle, LuaResult(1.5707963)), QLatin1String(u.text));
    }
    CurrentAngleUnit = AngleDegrees;
    LuaObject real;
    EXPECT_EQ(FormatLuaValueText(real, LuaResult(1.5707963)), QStringLiteral("1.57"));
    EXPECT_EQ(FormatLuaValueText(real, LuaResult(true)), i18n_string(QStringLiteral("ids_true")));
    EXPECT_EQ(FormatLuaValueText(real, LuaResult(std::string("µm"))), QStringLiteral("µm"));
    EXPECT_EQ(FormatLuaValueText(real, LuaResult()), i18n_string(QStringLiteral("ids_typemis")));
}

TEST_F(LuaValues, FirstMatchingObjectFillsTheCellAndIsCached)
{
    Object("function main(s) return 21 * 2 end");
    Object("function main(s) return 7 end");
    Object("function main(s) return 9 end", ToInt(MeasureKind::Rect2));
    EXPECT_EQ(Cell(), QStringLiteral("42.00"));
    // The cache answers until the shape changes.
    LuaObjectList()[0]->code = "function main(s) return 1 end";
    EXPECT_EQ(Cell(), QStringLiteral("42.00"));
    EXPECT_EQ(Cell(false), QStringLiteral("1.00"));
    line->OnChanged(false, false);
    LuaObjectList()[0]->code = "function main(s) return 3 end";
    EXPECT_EQ(Cell(), QStringLiteral("3.00"));
}

TEST_F(LuaValues, ScriptsThatFailGiveACellTextAndNoNumber)
{
    RowTypeList().clear();
    MeasureDefaults.StaCount = 1;
    RefreshStatisticRowTypes();
    LuaObject& o = Object("function main(s) error('bad input') end");
    EXPECT_TRUE(Cell().contains(QStringLiteral("bad input")));
    double v = 0;
    EXPECT_FALSE(EntryColumnValue(ListedEntry{line, nullptr}, column->key, true, v));
    EXPECT_TRUE(ListCellText(LayerRows(layer), 1, column->key, true).isEmpty());

    o.code = "function main( return 1 end";
    EXPECT_EQ(Cell(false), i18n_string(QStringLiteral("ids_typemis")));
    o.code = "function main(s) return true end";
    EXPECT_EQ(Cell(false), i18n_string(QStringLiteral("ids_true")));
    EXPECT_TRUE(ListCellText(LayerRows(layer), 1, column->key, true).isEmpty())
        << "a bool is no number for the statistics";

    o.code = "function main(s) while true do end end";
    const QString budget = Cell(false);
    EXPECT_FALSE(budget.isEmpty());
    EXPECT_NE(budget, QStringLiteral("42.00"));
    // The next cell is computed as usual.
    o.code = "function main(s) return 5 end";
    EXPECT_EQ(Cell(false), QStringLiteral("5.00"));
}

TEST_F(LuaValues, UnfinishedShapeShowsNotAvailable)
{
    Object("function main(s) return 1 end");
    line->SetFinished(false);
    EXPECT_EQ(Cell(false), i18n_string(QStringLiteral("ids_na")));
}

TEST_F(LuaValues, BuiltinColumnFallsBackToLuaWhenTheShapeHasNoValue)
{
    // A line has no area of its own: an object for column 4 fills it, and the statistics see it.
    LuaObject& o = Object("function main(s) return 12.5 end");
    o.column = nullptr;
    o.mtype = 4;
    EXPECT_EQ(ListCellText(LayerRows(layer), 0, 4, true), QStringLiteral("12.50"));
    double v = 0;
    ASSERT_TRUE(EntryColumnValue(ListedEntry{line, nullptr}, 4, true, v));
    EXPECT_DOUBLE_EQ(v, 12.5);
    // The length column keeps the shape's own value.
    EXPECT_EQ(ListCellText(LayerRows(layer), 0, 5, true), QStringLiteral("4.00"));
}

TEST_F(LuaValues, RowTypeCellRunsOverEveryListedShape)
{
    auto* second = Add<TestShape>(MeasureKind::Line, ShapeGeometryType::Line);
    second->SetFinished(true);
    Add<TestShape>(MeasureKind::Text, ShapeGeometryType::TextBox);
    RowTypeList().push_back(std::make_unique<RowType>(RowType{"r-1", QStringLiteral("Shapes")}));
    LuaObject& o = Object("function main(s) return #s end", kLuaDrawRowType);
    o.rowType = RowTypeList().back().get();
    const LayerRows rows(layer);
    ASSERT_EQ(rows.totalRows(), 3);
    EXPECT_EQ(ListCellText(rows, 2, 1, true), QStringLiteral("Shapes"));
    EXPECT_EQ(ListCellText(rows, 2, column->key, true), QStringLiteral("2.00"));
    o.code = "function main(s) return string.rep('x', 200) end";
    EXPECT_EQ(ListCellText(rows, 2, column->key, true).size(), 127);
}

// Opening a file asks for many cells at once (the list, its statistics, the property rows).
// A cell asked while another cell's script runs gets its own value once it is computed, never
// "type mismatch" from a script that never ran: the program's events wait until a script has
// answered, so one evaluation never starts inside another.
TEST_F(LuaValues, ACellAskedWhileAnotherScriptRunsGetsItsOwnValue)
{
    int argc = 0;
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) {
        app = std::make_unique<QCoreApplication>(argc, nullptr);
        KeepCNumericLocale();
    }
    auto* second = Add<TestShape>(MeasureKind::Line, ShapeGeometryType::Line);
    second->SetFinished(true);
    line->SetStoredName(QStringLiteral("A"));
    second->SetStoredName(QStringLiteral("B"));
    // Long enough to be waited for (tens of milliseconds of string work), well inside the
    // script's time limit: the sanitized build runs the interpreter several times slower, so it
    // loops fewer times for the same wait.
    const int loops = 300000 / ORB_REAL_TIME_SLACK;
    const std::string script = QStringLiteral("function main(s) local n = 0 for i = 1, %1 do "
                                              "if #(tostring(i) .. 'x') > 0 then n = n + 1 end "
                                              "end return s[1].name .. n end")
                                   .arg(loops)
                                   .toStdString();
    Object(script.c_str());
    QString asked;
    QTimer::singleShot(
        0, [this, &asked] { asked = ListCellText(LayerRows(layer), 1, column->key, true); });
    EXPECT_EQ(Cell(), QStringLiteral("A%1").arg(loops));
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, QStringLiteral("B%1").arg(loops));
    EXPECT_EQ(ListCellText(LayerRows(layer), 1, column->key, true), QStringLiteral("B%1").arg(loops));
}

// A kept number follows the precision and angle unit the user picks afterwards, without the
// script running again.
TEST_F(LuaValues, KeptNumbersFollowThePrecisionAndAngleUnit)
{
    const int32_t decimals = MeasureDefaults.Decimal;
    const int32_t unit = CurrentAngleUnit;
    CurrentAngleUnit = AngleRadians;
    LuaObject& o = Object("function main(s) return 1.5707963 end", ToInt(MeasureKind::Line), 2);
    EXPECT_EQ(Cell(), QStringLiteral("1.57"));
    // Another script now, which the cache must not run.
    o.code = "function main(s) return 0 end";
    MeasureDefaults.Decimal = 3;
    EXPECT_EQ(Cell(), QStringLiteral("1.571"));
    CurrentAngleUnit = AngleDegrees;
    EXPECT_EQ(Cell(), QStringLiteral("90.000"));
    MeasureDefaults.Decimal = decimals;
    CurrentAngleUnit = unit;
}

// A kept value never outlives what it was computed for: a polygon's Lua cell and intensity,
// once read, follow a vertex deleted and a point typed in; a line's cell follows its end typed
// in; every cell follows a new calibration and another length unit. Areas by hand (the
// shoelace formula), pixel counts by the winding rule over the box (worked out with numpy).
TEST_F(LuaValues, KeptValuesFollowEditsCalibrationAndUnit)
{
    PackedDibPtr image = AllocateDib(300, 300, 24);
    controller->SetPixelSource(image.get());
    auto* poly = Add<Poly>(RECT{10, 10, 10, 10}, PolyPolygon, 0u);
    for (POINT q : {POINT{10, 10}, POINT{110, 10}, POINT{110, 110}, POINT{10, 110}})
        ASSERT_TRUE(poly->AddCreationPoint(q, EditEndDrag));
    poly->SetFinished(true);
    auto* hline = Add<Rect>(RectHLine, RECT{10, 200, 110, 200});
    hline->SetFinished(true);
    Object("function main(s) return s[1].area * 2 end", ToInt(MeasureKind::Poly));
    Object("function main(s) return s[1].length end", ToInt(MeasureKind::HLine));
    const auto number = [this](Shape* s) {
        double v = -1;
        EXPECT_TRUE(GetShapeLuaNumber(*s, column->key, v, true));
        return v;
    };
    const auto count = [](Shape* s) {
        PixelStats st;
        return s->GetPixelStats(st, true) ? st.count : -1;
    };
    EXPECT_DOUBLE_EQ(number(poly), 20000);
    EXPECT_EQ(count(poly), 10000);
    EXPECT_DOUBLE_EQ(number(hline), 100);

    struct Case {
        const char* what;
        std::function<void()> edit;
        double polyCell;
        int polyCount;
        double lineCell;
    };
    PointRow typed;
    typed.kind = 1;
    typed.points = {{10, 10}, {60, 10}, {10, 110}};
    PointRow lineEnd;
    lineEnd.x = 60;
    lineEnd.y = 200;
    const Case cases[] = {
        {"vertex deleted", [&] { ASSERT_TRUE(poly->DeleteVertex(2, 0)); }, 10000, 5050, 100},
        {"polygon point typed in", [&] { ASSERT_TRUE(poly->ApplyPointProperty(0, typed)); },
         5000, 2550, 100},
        {"line end typed in", [&] { ASSERT_TRUE(hline->ApplyPointProperty(1, lineEnd)); }, 5000,
         2550, 50},
        // 5 pixels a micrometre: areas / 25, lengths / 5.
        {"calibrated, micrometres",
         [&] {
             SetCurrentUnit(4);
             controller->SetResolution(5e6);
         },
         200, 2550, 10},
        // 5000 pixels a millimetre.
        {"millimetres", [&] { SetCurrentUnit(3); }, 0.0002, 2550, 0.01},
    };
    for (const Case& c : cases) {
        c.edit();
        EXPECT_NEAR(number(poly), c.polyCell, 1e-12) << c.what;
        EXPECT_EQ(count(poly), c.polyCount) << c.what;
        EXPECT_NEAR(number(hline), c.lineCell, 1e-12) << c.what;
    }
    // The labels in the view show their values in the unit chosen: another unit repaints it.
    const int before = repaints;
    SetCurrentUnit(0);
    EXPECT_GT(repaints, before);
}

} // namespace
