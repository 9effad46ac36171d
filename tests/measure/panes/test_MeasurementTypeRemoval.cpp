// Removing a measurement type in its dialog: the objects of that type are dissolved, and the
// property pane, which showed one of them, shows none of it any more.
#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasurementTypes.h"
#include "measure/panes/TypeListDlgs.h"
#include "measure/propgrid/PropertyList.h"
#include "measure/propgrid/PropertyPane.h"
#include "measure/shapes/Point.h"
#include "measure/table/CatalogueFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(MeasurementTypeRemoval, ThePropertyPaneLetsGoOfTheRemovedTypesObject)
{
    QTemporaryDir dir;
    SetCatalogueBasePath(dir.filePath(QStringLiteral("Orbelund")));
    MeasurementTypeCatalogue().clear();
    MeasurementTypeCatalogue().push_back(std::make_unique<MeasurementType>(
        MeasurementType{"c1a55e5a-0000-4000-8000-000000000001", QStringLiteral("Pair"), {2, 2}}));
    MeasureController c(WindowHandle{}, nullptr);
    CLayer* layer = c.AddLayer();
    Shape* a = layer->AddShape(std::make_unique<Point>(POINT{1, 2}));
    Shape* b = layer->AddShape(std::make_unique<Point>(POINT{5, 6}));
    ShapeGroup object;
    object.catalogueKey = &MeasurementTypeCatalogue().back()->guid;
    object.members = {a, b};
    object.name = QStringLiteral("P1");
    layer->groups().push_back(object);
    SetActiveMeasureController(&c);
    c.viewState().selection = {a, b};
    CPropertyPane pane;
    pane.list()->Rebuild();
    ASSERT_EQ(pane.list()->shownGroup().members.size(), 2u);

    CommitMeasurementTypes({}); // the type is removed in its dialog
    EXPECT_TRUE(layer->groups().empty()) << "its object is dissolved";
    EXPECT_TRUE(pane.list()->shownGroup().members.empty());
    EXPECT_EQ(pane.list()->shownGroup().catalogueKey, nullptr);
    SetActiveMeasureController(nullptr);
    SetCatalogueBasePath({});
}

} // namespace
