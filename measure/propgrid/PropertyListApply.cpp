// CPropertyList: edits made in the grid go back to the shown shape; the two dialog buttons.
#include "measure/propgrid/PropertyList.h"

#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasureHost.h"
#include "measure/propgrid/LayerNameDlg.h"
#include "measure/propgrid/SegmentSelector.h"
#include "measure/shapes/LabelFlags.h"
#include "measure/shapes/Shape.h"

#include <QLineEdit>
#include <QPointer>

#include <algorithm>

namespace {

// Clamps v into [low, high]; true when it had to move.
bool ClampInto(int32_t& v, int32_t low, int32_t high)
{
    // The upper bound is raised to low when high lies below it, since std::clamp is undefined for
    // a reversed range. A range of [1, 0], as for a list of no points, therefore gives 1.
    const int32_t c = std::clamp(v, low, std::max(low, high));
    const bool moved = c != v;
    v = c;
    return moved;
}

} // namespace

// The item's data word holds the row kind and the row's index in m_rows together, so masking it
// finds the edited row without a search. The style and coordinate helpers return true when the
// grid has to be redrawn because a typed value was corrected or neighbouring cells were rewritten.
// The segment helper asks for its own redraw.
void CPropertyList::ApplyChangedProperty(PropertyGridItem* property)
{
    if (!m_shape || !property)
        return;
    const uint32_t code = property->data();
    const int32_t index = int32_t(code & RowCodeIndexMask);
    switch (code & RowCodeKindMask) {
    case RowCodeStyle:
        if (ApplyStyleProperty(index, property))
            InvalidateGrid();
        break;
    case RowCodePoint:
        if (ApplyCoordinateProperty(index, property))
            InvalidateGrid();
        break;
    case RowCodeResult:
        ApplySegmentChoice(index, property);
        break;
    default:
        break;
    }
}

// Writes the edit into the shown row first and then hands the row to the shape. A value equal to
// the one in the row returns early, so the shape is not asked to apply an edit that changes
// nothing. The result is true only when the value had to be moved into its range.
bool CPropertyList::ApplyStyleProperty(int32_t index, PropertyGridItem* property)
{
    std::vector<StyleRow>& style = m_rows.styleRows();
    if (index < 0 || size_t(index) >= style.size())
        return false;
    // This refers into m_rows, which may be replaced while the shape applies the edit. Set every
    // field before calling apply, and do not read row after it.
    StyleRow& row = style[size_t(index)];
    // The shape may refresh the shown rows while it applies: it gets a copy.
    const auto apply = [this](const StyleRow& r) {
        const StyleRow copy = r;
        m_shape->ApplyProperty(copy);
    };
    switch (row.propertyId) {
    case PropSize:
    case PropPenWidth:
    case PropAuxWidth:
    case PropFontSizePercent:
    case PropLineWidthPercent:
    case PropPenStyle:
    case PropAuxStyle:
    case PropArrowStart:
    case PropArrowEnd:
    case PropArrowHead:
    case PropArrows3: {
        // For these rows second and third are the lowest and highest value. With limits 1 to 100
        // and a typed 250, the item is set back to 100. If the row already held 100 the shape is
        // left alone, but true is still returned so that the typed 250 disappears from the grid.
        int32_t v = property->value().toInt();
        const bool corrected = ClampInto(v, row.second, row.third);
        if (corrected)
            property->SetValue(int(v));
        if (v == row.value)
            return corrected;
        row.value = v;
        apply(row);
        return corrected;
    }
    case PropPenColor:
    case PropFillColor:
    case PropTextColor:
    case PropAuxColor:
    case PropBackColor: {
        // All bits set means the automatic colour was picked. It is resolved to the item's own
        // automatic colour here, so what is compared, stored and applied is the colour itself and
        // not the marker.
        COLORREF c = property->color();
        if (c == 0xFFFFFFFFu)
            c = property->automaticColor();
        if (int32_t(c) == row.value)
            return false;
        row.value = int32_t(c);
        apply(row);
        return false;
    }
    case PropFont:
        if (!(property->font() == row.font)) {
            row.font = property->font();
            apply(row);
        }
        return false;
    case PropTextAlign:
    case PropFontWeight:
    case PropRotate: {
        // The chosen entry is an index held between second and third. With limits 0 to 3, a
        // selection of -1 is stored as 0.
        int32_t s = property->dropSelection();
        const bool corrected = ClampInto(s, row.second, row.third);
        if (s == row.value)
            return corrected;
        row.value = s;
        apply(row);
        return corrected;
    }
    // An edit of these rows' cells changes neither the row nor the shape here.
    case PropEditText:
    case PropScalebarLength:
    case PropName:
        return false;
    case PropLabelItems: {
        // Option p of the item stands for field items[p], and that field number is the bit
        // position in the mask. With items {2, 5} and only option 1 selected, the mask is 1 << 5,
        // or 32. Masking with 63 keeps the shift inside the 64 bits. UpdateStyleValues makes the
        // reverse step, so both must read the same field table.
        const std::span<const uint8_t> items = GetKindLabelFields(row.labelType);
        uint64_t mask = 0;
        uint64_t offered = 0;
        for (size_t p = 0; p < items.size(); ++p) {
            const uint64_t bit = uint64_t(1) << (items[p] & 63);
            offered |= bit;
            if (property->selected().count(int32_t(p)))
                mask |= bit;
        }
        mask &= offered;
        if (mask != row.labelMask) {
            row.labelMask = mask;
            apply(row);
        }
        return false;
    }
    case PropLabelPosition: {
        const int32_t s = property->dropSelection();
        // A negative selection is kept as 255 in the byte, and value is set to the same number so
        // that the two fields of the row agree.
        const uint8_t b = s < 0 ? uint8_t(255) : uint8_t(s);
        if (b != row.labelPos) {
            row.labelPos = b;
            row.value = b;
            apply(row);
        }
        return false;
    }
    default: { // the check rows
        // Only on and off are compared, so a row whose value is 2 counts as on already and is not
        // rewritten to 1.
        const bool on = property->value().toBool();
        if (on == (row.value != 0))
            return false;
        row.value = on ? 1 : 0;
        apply(row);
        return false;
    }
    }
}

