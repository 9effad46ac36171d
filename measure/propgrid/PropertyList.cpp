// CPropertyList: the four groups and how the grid is built for the current selection.
#include "measure/propgrid/PropertyList.h"

#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/propgrid/PropertyGridDelegate.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/LabelFlags.h"
#include "measure/shapes/Shape.h"
#include "measure/shapes/ShapePair.h"
#include "measure/shapes/ShapeRows.h"
#include "platform/i18n/I18n.h"
#include "platform/win/RegisteredMessages.h"

#include <QContextMenuEvent>
#include <QHeaderView>

#include <algorithm>

namespace {

// Fills the property grid from the active controller's selection. Rebuild compares the selection
// with what is shown and, when they differ, clears the items and calls the build function for one
// shape, a measurement group or a pair. That function has the rows collected into a local
// PropertyRowList, turns them into grid items and then swaps the rows into m_rows. Each item's
// code holds the index of its row, which ties the two together, so items and rows must change as
// one. CreateGrid has to run first, because the items go under the four groups it makes.
QString PropertyListText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

std::unique_ptr<PropertyGridItem> MakeItem(PropertyEditorKind kind, const QString& name,
                                           const QVariant& value, uint32_t code)
{
    return std::make_unique<PropertyGridItem>(kind, name, value, code);
}

// The option texts of the list rows 10, 22 and 26.
QStringList ListOptions(int32_t id)
{
    if (id == PropTextAlign)
        return {PropertyListText("ids_textleft"), PropertyListText("ids_toolbarcenter"),
                PropertyListText("ids_textright")};
    if (id == PropFontWeight)
        return {PropertyListText("ids_fontweightnormal"), PropertyListText("ids_fontweightbold"),
                PropertyListText("ids_fontweightheavy")};
    const QString degree = PropertyListText("ids_anglesym1");
    return {QStringLiteral("0") + degree, QStringLiteral("90") + degree,
            QStringLiteral("180") + degree, QStringLiteral("270") + degree};
}

} // namespace

uint32_t CPropertyList::EditDialogMessage()
{
    static const uint32_t id = RegisterWindowMessage(QStringLiteral("MSG_PROPERTY_EDITDLG"));
    return id;
}

uint32_t CPropertyList::EditNameMessage()
{
    static const uint32_t id = RegisterWindowMessage(QStringLiteral("MSG_PROPERTY_EDITNAME"));
    return id;
}

CPropertyList::CPropertyList(QWidget* parent)
    : QTreeView(parent), m_model(new PropertyGridModel(this)),
      m_delegate(new PropertyGridDelegate(this))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAlternatingRowColors(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    header()->setSectionResizeMode(0, QHeaderView::Interactive);
    header()->setStretchLastSection(true);
    m_model->SetBoolLabels(PropertyListText("ids_true"), PropertyListText("ids_false"));
    m_model->SetNoneText(PropertyListText("ids_none"));
    m_model->SetPropertyChangedHandler([this](PropertyGridItem* p) { ApplyChangedProperty(p); });
    m_delegate->SetButtonHandler(
        [this](uint32_t message, PropertyGridItem* p, const QString& typed) {
            OnButtonMessage(message, p, typed);
        });
}

CPropertyList::~CPropertyList() = default;

bool CPropertyList::CreateGrid()
{
    // No header: the names and values speak for themselves.
    setHeaderHidden(true);
    // The order must match PropertyGroupIndex, whose values are used as positions: ids_geometry
    // comes second because GroupGeometry is 1. A second call would append four more groups.
    for (const char* key : {"ids_appearance", "ids_geometry", "ids_intensity", "ids_coordinates"})
        m_model->AddGroup(PropertyListText(key));
    header()->resizeSection(0, 140);
    return true;
}

void CPropertyList::AddToGroup(int index, std::unique_ptr<PropertyGridItem> item)
{
    m_model->AddSubItem(groupItem(index), std::move(item));
}

