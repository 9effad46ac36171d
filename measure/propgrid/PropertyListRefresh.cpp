// CPropertyList: fresh collections are written into the existing items where the row set is
// unchanged, so scroll position, expanded groups and an open editor survive value refreshes.
#include "measure/propgrid/PropertyList.h"

#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/LabelFlags.h"
#include "measure/shapes/Shape.h"
#include "measure/shapes/ShapePair.h"

#include <algorithm>

namespace {

// A missing group or an index past the end gives null, which lets the callers skip rows that have
// no item.
PropertyGridItem* SubItem(const PropertyGridItem* group, size_t i)
{
    return group && i < group->subItems().size() ? group->subItems()[i].get() : nullptr;
}

// Tells whether the coordinate items can be kept and only given new values. The number of points
// in a list does not matter unless it goes to or from zero: a polygon growing from 4 to 5 points
// keeps its three items, because they show one point at a time.
bool SamePointShape(const PropertyRowList& a, const PropertyRowList& b)
{
    if (a.pointRows().size() != b.pointRows().size())
        return false;
    for (size_t i = 0; i < a.pointRows().size(); ++i) {
        const PointRow& x = a.pointRows()[i];
        const PointRow& y = b.pointRows()[i];
        // A point list without points has no items (a polygon being started): once it has
        // points its items must be made.
        if (x.kind != y.kind || (x.kind == 1 && x.points.empty() != y.points.empty()))
            return false;
    }
    return true;
}

} // namespace

// Writes fresh style rows into the existing items. An item is found by its row code and not by its
// position, so a row without an item does not shift the values of those after it. The appearance
// group must exist when there are rows to write.
void CPropertyList::UpdateStyleValues(const PropertyRowList& rows)
{
    const PropertyGridItem* group = groupItem(GroupAppearance);
    const std::vector<StyleRow>& style = rows.styleRows();
    for (size_t i = 0; i < style.size(); ++i) {
        const StyleRow& row = style[i];
        if (row.propertyId < 0 || row.propertyId >= kStylePropertyCount)
            continue;
        PropertyGridItem* p = nullptr;
        for (const auto& item : group->subItems())
            if (item->data() == RowCodeStyle + uint32_t(i)) {
                p = item.get();
                break;
            }
        if (!p)
            continue;
        switch (p->kind()) {
        case PropertyEditorKind::Color:
            // The row keeps the colour as a signed number. Going through COLORREF gives back the
            // same bits that ApplyStyleProperty stored.
            m_model->SetValueQuiet(p, uint(COLORREF(row.value)));
            break;
        case PropertyEditorKind::Font:
            if (!(p->font() == row.font))
                p->SetFont(row.font);
            break;
        case PropertyEditorKind::Combo:
            // The label position bypasses the clamp, so its 255 for no selection gets through.
            // Other combos are held between second and third: with limits 0 to 4, a value of 9
            // shows entry 4. A third below second is raised to it, as std::clamp needs an ordered
            // range.
            if (row.propertyId == PropLabelPosition)
                m_model->SetValueQuiet(p, int(row.labelPos));
            else
                m_model->SetValueQuiet(
                    p, int(std::clamp(row.value, row.second, std::max(row.second, row.third))));
            break;
        case PropertyEditorKind::EditDlg:
            m_model->SetValueQuiet(p, row.text);
            break;
        case PropertyEditorKind::Label: {
            // Reverse of the mask built in ApplyStyleProperty. With items {2, 5} and a mask of 32,
            // option 0 is cleared and option 1 is selected. Options that are off are written too,
            // so old selections do not linger.
            const std::span<const uint8_t> items = GetKindLabelFields(row.labelType);
            for (size_t k = 0; k < items.size(); ++k)
                p->SetSelected(int32_t(k), (row.labelMask >> (items[k] & 63)) & 1);
            break;
        }
        default:
            // The type of the value already in the item decides between check box and number.
            // Writing back the same type keeps this test valid for the next refresh.
            if (p->value().typeId() == QMetaType::Bool)
                m_model->SetValueQuiet(p, row.value != 0);
            else
                m_model->SetValueQuiet(p, int(row.value));
            break;
        }
    }
}