// A row of kind 0 is a single point with an X and a Y item. Other rows are point lists with three
// items in the order N, X, Y, where N is the one-based number of the point shown. Editing N only
// changes which point is shown and leaves the shape alone; editing X or Y writes that point and
// applies the whole row.
bool CPropertyList::ApplyCoordinateProperty(int32_t index, PropertyGridItem* property)
{
    std::vector<PointRow>& points = m_rows.pointRows();
    if (index < 0 || size_t(index) >= points.size())
        return false;
    PointRow& row = points[size_t(index)];
    const MeasureController* c = m_shape->Controller();
    // Without a controller the rectangle is all zeros, so a typed coordinate is clamped to 0. Both
    // edges count as inside: a value equal to right or bottom is kept.
    const RECT bounds = c ? c->imageBounds() : RECT{};
    int32_t v = property->value().toInt();
    const int32_t tag = property->tag();
    // The shape may refresh the shown rows while it applies: it gets a copy.
    const auto apply = [this, index](const PointRow& r) {
        const PointRow copy = r;
        m_shape->ApplyPointProperty(index, copy);
    };
    if (row.kind == 0) {
        if (tag != 'X' && tag != 'Y')
            return false;
        const bool corrected = tag == 'X' ? ClampInto(v, bounds.left, bounds.right)
                                          : ClampInto(v, bounds.top, bounds.bottom);
        int32_t& field = tag == 'X' ? row.x : row.y;
        if (v != field) {
            field = v;
            apply(row);
        }
        if (corrected)
            property->SetValue(int(v));
        return corrected;
    }
    PropertyGridItem* parent = property->parent();
    // The three items of a point list find each other by their place under the common parent, so
    // the order in which they are built matters here.
    const int32_t p = property->IndexInParent();
    if (!parent || p < 0)
        return false;
    const auto sibling = [&](int32_t at) -> PropertyGridItem* {
        return at >= 0 && size_t(at) < parent->subItems().size()
                   ? parent->subItems()[size_t(at)].get()
                   : nullptr;
    };
    const int32_t count = int32_t(row.points.size());
    if (tag == 'N') {
        // For an empty list the clamp still gives 1, which is why the count is tested before
        // points[v - 1] is read. With 5 points, a typed 9 becomes 5 and shows points[4].
        const bool corrected = ClampInto(v, 1, count);
        if (corrected)
            property->SetValue(int(v));
        if (count > 0) {
            if (PropertyGridItem* x = sibling(p + 1))
                x->SetValue(int(row.points[size_t(v - 1)].x));
            if (PropertyGridItem* y = sibling(p + 2))
                y->SetValue(int(row.points[size_t(v - 1)].y));
        }
        return true;
    }
    if (tag != 'X' && tag != 'Y')
        return false;
    // X stands one place after N and Y two places after it: with N at position 3, X at 4 looks
    // back one and Y at 5 looks back two. If N is not found, n becomes 0 and the edit is refused
    // by the range test below.
    const PropertyGridItem* nItem = sibling(tag == 'X' ? p - 1 : p - 2);
    const int32_t n = nItem ? nItem->value().toInt() : 0;
    if (n < 1 || n > count)
        return false;
    POINT& point = row.points[size_t(n - 1)];
    const bool corrected = tag == 'X' ? ClampInto(v, bounds.left, bounds.right)
                                      : ClampInto(v, bounds.top, bounds.bottom);
    int32_t& field = tag == 'X' ? point.x : point.y;
    if (v != field) {
        field = v;
        apply(row);
    }
    if (corrected)
        property->SetValue(int(v));
    return corrected;
}