// The groups themselves stay, as do m_shape, the pair and m_group; the caller sets those anew with
// a build function or ResetShown.
void CPropertyList::ClearItems()
{
    for (int i = 0; i < m_model->groupCount(); ++i)
        ClearGroup(i);
}

void CPropertyList::ClearGroup(int index)
{
    if (PropertyGridItem* g = groupItem(index)) {
        // An editor open on a removed item must not commit into the next one.
        if (currentIndex().isValid() && m_model->itemFromIndex(currentIndex())->parent() == g)
            setCurrentIndex({});
        m_model->ClearGroup(index);
    }
}

// Emptying both the key and the members is what makes ShowingGroup false. m_rows keeps its
// contents until the next build swaps in new rows.
void CPropertyList::ResetShown()
{
    m_shape = nullptr;
    m_pairFirst = m_pairSecond = nullptr;
    m_group.catalogueKey = nullptr;
    m_group.members.clear();
}

void CPropertyList::AdjustLayout()
{
    // Whether a group should be open is stored in its item, where the build functions set it with
    // Expand; setExpanded carries that over to the view.
    for (int i = 0; i < m_model->groupCount(); ++i)
        setExpanded(m_model->indexOf(groupItem(i)), groupItem(i)->expanded());
    viewport()->update();
}

void CPropertyList::InvalidateGrid()
{
    m_model->Invalidate();
    viewport()->update();
}

// The selection's order does not matter: members A, B, C match a selection of C, A, B, while A, B
// alone fails on the size. Only the layer of the first selected shape is searched, and out is
// written only on success.
bool GetSelectedGroup(ShapeGroup& out)
{
    const MeasureController* c = ActiveMeasureController();
    if (!c || c->viewState().selection.empty())
        return false;
    const std::vector<::Shape*>& selection = c->viewState().selection;
    const ::Shape* first = selection.front();
    if (!first->layer())
        return false;
    for (const ShapeGroup& g : first->layer()->groups()) {
        if (!g.Contains(first))
            continue;
        // The first group that contains the shape decides; later groups are not tried. Once the
        // sizes are equal, finding each member in the selection leaves no room for a foreign
        // shape.
        if (!g.catalogueKey || g.members.size() != selection.size())
            return false;
        for (const ::Shape* m : g.members)
            if (std::find(selection.begin(), selection.end(), m) == selection.end())
                return false;
        out = g;
        return true;
    }
    return false;
}

void CollectGroupRows(PropertyRowList& rows, const ShapeGroup& group, bool)
{
    if (!group.finished || group.members.empty())
        return;
    if (rows.Wants(RequestStyle))
        rows.AddTextRow(PropName, AbbreviateText(group.name));
    // The group's Lua columns join here once the Lua-object catalogue is loaded by the program.
}

