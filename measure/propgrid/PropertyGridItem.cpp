// One property of the measurement property grid.
#include "measure/propgrid/PropertyGridItem.h"

#include <algorithm>

// The value given here fixes the type that SetValue will accept later. Pen styles get the options
// 0 to 4 and arrows the six of set 0. Both are closed to free editing, though the delegate still
// offers their lists, as it asks allowEdit only for plain properties.
PropertyGridItem::PropertyGridItem(PropertyEditorKind kind, const QString& name,
                                   const QVariant& value, uint32_t data)
    : m_kind(kind), m_name(name), m_value(value), m_data(data)
{
    if (kind == PropertyEditorKind::LineStyle)
        for (int i = 0; i <= 4; ++i)
            AddOption(QString::number(i));
    if (kind == PropertyEditorKind::LineStyle || kind == PropertyEditorKind::LineArrow)
        m_allowEdit = false;
    if (kind == PropertyEditorKind::LineArrow)
        SetArrowSet(0);
}

bool PropertyGridItem::SetValue(const QVariant& value)
{
    QVariant v = value;
    const bool listKind = m_kind == PropertyEditorKind::Combo ||
                          m_kind == PropertyEditorKind::Label ||
                          m_kind == PropertyEditorKind::Segment;
    // With the options "A" and "B", 1 becomes "B", while 5 stays an integer and fails the type
    // test below when text is held.
    if (listKind && v.typeId() == QMetaType::Int) {
        const int index = v.toInt();
        if (index >= 0 && index < m_options.size())
            v = m_options[index];
    }
    // An invalid held value has no type yet, so the first value of any type is taken.
    if (m_value.isValid() && v.typeId() != m_value.typeId())
        return false;
    m_value = v;
    return true;
}

void PropertyGridItem::EnableSpinControl(bool on, int32_t minimum, int32_t maximum)
{
    m_spin = on;
    m_spinMin = minimum;
    m_spinMax = maximum;
}

void PropertyGridItem::AddOption(const QString& option)
{
    if (!m_options.contains(option))
        m_options.append(option);
}

int32_t PropertyGridItem::GetOptionIndex() const
{
    // Compares as text, so a number matches an option spelled the same way.
    return int32_t(m_options.indexOf(m_value.toString()));
}

void PropertyGridItem::EnableAutomaticButton(const QString& caption, COLORREF colour)
{
    m_autoCaption = caption;
    m_autoColor = colour;
}

void PropertyGridItem::SetArrowSet(int32_t set)
{
    m_arrowSet = set;
    // The options are replaced, including any added by hand; the value stays as it is.
    m_options.clear();
    // Set 1 has two choices, set 2 three, and any other number is treated as set 0 with six.
    const int count = set == 1 ? 2 : set == 2 ? 3 : 6;
    for (int i = 0; i < count; ++i)
        AddOption(QString::number(i));
}

int32_t PropertyGridItem::ArrowSample(int32_t arrowSet, int32_t value)
{
    // The arrow shape has no plain-line choice: its values start at the open head.
    return arrowSet == 1 ? value + 1 : value;
}

void PropertyGridItem::SetSelected(int32_t index, bool selected)
{
    if (selected)
        m_selected.insert(index);
    else
        m_selected.erase(index);
}

QString PropertyGridItem::FormatProperty(const QString& noneText) const
{
    QStringList parts;
    // The set is sorted, which gives the ascending order. Indices left over from a longer option
    // list are skipped.
    for (const int32_t i : m_selected)
        if (i >= 0 && i < m_options.size())
            parts << m_options[i];
    if (m_selected.empty())
        return noneText;
    return parts.join(QStringLiteral("; "));
}

PropertyGridItem* PropertyGridItem::AddSubItem(std::unique_ptr<PropertyGridItem> item)
{
    // Linked before the move, which leaves the local pointer empty.
    item->m_parent = this;
    m_children.push_back(std::move(item));
    // The pointer stays valid when more items are added, since the vector moves only the owning
    // pointers, until RemoveAllSubItems or the parent's end.
    return m_children.back().get();
}

int32_t PropertyGridItem::IndexInParent() const
{
    if (!m_parent)
        return -1;
    const auto& siblings = m_parent->m_children;
    // Searches by address, so siblings with equal names are told apart; the cost grows with their
    // number.
    const auto it = std::find_if(siblings.begin(), siblings.end(),
                                 [this](const auto& s) { return s.get() == this; });
    return it == siblings.end() ? -1 : int32_t(it - siblings.begin());
}