// Item i of the geometry group shows result row i. Call this before SwapRows, because m_rows must
// still hold the old rows: they are what tells which items need a new value.
void CPropertyList::UpdateResultValues(const PropertyRowList& rows)
{
    const PropertyGridItem* group = groupItem(GroupGeometry);
    const std::vector<ResultRow>& fresh = rows.resultRows();
    const std::vector<ResultRow>& shown = m_rows.resultRows();
    for (size_t i = 0; i < fresh.size(); ++i) {
        PropertyGridItem* p = SubItem(group, i);
        if (!p)
            continue;
        const ResultRow& row = fresh[i];
        const ResultRow* old = i < shown.size() ? &shown[i] : nullptr;
        // Segment rows are refilled on each refresh, since their numbers are in the drop-down
        // options and are not covered by the comparison of row.value below.
        const bool segment =
            (row.resultId == ResultSegmentLengths || row.resultId == ResultSegmentAngles) &&
            row.shape;
        if (segment && p->kind() == PropertyEditorKind::Segment) {
            if (!old || old->caption != row.caption)
                p->SetName(row.caption);
            // FillSegmentOptions only appends, so without this the old values and export entries
            // would stay in front of the new ones.
            p->RemoveAllOptions();
            FillSegmentOptions(*p, row);
        } else if (!old || old->value != row.value) {
            if (!old || old->caption != row.caption)
                p->SetName(row.caption);
            m_model->SetValueQuiet(p, row.value);
        }
    }
}

// Writes only the cells whose text differs from the shown one. It compares with m_rows and so must
// also run before SwapRows.
void CPropertyList::UpdatePixelStatValues(const PropertyRowList& rows)
{
    const PropertyGridItem* group = groupItem(GroupIntensity);
    const std::vector<QString>& fresh = rows.statCells();
    const std::vector<QString>& shown = m_rows.statCells();
    for (size_t i = 0; i < fresh.size(); ++i)
        if (i >= shown.size() || fresh[i] != shown[i])
            if (PropertyGridItem* p = SubItem(group, i))
                m_model->SetValueQuiet(p, fresh[i]);
}

// Positions are computed from the row number: a single point takes two items, so row 2 has X at 4
// and Y at 5, while a point list takes three, so row 2 has N, X and Y at 6, 7 and 8. This holds
// only while the rows before it are of the same kind.
void CPropertyList::UpdatePointValues(const PropertyRowList& rows)
{
    const PropertyGridItem* group = groupItem(GroupCoordinates);
    const std::vector<PointRow>& points = rows.pointRows();
    for (size_t i = 0; i < points.size(); ++i) {
        const PointRow& row = points[i];
        if (row.kind == 0) {
            if (PropertyGridItem* x = SubItem(group, 2 * i))
                m_model->SetValueQuiet(x, int(row.x));
            if (PropertyGridItem* y = SubItem(group, 2 * i + 1))
                m_model->SetValueQuiet(y, int(row.y));
            continue;
        }
        PropertyGridItem* n = SubItem(group, 3 * i);
        if (!n || row.points.empty())
            continue;
        const int32_t count = int32_t(row.points.size());
        // The point the user was looking at stays chosen. If the list shrinks from 7 points to 5
        // while N is 7, N becomes 5 and X and Y show the last point. The test for an empty list
        // above keeps the clamp range valid and the index v - 1 in bounds.
        const int32_t v = std::clamp(n->value().toInt(), 1, count);
        m_model->SetValueQuiet(n, int(v));
        if (PropertyGridItem* x = SubItem(group, 3 * i + 1))
            m_model->SetValueQuiet(x, int(row.points[size_t(v - 1)].x));
        if (PropertyGridItem* y = SubItem(group, 3 * i + 2))
            m_model->SetValueQuiet(y, int(row.points[size_t(v - 1)].y));
    }
}

// Shared by groups and shape pairs, which have result rows but no coordinate items to refresh. A
// comparison of -1 means the items no longer fit the rows and are made anew.
void CPropertyList::RefreshResultRows(PropertyRowList& rows)
{
    if (m_rows.CompareResultIds(rows) == -1) {
        ClearGroup(GroupGeometry);
        BuildResultRows(rows);
        m_rows.SwapRows(rows);
        AdjustLayout();
    } else {
        UpdateResultValues(rows);
        // Swapped only after the update, which needs the old rows in m_rows to compare with.
        m_rows.SwapRows(rows);
        InvalidateGrid();
    }
}

// Refreshes coordinates, results and intensity cells after an edit of the shape. Each of the three
// groups decides for itself whether its items can stay, so a new row in one does not throw away
// the items of the others. useCached is passed on to the code that fills the rows.
void CPropertyList::OnShapeChanged(bool useCached)
{
    if (m_shape) {
        PropertyRowList rows(RequestPoints | RequestResults);
        m_shape->FillPropertyRows(rows, useCached);
        bool rebuilt = false;
        if (!SamePointShape(m_rows, rows)) {
            ClearGroup(GroupCoordinates);
            BuildPointRows(rows);
            rebuilt = true;
        } else {
            UpdatePointValues(rows);
        }
        if (m_rows.CompareResultIds(rows) == -1) {
            ClearGroup(GroupGeometry);
            BuildResultRows(rows);
            rebuilt = true;
        } else {
            UpdateResultValues(rows);
        }
        if (rows.statCells().size() != m_rows.statCells().size()) {
            ClearGroup(GroupIntensity);
            BuildPixelStatRows(rows);
            rebuilt = true;
        } else {
            UpdatePixelStatValues(rows);
        }
        // One swap for all three groups, placed after the last comparison with the old rows. The
        // layout is then adjusted once, however many groups were rebuilt.
        m_rows.SwapRows(rows);
        if (rebuilt)
            AdjustLayout();
        else
            InvalidateGrid();
    } else if (ShowingGroup()) {
        PropertyRowList rows(RequestResults);
        CollectGroupRows(rows, m_group, useCached);
        RefreshResultRows(rows);
    } else if (m_pairFirst) {
        PropertyRowList rows(RequestResults);
        // A set m_pairFirst implies a set m_pairSecond, as both are dereferenced here. If the pair
        // gives no measurement, the shown rows stay as they are.
        if (MeasureShapePair(rows, *m_pairFirst, *m_pairSecond))
            RefreshResultRows(rows);
    }
}