// The first thing that fits wins: a single shape, an exact group, a pair, nothing. Two shapes that
// form a measurement group are thus shown as the group. The branches go by what is shown now, so
// that an unchanged selection keeps its items instead of building them again.
void CPropertyList::Rebuild()
{
    setCurrentIndex({});
    ::Shape* single = nullptr;
    ::Shape* pairFirst = nullptr;
    ::Shape* pairSecond = nullptr;
    if (const MeasureController* c = ActiveMeasureController()) {
        // With three or more shapes all three pointers stay null, and only an exact group can
        // still be shown.
        const std::vector<::Shape*>& sel = c->viewState().selection;
        if (sel.size() == 1)
            single = sel[0];
        else if (sel.size() == 2) {
            pairFirst = sel[0];
            pairSecond = sel[1];
        }
    }
    const auto buildOther = [&] {
        ShapeGroup g;
        if (GetSelectedGroup(g))
            BuildForGroup(g);
        else if (pairFirst)
            BuildForShapePair(pairFirst, pairSecond);
        else
            ResetShown();
    };
    // Neither inner branch runs when single equals m_shape: the same shape keeps its items, and
    // changed values are not fetched here.
    if (m_shape) {
        if (single && single != m_shape) {
            ClearItems();
            BuildForShape(single);
        } else if (!single) {
            ClearItems();
            buildOther();
        }
    } else if (ShowingGroup()) {
        ShapeGroup g;
        if (single) {
            ClearItems();
            BuildForShape(single);
        } else if (GetSelectedGroup(g)) {
            if (g.catalogueKey != m_group.catalogueKey || g.members != m_group.members) {
                ClearItems();
                BuildForGroup(g);
            }
        } else if (pairFirst) {
            ClearItems();
            BuildForShapePair(pairFirst, pairSecond);
        } else {
            ClearItems();
            ResetShown();
        }
    } else if (m_pairFirst) {
        ShapeGroup g;
        if (single) {
            ClearItems();
            BuildForShape(single);
        } else if (GetSelectedGroup(g)) {
            ClearItems();
            BuildForGroup(g);
        } else if (pairFirst) {
            // The order counts: going from A, B to B, A builds the grid again.
            if (pairFirst != m_pairFirst || pairSecond != m_pairSecond) {
                ClearItems();
                BuildForShapePair(pairFirst, pairSecond);
            }
        } else {
            ClearItems();
            ResetShown();
        }
    } else {
        ClearItems();
        if (single)
            BuildForShape(single);
        else
            buildOther();
    }
    AdjustLayout();
}

// Appends items without removing old ones, so ClearItems must come first, as in Rebuild. The same
// holds for the other two build functions.
void CPropertyList::BuildForShape(::Shape* shape)
{
    ResetShown();
    m_shape = shape;
    PropertyRowList rows(RequestStyle | RequestPoints | RequestResults);
    shape->FillPropertyRows(rows, false);
    BuildStyleRows(rows);
    BuildResultRows(rows);
    BuildPixelStatRows(rows);
    BuildPointRows(rows);
    // The swap comes last because the row builders above still read the local rows. Afterwards
    // m_rows holds the rows that the items' codes point into.
    m_rows.SwapRows(rows);
    AdjustLayout();
}

void CPropertyList::BuildForGroup(ShapeGroup& group)
{
    ResetShown();
    // ResetShown must run before the swap, or it would wipe the new group. The caller gets back
    // the old group without its key and members, so its own object is used up.
    std::swap(m_group, group);
    PropertyRowList rows(RequestStyle | RequestResults);
    CollectGroupRows(rows, m_group, false);
    BuildStyleRows(rows);
    BuildResultRows(rows);
    m_rows.SwapRows(rows);
    AdjustLayout();
}

void CPropertyList::BuildForShapePair(::Shape* first, ::Shape* second)
{
    ResetShown();
    // The pair counts as shown even when MeasureShapePair returns false and the grid stays empty,
    // so Rebuild does not try again until the selection changes.
    m_pairFirst = first;
    m_pairSecond = second;
    PropertyRowList rows(RequestResults);
    if (MeasureShapePair(rows, *first, *second))
        BuildResultRows(rows);
    m_rows.SwapRows(rows);
    AdjustLayout();
}

