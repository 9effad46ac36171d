// The default-properties page of the measurement options.
#include "measure/propgrid/PropPage.h"

#include "measure/layers/MeasureHost.h"
#include "measure/propgrid/PropertyGridDelegate.h"
#include "measure/propgrid/PropertyGridModel.h"
#include "measure/propgrid/PropertyList.h"
#include "measure/propgrid/PropertyPane.h"
#include "measure/props/NamePrefixes.h"
#include "measure/shapes/LabelFlags.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Shows the default style values as a property grid and stores them on apply. The constructor
// builds one grid group for each entry of m_groups and one item for each of its rows, so the same
// pair of indexes finds a row, its item and its value. ShowValues writes a set of values into the
// grid and Values reads it back, and the two must treat each row kind alike. Edits stay in the
// grid until OnApply passes them to ApplyStyleRowValues; m_modified records that some are waiting.
QString PropPageText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// The value given here is a placeholder that fixes the type, and ShowValues supplies the real one.
// Int, Switch and Prefix share the Plain editor and differ in that type: 0, false or an empty
// string. The code is handed on to the item unchanged.
std::unique_ptr<PropertyGridItem> MakeRowItem(const DefaultStyleRow& r, uint32_t code)
{
    std::unique_ptr<PropertyGridItem> p;
    switch (r.kind) {
    case StyleRowKind::LabelItems: {
        p = std::make_unique<PropertyGridItem>(PropertyEditorKind::Label, r.caption, QString(),
                                               code);
        // Options are added in the order of GetKindLabelFields, so option k stands for the k-th
        // field; ShowValues and Values rely on this. A field without a name in labelItemNames is
        // shown as its number.
        for (uint8_t item : GetKindLabelFields(r.geometry))
            p->AddOption(item < MeasureDefaults.labelItemNames.size()
                             ? MeasureDefaults.labelItemNames[item]
                             : QString::number(item));
        p->AllowEdit(false);
        break;
    }
    case StyleRowKind::LabelPos:
    case StyleRowKind::Choice:
        p = std::make_unique<PropertyGridItem>(PropertyEditorKind::Combo, r.caption, QString(),
                                               code);
        for (const QString& o : r.options)
            p->AddOption(o);
        p->AllowEdit(false);
        break;
    case StyleRowKind::Int:
        p = std::make_unique<PropertyGridItem>(PropertyEditorKind::Plain, r.caption, 0, code);
        p->EnableSpinControl(true, r.min, r.max);
        break;
    case StyleRowKind::Switch:
        p = std::make_unique<PropertyGridItem>(PropertyEditorKind::Plain, r.caption, false, code);
        break;
    case StyleRowKind::Color:
        p = std::make_unique<PropertyGridItem>(PropertyEditorKind::Color, r.caption, uint(0), code);
        p->EnableAutomaticButton(PropPageText("ids_default"), r.automatic);
        p->EnableOtherButton(PropPageText("ids_colorbuttonother"));
        break;
    case StyleRowKind::LineStyle:
        p = std::make_unique<PropertyGridItem>(PropertyEditorKind::LineStyle, r.caption, 0, code);
        break;
    case StyleRowKind::Arrow:
        p = std::make_unique<PropertyGridItem>(PropertyEditorKind::LineArrow, r.caption, 0, code);
        p->SetArrowSet(r.arrowSet);
        break;
    case StyleRowKind::Font:
        p = std::make_unique<PropertyGridItem>(PropertyEditorKind::Font, r.caption, QVariant(),
                                               code);
        break;
    case StyleRowKind::Prefix:
        p = std::make_unique<PropertyGridItem>(PropertyEditorKind::Plain, r.caption, QString(),
                                               code);
        break;
    }
    return p;
}

} // namespace