// The drop-down of a segment row works as a menu: picking a value or the "..." entry changes
// nothing, and only the export entries at its end start an action.
void CPropertyList::ApplySegmentChoice(int32_t index, PropertyGridItem* property)
{
    const std::vector<ResultRow>& results = m_rows.resultRows();
    if (index < 0 || size_t(index) >= results.size())
        return;
    const ResultRow& row = results[size_t(index)];
    if ((row.resultId != ResultSegmentLengths && row.resultId != ResultSegmentAngles) ||
        !row.shape || property->kind() != PropertyEditorKind::Segment)
        return;
    // The choice is read before the item is put back on its first entry, otherwise the reset would
    // hide what was picked.
    const int32_t chosen = property->dropSelection();
    property->SetValue(0);
    InvalidateGrid();
    // FillSegmentOptions puts the three export entries last. For 12 segments there are 10 values,
    // "..." and 3 exports, 14 options in all, so exports start at 11 and choice 12 is export 1.
    // The test for a start of 0 or more covers a list with fewer than three options.
    const int32_t exportStart = int32_t(property->options().size()) - 3;
    if (chosen >= exportStart && exportStart >= 0)
        ExportSegmentValues(*row.shape, row.resultId == ResultSegmentAngles, chosen - exportStart,
                            this);
}

namespace {

// The name dialog that is open (not the list's own: the list may go while it is open).
QPointer<CLayerNameDlg>& OpenNameDialog()
{
    // QPointer turns null by itself when the dialog is destroyed, so the dialogs below, which live
    // on the stack, need no code to clear it on their different return paths.
    static QPointer<CLayerNameDlg> dialog;
    return dialog;
}

} // namespace

void CPropertyList::OnButtonMessage(uint32_t message, PropertyGridItem* property,
                                    const QString& typed)
{
    if (message == EditDialogMessage())
        OnEditDialog(property);
    else if (message == EditNameMessage())
        OnEditName(typed);
}

void CPropertyList::OnEditDialog(PropertyGridItem*)
{
    if (m_shape)
        m_shape->EditDialog();
}

// Renames the shown shape or, when there is none, the shown group. Both paths run a modal dialog,
// whose event loop lets other code run before exec returns, so the state is tested again
// afterwards.
void CPropertyList::OnEditName(const QString& typed)
{
    // One name dialog at a time: keys typed into the cell while it opens go on into it.
    if (CLayerNameDlg* open = OpenNameDialog()) {
        open->edit()->insert(typed);
        return;
    }
    if (::Shape* shape = m_shape) {
        // The name the user sees: an automatic name kept as it was shown stays automatic.
        QString shown;
        shape->GetName(shown);
        CLayerNameDlg dlg(window(), 0, nullptr);
        OpenNameDialog() = &dlg;
        dlg.SetName(shown);
        dlg.SetTyped(typed);
        QPointer<CPropertyList> self(this);
        // The order of the tests matters: self must be checked before m_shape, because m_shape is
        // a member of a list that may be gone. The pointer comparison then drops the new name if
        // another selection is shown by now.
        if (dlg.exec() != QDialog::Accepted || !self || m_shape != shape)
            return;
        if (dlg.name() == shown || dlg.name() == shape->storedName())
            return;
        shape->SetStoredName(dlg.name());
        shape->Invalidate();
        // PropertyEdited is the event for which RoutePropertyEvent calls UpdateStyleRows on a
        // visible pane.
        shape->NotifyPanes(MeasureEvent::PropertyEdited);
        return;
    }
    if (m_group.members.empty())
        return;
    CLayerNameDlg dlg(window(), 0, nullptr);
    OpenNameDialog() = &dlg;
    dlg.SetName(m_group.name);
    dlg.SetTyped(typed);
    QPointer<CPropertyList> self(this);
    if (dlg.exec() != QDialog::Accepted || !self || m_group.members.empty())
        return;
    const QString text = dlg.name();
    if (text == m_group.name)
        return;
    // The name is kept in two places: in the list's m_group and in the layer's group with the same
    // members. Both are written, or the next look at the layer would bring back the old name.
    m_group.name = text;
    CLayer* layer = m_group.members.front()->layer();
    MeasureController* c = m_group.members.front()->Controller();
    // A group that matches none of the layer's groups is renamed in the list only, and the
    // controller is then not told of a modification.
    bool found = false;
    if (layer)
        for (ShapeGroup& g : layer->groups())
            if (g.members == m_group.members) {
                g.name = text;
                found = true;
                break;
            }
    if (found && c)
        c->NotifyModified();
    if (!MeasureAnnouncingAllowed() || !c || !c->viewWindow())
        return;
    if (isVisible())
        UpdateStyleRows();
    // Announced to the panes as well: the measurement list shows the new name in the object's
    // row at once.
    c->Announce(MeasureEvent::PropertyEdited);
}