void CPropertyList::BuildStyleRows(const PropertyRowList& rows)
{
    const std::vector<StyleRow>& style = rows.styleRows();
    bool added = false;
    for (size_t i = 0; i < style.size(); ++i) {
        const StyleRow& row = style[i];
        const int32_t id = row.propertyId;
        if (id < 0 || id >= kStylePropertyCount)
            continue;
        // The index counts skipped rows too: if row 1 is skipped, rows 0 and 2 get RowCodeStyle +
        // 0 and RowCodeStyle + 2, so the code still leads to the right row in m_rows.
        const uint32_t code = RowCodeStyle + uint32_t(i);
        const QString name = GetStylePropertyName(id);
        std::unique_ptr<PropertyGridItem> p;
        // The row's second and third fields change meaning with the id: the spin control's two
        // arguments, the default colour (second only) or the range of a list value.
        switch (id) {
        case PropSize:
        case PropPenWidth:
        case PropAuxWidth:
        case PropFontSizePercent:
        case PropLineWidthPercent:
            p = MakeItem(PropertyEditorKind::Plain, name, int(row.value), code);
            p->EnableSpinControl(true, row.second, row.third);
            break;
        case PropPenColor:
        case PropFillColor:
        case PropTextColor:
        case PropAuxColor:
        case PropBackColor:
            p = MakeItem(PropertyEditorKind::Color, name, uint(COLORREF(row.value)), code);
            p->EnableAutomaticButton(PropertyListText("ids_default"), COLORREF(row.second));
            p->EnableOtherButton(PropertyListText("ids_colorbuttonother"));
            break;
        case PropPenStyle:
        case PropAuxStyle:
            p = MakeItem(PropertyEditorKind::LineStyle, name, int(row.value), code);
            break;
        case PropArrowStart:
        case PropArrowEnd:
        case PropArrowHead:
        case PropArrows3:
            p = MakeItem(PropertyEditorKind::LineArrow, name, int(row.value), code);
            p->SetArrowSet(id == PropArrowHead ? 1 : id == PropArrows3 ? 2 : 0);
            break;
        case PropFont:
            p = MakeItem(PropertyEditorKind::Font, name, QVariant(), code);
            p->SetFont(row.font);
            break;
        case PropTextAlign:
        case PropFontWeight:
        case PropRotate: {
            p = MakeItem(PropertyEditorKind::Combo, name, QString(), code);
            for (const QString& o : ListOptions(id))
                p->AddOption(o);
            p->AllowEdit(false);
            // std::clamp needs an upper bound not below the lower one, which the max ensures. With
            // a range of 0 to 2, a value of 5 becomes 2; with second 0 and third -1, the result is
            // 0.
            p->SetValue(int(std::clamp(row.value, row.second, std::max(row.second, row.third))));
            break;
        }
        case PropLabelPosition:
            p = MakeItem(PropertyEditorKind::Combo, name, QString(), code);
            p->AddOption(PropertyListText("ids_default"));
            p->AddOption(PropertyListText("ids_sheet7"));
            p->AllowEdit(false);
            p->SetValue(int(row.labelPos));
            break;
        case PropEditText:
        case PropScalebarLength:
        case PropName:
            p = MakeItem(PropertyEditorKind::EditDlg, name, row.text, code);
            p->SetMessage(id == PropName ? EditNameMessage() : EditDialogMessage());
            p->AllowEdit(false);
            break;
        case PropLabelItems: {
            p = MakeItem(PropertyEditorKind::Label, name, QString(), code);
            const std::span<const uint8_t> items = GetKindLabelFields(row.labelType);
            // Options are numbered by k, their place in this list, but the mask is read by item
            // number: if the list is {4, 7} and only bit 7 is set, option 1 is selected. The & 63
            // keeps the shift below the width of the 64-bit mask.
            for (size_t k = 0; k < items.size(); ++k) {
                const uint8_t item = items[k];
                p->AddOption(item < MeasureDefaults.labelItemNames.size()
                                 ? MeasureDefaults.labelItemNames[item]
                                 : QString::number(item));
                if (row.labelMask & (uint64_t(1) << (item & 63)))
                    p->SetSelected(int32_t(k), true);
            }
            p->AllowEdit(false);
            break;
        }
        default: // the check rows
            // The comparison makes the value a bool, which ValueText shows with the texts for true
            // and false.
            p = MakeItem(PropertyEditorKind::Plain, name, row.value != 0, code);
            break;
        }
        AddToGroup(GroupAppearance, std::move(p));
        added = true;
    }
    if (added)
        groupItem(GroupAppearance)->Expand(true);
}