// Serves changes of unit, resolution and pixel source, where the shape itself stays the same, so
// coordinates are not requested. Rows are filled with useCached false. A scale bar is handled
// apart: it is the style rows that are refreshed for it, not the results.
void CPropertyList::UpdateMeasuredValues()
{
    if (m_shape && m_shape->GetGeometryType() == ShapeGeometryType::Scalebar) {
        PropertyRowList rows(RequestStyle);
        m_shape->FillPropertyRows(rows, false);
        const int cmp = m_rows.CompareStyleRows(rows);
        // Rebuilds on -1 and updates in place on 0. Any other outcome leaves both the items and
        // m_rows untouched.
        if (cmp == -1) {
            ClearGroup(GroupAppearance);
            BuildStyleRows(rows);
            m_rows.SwapRows(rows);
            AdjustLayout();
        } else if (cmp == 0) {
            UpdateStyleValues(rows);
            InvalidateGrid();
            m_rows.SwapRows(rows);
        }
    } else if (m_shape) {
        PropertyRowList rows(RequestResults);
        m_shape->FillPropertyRows(rows, false);
        if (m_rows.CompareResultIds(rows) == 0) {
            UpdateResultValues(rows);
        } else {
            ClearGroup(GroupGeometry);
            BuildResultRows(rows);
        }
        // The intensity cells are refreshed here too, so a precision or pixel-source change
        // shows at once; the statistics call that may follow then finds nothing new.
        if (rows.statCells().size() == m_rows.statCells().size()) {
            UpdatePixelStatValues(rows);
            m_rows.SwapRows(rows);
            InvalidateGrid();
        } else {
            ClearGroup(GroupIntensity);
            BuildPixelStatRows(rows);
            m_rows.SwapRows(rows);
            AdjustLayout();
        }
    } else if (ShowingGroup()) {
        PropertyRowList rows(RequestResults);
        CollectGroupRows(rows, m_group, false);
        RefreshResultRows(rows);
    } else if (m_pairFirst) {
        PropertyRowList rows(RequestResults);
        if (MeasureShapePair(rows, *m_pairFirst, *m_pairSecond))
            RefreshResultRows(rows);
    }
}

// Refreshes the intensity cells of a single shape and does nothing for groups or pairs. A
// different number of cells rebuilds the items, equal texts end the call without a redraw, and
// otherwise the changed cells are written in place.
void CPropertyList::UpdatePixelStatRows()
{
    if (!m_shape)
        return;
    PropertyRowList rows(RequestResults);
    m_shape->FillPropertyRows(rows, false);
    if (rows.statCells().size() != m_rows.statCells().size()) {
        ClearGroup(GroupIntensity);
        BuildPixelStatRows(rows);
        m_rows.SwapRows(rows);
        AdjustLayout();
        return;
    }
    if (rows.statCells() == m_rows.statCells())
        return;
    UpdatePixelStatValues(rows);
    m_rows.SwapRows(rows);
    InvalidateGrid();
}

// Brings the appearance items up to date after a style or name change. It never rebuilds: for a
// shape whose style rows no longer match, nothing is written. A group's rows are written without
// that comparison, relying on UpdateStyleValues to skip rows that have no item. A shape pair takes
// neither branch.
void CPropertyList::UpdateStyleRows()
{
    if (m_shape) {
        PropertyRowList rows(RequestStyle);
        m_shape->FillPropertyRows(rows, false);
        if (m_rows.CompareStyleRows(rows) == 0) {
            UpdateStyleValues(rows);
            InvalidateGrid();
            m_rows.SwapRows(rows);
        }
    } else if (!m_group.members.empty()) {
        PropertyRowList rows(RequestStyle);
        CollectGroupRows(rows, m_group, false);
        UpdateStyleValues(rows);
        InvalidateGrid();
        m_rows.SwapRows(rows);
    }
}
