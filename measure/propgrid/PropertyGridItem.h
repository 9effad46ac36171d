// PropertyGridItem: one property of the measurement property grid, with its editor settings.
#pragma once

#include "measure/shapes/WinRecords.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

struct ResultRow;

// Which editor a property gets and how its value is drawn.
enum class PropertyEditorKind {
    Group,     // a top-level group
    Plain,     // a number, text or truth value; a spin box when a range is set
    Color,     // a colour with the colour popup
    LineStyle, // a pen style drawn as a sample
    LineArrow, // an arrowhead drawn as a sample
    Combo,     // a list of texts; the value is the chosen text
    Label,     // several label items ticked in a list
    Segment,   // segment values and the export entries
    EditDlg,   // a text with a "..." button that asks the list to open a dialog
    Font,      // a font chosen in the font dialog
};

// Row codes: the top four bits name the row vector, the low 28 bits the index.
inline constexpr uint32_t RowCodeStyle = 0x10000000;
inline constexpr uint32_t RowCodePoint = 0x20000000;
inline constexpr uint32_t RowCodeResult = 0x40000000;
inline constexpr uint32_t RowCodeKindMask = 0xF0000000;
inline constexpr uint32_t RowCodeIndexMask = 0x0FFFFFFF;

class PropertyGridItem {
public:
    PropertyGridItem(PropertyEditorKind kind, const QString& name, const QVariant& value,
                     uint32_t data);

    PropertyEditorKind kind() const { return m_kind; }
    const QString& name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    const QVariant& value() const { return m_value; }
    uint32_t data() const { return m_data; }

    // 'X', 'Y' or 'N' on coordinate items, else 0.
    int32_t tag() const { return m_tag; }
    void SetTag(int32_t tag) { m_tag = tag; }

    // Stores a value of the held type (a value of another type is refused); no repaint. A
    // list property takes an int as the index of its option (an index without option is
    // refused, as the property holds text).
    bool SetValue(const QVariant& value);

    bool allowEdit() const { return m_allowEdit; }
    void AllowEdit(bool allow) { m_allowEdit = allow; }

    // The spin range of a plain integer property.
    bool hasSpin() const { return m_spin; }
    int32_t spinMin() const { return m_spinMin; }
    int32_t spinMax() const { return m_spinMax; }
    void EnableSpinControl(bool on, int32_t minimum, int32_t maximum);

    // Options of the list properties; an option equal to one already present is not added.
    const QStringList& options() const { return m_options; }
    void AddOption(const QString& option);
    void RemoveAllOptions() { m_options.clear(); }
    // The index of the first option equal to the current text; -1 when none.
    int32_t GetOptionIndex() const;

    // The option chosen in the open drop-down list when the last edit was committed (-1: none).
    int32_t dropSelection() const { return m_dropSelection; }
    void SetDropSelection(int32_t index) { m_dropSelection = index; }

    // Colour properties: the automatic colour and the popup's button captions.
    COLORREF automaticColor() const { return m_autoColor; }
    void EnableAutomaticButton(const QString& caption, COLORREF colour);
    void EnableOtherButton(const QString& caption) { m_otherCaption = caption; }
    const QString& automaticCaption() const { return m_autoCaption; }
    const QString& otherCaption() const { return m_otherCaption; }
    COLORREF color() const { return COLORREF(m_value.toUInt()); }

    // Arrow properties: the arrow set (0 both line ends, 1 the arrow shape, 2 three-point lines)
    // and the sample drawn for a value.
    int32_t arrowSet() const { return m_arrowSet; }
    void SetArrowSet(int32_t set);
    static int32_t ArrowSample(int32_t arrowSet, int32_t value);

    // Label items: the ticked option indices.
    const std::set<int32_t>& selected() const { return m_selected; }
    void SetSelected(int32_t index, bool selected);
    // The ticked options in ascending order joined by "; "; noneText when none is ticked.
    QString FormatProperty(const QString& noneText) const;

    // Dialog properties: the message number the button sends to the list.
    uint32_t message() const { return m_message; }
    void SetMessage(uint32_t message) { m_message = message; }

    // Font properties.
    const LOGFONTW& font() const { return m_font; }
    void SetFont(const LOGFONTW& font) { m_font = font; }

    // Tree structure: groups own their sub-items.
    PropertyGridItem* parent() const { return m_parent; }
    const std::vector<std::unique_ptr<PropertyGridItem>>& subItems() const { return m_children; }
    PropertyGridItem* AddSubItem(std::unique_ptr<PropertyGridItem> item);
    void RemoveAllSubItems() { m_children.clear(); }
    int32_t IndexInParent() const;
    bool expanded() const { return m_expanded; }
    void Expand(bool on) { m_expanded = on; }

private:
    PropertyEditorKind m_kind;
    QString m_name;
    QVariant m_value;
    uint32_t m_data;
    int32_t m_tag = 0;
    bool m_allowEdit = true;
    bool m_spin = false;
    int32_t m_spinMin = 0;
    int32_t m_spinMax = 0;
    QStringList m_options;
    int32_t m_dropSelection = -1;
    COLORREF m_autoColor = 0;
    QString m_autoCaption;
    QString m_otherCaption;
    int32_t m_arrowSet = 0;
    std::set<int32_t> m_selected;
    uint32_t m_message = 0;
    LOGFONTW m_font;
    PropertyGridItem* m_parent = nullptr;
    std::vector<std::unique_ptr<PropertyGridItem>> m_children;
    bool m_expanded = false;
};