CPropPage::CPropPage(QWidget* parent)
    : QWidget(parent), m_groups(BuildStyleRowGroups()), m_view(new QTreeView(this)),
      m_model(new PropertyGridModel(this))
{
    setObjectName(QStringLiteral("IDD_PROP"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* caption =
        new QLabel(QStringLiteral("Set the default properties of the measurement object:"), this);
    SetControlId(caption, -1);
    m_defaults = new QPushButton(QStringLiteral("Defaults"), this);
    SetControlId(m_defaults, 1092);
    top->addWidget(caption, 1);
    top->addWidget(m_defaults);
    layout->addLayout(top);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    SetControlId(m_view, 1548);
    layout->addWidget(m_view, 1);
    i18n_dialog(this, QStringLiteral("IDD_PROP"));

    m_view->setModel(m_model);
    m_view->setItemDelegate(new PropertyGridDelegate(m_view));
    m_view->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setUniformRowHeights(true);
    m_view->setAllColumnsShowFocus(true);
    m_view->setHeaderHidden(true);
    m_view->header()->setStretchLastSection(true);
    m_model->SetBoolLabels(PropPageText("ids_true"), PropPageText("ids_false"));
    m_model->SetNoneText(PropPageText("ids_none"));
    // Filling the grid must not count as an edit, so changes reported while m_filling is set are
    // passed over.
    m_model->SetPropertyChangedHandler([this](PropertyGridItem*) {
        if (!m_filling)
            m_modified = true;
    });
    for (size_t gi = 0; gi < m_groups.size(); ++gi) {
        PropertyGridItem* group = m_model->AddGroup(m_groups[gi].caption);
        // The code packs both indexes: group 2, row 3 gives 2 << 8 | 3 = 515. It stays unique as
        // long as a group has no more than 256 rows.
        for (size_t ri = 0; ri < m_groups[gi].rows.size(); ++ri)
            m_model->AddSubItem(group, MakeRowItem(m_groups[gi].rows[ri], uint32_t(gi << 8 | ri)));
    }
    // Needs the groups and items built above, because it looks each one up by index.
    ShowValues(ReadStyleRowValues(m_groups));
    m_view->collapseAll();
    m_view->header()->resizeSection(0, 220);
    connect(m_defaults, &QPushButton::clicked, this, [this] { OnDefaults(); });
}

CPropPage::~CPropPage() = default;

// Expects values shaped like m_groups, one entry for each row, as it indexes them without a check.
// Numbers are cast to the type MakeRowItem chose for the row, so a switch stays a bool and a
// colour a uint.
void CPropPage::ShowValues(const StyleRowValues& values)
{
    m_filling = true;
    for (size_t gi = 0; gi < m_groups.size(); ++gi) {
        PropertyGridItem* group = m_model->group(int(gi));
        for (size_t ri = 0; ri < m_groups[gi].rows.size(); ++ri) {
            const DefaultStyleRow& r = m_groups[gi].rows[ri];
            const StyleRowValue& v = values[gi][ri];
            PropertyGridItem* p = group->subItems()[ri].get();
            switch (r.kind) {
            case StyleRowKind::LabelItems: {
                const auto items = GetKindLabelFields(r.geometry);
                // Each field is one bit of the number. With fields 2 and 5 and the number 32,
                // option 0 is off and option 1 is on. The mask with 63 keeps the shift within the
                // 64 bits.
                for (size_t k = 0; k < items.size(); ++k)
                    p->SetSelected(int32_t(k), (uint64_t(v.number) >> (items[k] & 63)) & 1);
                break;
            }
            case StyleRowKind::LabelPos:
            case StyleRowKind::Choice:
            case StyleRowKind::Int:
            case StyleRowKind::LineStyle:
            case StyleRowKind::Arrow:
                m_model->SetValueQuiet(p, int(v.number));
                break;
            case StyleRowKind::Switch:
                m_model->SetValueQuiet(p, v.number != 0);
                break;
            case StyleRowKind::Color:
                m_model->SetValueQuiet(p, uint(v.number));
                break;
            case StyleRowKind::Font:
                p->SetFont(v.font);
                break;
            case StyleRowKind::Prefix:
                m_model->SetValueQuiet(p, v.text);
                break;
            }
        }
    }
    // Label selections and fonts were set on the items directly, not through the model, so the
    // whole grid is invalidated once at the end.
    m_model->Invalidate();
    m_filling = false;
}

// The reverse of ShowValues: it reads the grid as it stands, without storing or clamping.
StyleRowValues CPropPage::Values() const
{
    StyleRowValues out;
    for (size_t gi = 0; gi < m_groups.size(); ++gi) {
        const PropertyGridItem* group = m_model->group(int(gi));
        std::vector<StyleRowValue> values;
        for (size_t ri = 0; ri < m_groups[gi].rows.size(); ++ri) {
            const DefaultStyleRow& r = m_groups[gi].rows[ri];
            const PropertyGridItem* p = group->subItems()[ri].get();
            StyleRowValue v;
            switch (r.kind) {
            case StyleRowKind::LabelItems: {
                const auto items = GetKindLabelFields(r.geometry);
                // Builds the number from the selected options alone. With fields 2 and 5 and only
                // option 1 selected, the result is 1 << 5 = 32; an index outside the fields is
                // skipped.
                uint64_t set = 0;
                for (int32_t k : p->selected())
                    if (k >= 0 && size_t(k) < items.size())
                        set |= uint64_t(1) << (items[size_t(k)] & 63);
                v.number = int64_t(set);
                break;
            }
            case StyleRowKind::LabelPos:
            case StyleRowKind::Choice: {
                const int32_t index = p->GetOptionIndex();
                // A negative index means that no option applies, and the row's max is stored
                // instead: index -1 with max 4 gives 4.
                v.number = index < 0 ? r.max : index;
                break;
            }
            case StyleRowKind::Int:
            case StyleRowKind::LineStyle:
            case StyleRowKind::Arrow:
                v.number = p->value().toLongLong();
                break;
            case StyleRowKind::Switch:
                v.number = p->value().toBool() ? 1 : 0;
                break;
            case StyleRowKind::Color:
                // The automatic button stores the automatic colour itself.
                v.number = p->color() == CLR_NONE ? p->automaticColor() : p->color();
                break;
            case StyleRowKind::Font:
                v.font = p->font();
                break;
            case StyleRowKind::Prefix:
                v.text = p->value().toString();
                break;
            }
            values.push_back(v);
        }
        out.push_back(std::move(values));
    }
    return out;
}

// Only the grid gets the built-in values; the stored defaults stay until OnApply.
void CPropPage::OnDefaults()
{
    ShowValues(BuiltinStyleRowValues(m_groups));
    // Set by hand, because ShowValues keeps the change handler from setting it.
    m_modified = true;
}

// Returns false when the values are refused; the grid then keeps what the user entered and
// m_modified is left as it was.
bool CPropPage::OnApply()
{
    const StyleRowValues values = Values();
    const StyleApplyResult r =
        ApplyStyleRowValues(m_groups, values, MeasureDefaults, SetNamePrefix);
    if (!r.ok) {
        // The groups start collapsed, so the one at fault is expanded and made current before the
        // message appears, letting the user see where to look.
        const QModelIndex group = m_model->indexOf(m_model->group(r.errorGroup));
        m_view->expand(group);
        m_view->setCurrentIndex(group);
        ShowDialogMessage(this, MsgIcon::Exclamation, i18n_string(r.errorKey));
        return false;
    }
    // The values shown are the values stored (clamped).
    ShowValues(ReadStyleRowValues(m_groups));
    // Only a changed prefix is announced to the host, and only while announcing is allowed. The
    // property pane's style rows are updated first, if the pane exists and is visible.
    if (r.prefixChanged) {
        if (MeasureAnnouncingAllowed()) {
            if (CPropertyPane* pane = PropertyPane(); pane && pane->isVisible())
                pane->list()->UpdateStyleRows();
            CallMeasureHost(MeasureEvent::PropertyEdited, {}, nullptr);
        }
    }
    // The views are redrawn after each successful apply, whether or not a prefix changed, since
    // other defaults may have changed too.
    InvalidateAllMeasureViews();
    m_modified = false;
    return true;
}
