// The record of a tree-options item and the rules on its label, check boxes and radio groups.
#pragma once

#include "platform/win/ColorRef.h"

#include <QDate>
#include <QFont>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct TreeOptionsClass; // an editor or second-control class (see TreeOptionsEditors.h)

// What an item is. Only the browse kinds, check boxes and radio buttons change the control's
// behaviour; the others are labels the owner gives its items.
enum TreeOptionsItemKind : int32_t {
    TOK_NONE = 0,
    TOK_NORMAL = 1,
    TOK_EDITSPIN = 2,
    TOK_FILEBROWSE = 3,
    TOK_FOLDERBROWSE = 4,
    TOK_COLOUR = 5,
    TOK_FONT = 6,
    TOK_CHECKBOX = 7,
    TOK_RADIOBUTTON = 8,
    TOK_EDITOR = 9,
    TOK_NUMBEREDIT = 10,
    TOK_CUSTOMBROWSE = 13,
};

// One record per item, owned by the control.
struct TreeOptionsItemData {
    const TreeOptionsClass* editorClass = nullptr; // null: no in-place editor
    const TreeOptionsClass* buttonClass = nullptr; // spin control or browse button beside it
    int32_t kind = TOK_NONE;
    uint64_t userData = 0;
    COLORREF colour = RGB(255, 0, 0);
    QFont font;
    QDate date;
    uint32_t ipAddress = 0; // first octet in the top byte
    bool showColourSwatch = true;
    bool enabled = true;
    bool checked = false;
    bool semiChecked = false;
    QString multiLineText;
};

// The value part of a label "caption<sep>value": what follows the first separator; empty when
// the label holds none.
QString TreeGetEditText(const QString& label, const QString& separator);
// The label with its value replaced (the separator appended when the label has none).
QString TreeSetEditText(const QString& label, const QString& separator, const QString& value);
// The caption alone: the label cut before the separator.
QString TreeStripValueText(const QString& label, const QString& separator);

// "&" followed by the red, green and blue bytes as upper-case hexadecimal: RGB(18, 171, 205)
// gives "&12ABCD".
QString TreeColourValueText(COLORREF colour);
// "%d.%d.%d.%d" of the four octets, the top byte first.
QString TreeIpAddressText(uint32_t address);
// A multi-line value as a label shows it: its part before the first "\r" followed by "...".
QString TreeEditDisplayText(const QString& text);
// A value read as an integer the way the C runtime's wide-string conversion reads it:
// leading blanks, an optional sign and digits; 0 when it holds no number; clamped to 32 bits.
int32_t TreeParseInt(const QString& text);

// A check-box parent recomputed from its check-box children: none ticked → unticked;
// some → ticked and semi-checked; all → ticked.
struct ParentCheck {
    bool checked;
    bool semiChecked;
};
ParentCheck ComputeParentCheck(const std::vector<bool>& childTicks);

// A radio group as a parent's children: which are radio buttons and which is selected.
struct RadioSlot {
    bool isRadio;
    bool selected;
};
// SetRadioIndex: from the first child up to the first non-radio, the index-th radio is
// selected and the others cleared (an index beyond the last clears them all).
std::vector<RadioSlot> ApplyRadioIndex(std::vector<RadioSlot> children, int index);
// GetRadioIndex: the position of the selected radio, counted from the last non-radio child
// before it; empty when no radio is selected.
std::optional<int> FindRadioIndex(const std::vector<RadioSlot>& children);