void CPropertyList::BuildResultRows(const PropertyRowList& rows)
{
    const std::vector<ResultRow>& results = rows.resultRows();
    for (size_t i = 0; i < results.size(); ++i) {
        const ResultRow& row = results[i];
        const uint32_t code = RowCodeResult + uint32_t(i);
        // A segment row without a shape ends up as plain read-only text in the other branch.
        if ((row.resultId == ResultSegmentLengths || row.resultId == ResultSegmentAngles) &&
            row.shape) {
            auto p = MakeItem(PropertyEditorKind::Segment, row.caption, QString(), code);
            FillSegmentOptions(*p, row);
            AddToGroup(GroupGeometry, std::move(p));
        } else {
            auto p = MakeItem(PropertyEditorKind::Plain, row.caption, row.value, code);
            p->AllowEdit(false);
            AddToGroup(GroupGeometry, std::move(p));
        }
    }
    if (!results.empty())
        groupItem(GroupGeometry)->Expand(true);
}

void CPropertyList::BuildPixelStatRows(const PropertyRowList& rows)
{
    const std::vector<QString>& cells = rows.statCells();
    if (cells.empty())
        return;
    static const char* const keys[] = {"ids_count", "ids_mean",     "ids_min",
                                       "ids_max",   "ids_starddev", "ids_samstarddev"};
    // Cells and captions are paired by position: three cells show count, mean and minimum, and
    // cells past the sixth are not shown.
    for (size_t i = 0; i < cells.size() && i < std::size(keys); ++i) {
        // These codes share the range of the result rows: cell 0 and result row 0 have the same
        // code, so the code alone does not tell the two groups apart.
        auto p = MakeItem(PropertyEditorKind::Plain, PropertyListText(keys[i]), cells[i],
                          RowCodeResult + uint32_t(i));
        p->AllowEdit(false);
        AddToGroup(GroupIntensity, std::move(p));
    }
    groupItem(GroupIntensity)->Expand(true);
}

void CPropertyList::BuildPointRows(const PropertyRowList& rows)
{
    const std::vector<PointRow>& points = rows.pointRows();
    bool added = false;
    for (size_t i = 0; i < points.size(); ++i) {
        const PointRow& row = points[i];
        const uint32_t code = RowCodePoint + uint32_t(i);
        // The X and Y items of a point share one code, because both come from the same row; the
        // tag tells them apart.
        const auto add = [&](const QString& name, int32_t value, int32_t tag) {
            auto p = MakeItem(PropertyEditorKind::Plain, name, int(value), code);
            p->SetTag(tag);
            AddToGroup(GroupCoordinates, std::move(p));
            added = true;
        };
        if (row.kind == 0) {
            // With the caption "P1" the two names are "P1.X" and "P1.Y"; without one they are
            // plain "X" and "Y".
            add(row.caption.isEmpty() ? QStringLiteral("X") : row.caption + QStringLiteral(".X"),
                row.x, 'X');
            add(row.caption.isEmpty() ? QStringLiteral("Y") : row.caption + QStringLiteral(".Y"),
                row.y, 'Y');
        } else if (row.kind == 1 && !row.points.empty()) {
            // The number shown counts from 1, so 1 goes with points[0] in the two items below.
            add(PropertyListText("ids_lnum"), 1, 'N');
            add(QStringLiteral("X"), row.points[0].x, 'X');
            add(QStringLiteral("Y"), row.points[0].y, 'Y');
        }
    }
    if (added)
        groupItem(GroupCoordinates)->Expand(true);
}

void CPropertyList::contextMenuEvent(QContextMenuEvent* event)
{
    // A click on the grid only takes the focus; no menu.
    setFocus(Qt::MouseFocusReason);
    // An accepted event is not passed on to the parent widget, which could otherwise open a menu
    // of its own.
    event->accept();
}
