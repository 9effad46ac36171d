// The list and every export show the same values: one shape of each kind, each column, the
// list's cell against the exported table's cell, and a line against its hand calculation.
#include "tests/measure/shapes/MeasureFixtures.h"

#include "measure/props/MeasureStyleDefaults.h"
#include "measure/props/PropertyRowList.h"
#include "measure/shapes/ShapeFactory.h"
#include "measure/table/ListCatalogues.h"
#include "measure/table/ListCells.h"
#include "measure/table/MeasureExports.h"
#include "measure/table/MeasureListLayout.h"
#include "platform/win/ScreenDpi.h"
#include "measure/shapes/LabelFlags.h"
#include "tests/platform/i18n/ScopedDecimalSeparator.h"

#include <algorithm>

namespace {

// Draws shapes by the same creation calls for every kind, then reads their values as list cells,
// as exported table cells and as CSV text, and expects them to agree. A layer holds the shapes,
// LayerRows presents it as rows, and BuildLayerTableRows makes the export's table from the same
// layer and layout. Rows are built only once the shapes are finished and the settings are in
// place. Other tests pin single values for a line and a point, including the notation with a
// decimal comma.
class OneRoad : public MeasureTest {
protected:
    void SetUp() override
    {
        MeasureTest::SetUp();
        // Defaults and catalogues are shared by the process, so they are reset here and no user
        // column or statistic from another test adds cells or rows.
        InitMeasureDefaults(MeasureDefaults);
        ColumnTypeCatalogue().clear();
        RowTypeList().clear();
        LuaObjectList().clear();
        ScreenDpi.horizontalDpi = 96;
        layout = MakeDefaultListLayout();
        // Shows every slot, so that no column is left out of the comparison.
        layout.visible.fill(1);
    }
    // Clicks until the shape says it is complete (at most six points), then finishes it.
    Shape* Draw(MeasureKind kind)
    {
        // The factory gives null for a number it has no shape for, and Draw passes that on to the
        // caller.
        std::unique_ptr<Shape> s = CreateShapeForKind(kind, POINT{100, 100});
        if (!s)
            return nullptr;
        Shape* shape = layer->AddShape(std::move(s));
        const POINT clicks[] = {{180, 130}, {220, 240}, {120, 260}, {60, 200}, {90, 150}};
        for (const POINT& q : clicks) {
            shape->TrackCreationPoint(q, 0);
            // True means the shape has all its points. The start point and five clicks make the
            // six; a shape that wants still more is finished with what it has.
            if (shape->AddCreationPoint(q, 0))
                break;
        }
        shape->SetFinished(true);
        return shape;
    }
    MeasureListLayout layout;
};

TEST_F(OneRoad, ListAndExportCellsAgreeForEveryKind)
{
    std::vector<MeasureKind> drawn;
    // Walks plain numbers, so gaps between the kinds are simply skipped.
    for (int32_t k = ToInt(MeasureKind::Point); k <= 60; ++k)
        if (Draw(MeasureKind(k)))
            drawn.push_back(MeasureKind(k));
    // Keeps the test from passing with next to nothing drawn if the factory refuses most kinds.
    ASSERT_GT(drawn.size(), 20u);
    // The switches are set before the refresh, and the refresh comes before the rows are counted,
    // so that the statistic rows take part.
    MeasureDefaults.StaCount = MeasureDefaults.StaMean = MeasureDefaults.StaSample = 1;
    RefreshStatisticRowTypes();

    const LayerRows rows(layer);
    std::vector<MeasureTableRow> table;
    BuildLayerTableRows(*layer, layout, table);
    ASSERT_EQ(int32_t(table.size()), rows.totalRows());
    const QString csv = CsvRowsText(layout, table, false);
    // Skips the empty piece after a closing line break. The line count must equal the row count,
    // so the text has no heading line.
    const QStringList lines = csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), rows.totalRows());
    for (int32_t r = 0; r < rows.totalRows(); ++r) {
        QStringList listCells;
        // Only the built-in slots are compared; the user catalogue is empty here.
        for (int32_t slot = 0; slot < kBuiltinColumnCount; ++slot) {
            const QString list = ListCellText(rows, r, layout.key[size_t(slot)], true);
            EXPECT_EQ(list, table[size_t(r)].cells[size_t(slot)])
                << "row " << r << " column " << slot;
            listCells << CsvCell(list);
        }
        // The whole line is compared as well, which catches an extra cell, a wrong separator or a
        // pair such as "(15.00, 20.00)" written without quotes.
        EXPECT_EQ(lines[r], listCells.join(QLatin1Char(','))) << "row " << r;
    }
}

