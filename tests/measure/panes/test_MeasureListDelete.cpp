// Delete in the measurement list: shape rows delete their shapes, a measurement object's row
// deletes the object's shapes, and no shape is deleted twice.
#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/panes/MeasureListModel.h"
#include "measure/panes/MeasurementPane.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/Point.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

// Sends a key press to a measurement list and checks which shapes the layer still holds. The layer
// has four points, s0 to s3, and s1 and s2 form one object, so a row can stand for a shape or for
// that object. DeleteRows rebuilds the rows, selects some and sends the key; Left then reads the
// remaining shapes in layer order.
class ListDelete : public ::testing::Test {
protected:
    void SetUp() override
    {
        MeasureDefaults = MakeInitialMeasureDefaults();
        layer = controller.AddLayer();
        for (int i = 0; i < 4; ++i)
            shapes.push_back(layer->AddShape(std::make_unique<Point>(POINT{i * 10, i})));
        ShapeGroup object;
        object.catalogueKey = &key;
        object.members = {shapes[1], shapes[2]};
        layer->groups().push_back(object);
        SetActiveMeasureController(&controller);
    }
    void TearDown() override
    {
        SetActiveMeasureController(nullptr);
        MeasureDefaults = MakeInitialMeasureDefaults();
    }
    // Selects the list rows and presses Shift+Delete (no question asked).
    void DeleteRows(CMeasureList& list, std::initializer_list<int> rows)
    {
        list.ResetItems();
        list.selectionModel()->clearSelection();
        for (int r : rows)
            list.selectionModel()->select(list.listModel()->index(r, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // sendEvent delivers the key before it returns, so the tests can look at the layer
        // straight after DeleteRows.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::ShiftModifier);
        QApplication::sendEvent(&list, &press);
    }
    std::vector<const Shape*> Left() const
    {
        std::vector<const Shape*> out;
        for (const auto& s : layer->shapes())
            out.push_back(s.get());
        return out;
    }
    // The object stores the address of this string, not a copy; being static, it outlives every
    // fixture.
    inline static const std::string key = "0b8f5e5a-0000-4000-8000-000000000001";
    MeasureController controller{WindowHandle{}, nullptr};
    CLayer* layer = nullptr;
    // Plain addresses of shapes the layer holds. After a delete they are only compared, never
    // followed.
    std::vector<Shape*> shapes;
};

TEST_F(ListDelete, AnObjectRowDeletesItsShapes)
{
    MeasureDefaults.ShowSubobj = 0;
    CMeasureList list;
    list.InsertColumns();
    list.ResetItems();
    ASSERT_EQ(list.listModel()->rowCount(), 3); // s0, the object, s3
    DeleteRows(list, {1});
    EXPECT_EQ(Left(), (std::vector<const Shape*>{shapes[0], shapes[3]}));
}

TEST_F(ListDelete, AShapeAndItsObjectSelectedTogetherDeleteEachShapeOnce)
{
    MeasureDefaults.ShowSubobj = 1;
    CMeasureList list;
    list.InsertColumns();
    list.ResetItems();
    ASSERT_EQ(list.listModel()->rowCount(), 5); // s0, s1, s2, the object, s3
    // Rows 1, 3 and 4 are s1, the object and s3. The object stands for s1 and s2, so s1 is reached
    // twice and only s0 is left.
    DeleteRows(list, {1, 3, 4});
    EXPECT_EQ(Left(), (std::vector<const Shape*>{shapes[0]}));
}

} // namespace