TEST_F(OneRoad, LineValuesByHand)
{
    Shape* s = layer->AddShape(CreateShapeForKind(MeasureKind::Line, POINT{0, 0}));
    s->TrackCreationPoint(POINT{30, 40}, 0);
    s->AddCreationPoint(POINT{30, 40}, 0);
    s->SetFinished(true);
    const LayerRows rows(layer);
    ASSERT_EQ(rows.dataRows(), 1);
    // A 3-4-5 triangle: the root of 30² + 40² is 50, and the middle of (0, 0) and (30, 40) is (15,
    // 20).
    EXPECT_EQ(ListCellText(rows, 0, 5, true), QStringLiteral("50.00"));
    EXPECT_EQ(ListCellText(rows, 0, 2, true), QStringLiteral("(15.00, 20.00)"));
    EXPECT_EQ(ListCellText(rows, 0, 0, true), QStringLiteral("1"));
}

TEST_F(OneRoad, ALineListsItsFirstClickAsItsStart)
{
    Shape* s = layer->AddShape(CreateShapeForKind(MeasureKind::Line, POINT{50, 50}));
    // The two ends differ in both coordinates, so swapped ends would show up in columns 7 and 8.
    s->TrackCreationPoint(POINT{481, 200}, 0);
    s->AddCreationPoint(POINT{481, 200}, 0);
    s->SetFinished(true);
    const LayerRows rows(layer);
    EXPECT_EQ(ListCellText(rows, 0, 7, true), QStringLiteral("(50.00, 50.00)")) << "Start";
    EXPECT_EQ(ListCellText(rows, 0, 8, true), QStringLiteral("(481.00, 200.00)")) << "End";
}

// Where numbers are written with a decimal comma, the two numbers of a pair are parted by "; "
// in the list and the labels ("(300,00, 100,00)" would read as four numbers); with a decimal
// point they stay parted by ", ". The CSV file keeps point decimals and its quoted ", " pairs.
TEST_F(OneRoad, PairsArePartedBySemicolonsUnderADecimalComma)
{
    Shape* line = layer->AddShape(CreateShapeForKind(MeasureKind::Line, POINT{200, 100}));
    line->TrackCreationPoint(POINT{400, 100}, 0);
    line->AddCreationPoint(POINT{400, 100}, 0);
    line->SetFinished(true);
    Shape* point = layer->AddShape(CreateShapeForKind(MeasureKind::Point, POINT{120, 45}));
    // A point is complete with its first click and needs no creation calls.
    point->SetFinished(true);
    point->SetLabelFlagsField(LabelBit(LabelCoordinates));

    struct Case {
        char16_t separator;
        const char* centre;
        const char* start;
        const char* end;
        const char* pointLabel;
        const char* startRow; // the property pane's row of an uncalibrated point
    };
    // The centre is the middle of the line: (200 + 400) / 2 = 300. The pane's start row has no
    // decimals, yet its separator must still follow the notation.
    const Case cases[] = {
        {u'.', "(300.00, 100.00)", "(200.00, 100.00)", "(400.00, 100.00)", "(120.00, 45.00)px",
         "(200, 100)"},
        {u',', "(300,00; 100,00)", "(200,00; 100,00)", "(400,00; 100,00)", "(120,00; 45,00)px",
         "(200; 100)"},
    };
    for (const Case& c : cases) {
        // Lives for one turn of the loop and is made before any text is formatted.
        const ScopedDecimalSeparator notation{QChar(c.separator)};
        const LayerRows rows(layer);
        EXPECT_EQ(ListCellText(rows, 0, 2, true), QString::fromLatin1(c.centre));
        EXPECT_EQ(ListCellText(rows, 0, 7, true), QString::fromLatin1(c.start));
        EXPECT_EQ(ListCellText(rows, 0, 8, true), QString::fromLatin1(c.end));
        QString label;
        ASSERT_TRUE(point->GetLabelText(label));
        EXPECT_EQ(label, QString::fromLatin1(c.pointLabel));
        PropertyRowList paneRows;
        line->FillPropertyRows(paneRows, false);
        const auto start = std::find_if(
            paneRows.resultRows().begin(), paneRows.resultRows().end(),
            [](const ResultRow& r) { return r.resultId == ResultPoint; });
        // Stops the test here when the row is absent, since the next line reads through the
        // iterator.
        ASSERT_NE(start, paneRows.resultRows().end());
        EXPECT_EQ(start->value, QString::fromLatin1(c.startRow));

        std::vector<MeasureTableRow> table;
        BuildLayerTableRows(*layer, layout, table);
        const QString csv = CsvRowsText(layout, table, false);
        // Expected in both turns alike: the export must not pick up the notation now in force. The
        // quotes keep the comma inside the pair from splitting the cell.
        EXPECT_TRUE(csv.contains(QStringLiteral("\"(300.00, 100.00)\""))) << csv.toStdString();
        EXPECT_FALSE(csv.contains(u';')) << csv.toStdString();
    }
}

} // namespace
