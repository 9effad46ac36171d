// The rules of the metadata preferences page and its two dialogs: columns, rows, cell texts,
// toggles, value checks, new FITS keywords and deletions, kept apart from the widgets.
#pragma once

#include "browser/files/MetadataList.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// --- List columns ------------------------------------------------------------------------------

struct MetadataColumn {
    const char* captionKey;
    int percent; // of the list's client width less the margins
    bool centred;
};
// Astronomy: FITS, EXIF, enabled, value, description; microscope: no FITS column.
const std::vector<MetadataColumn>& MetadataPageColumns(bool astro);
// The column whose clicks switch a field on or off.
int MetadataEnabledColumn(bool astro);
// Pixel widths of the columns: each its percent of (clientWidth - 2 x margin). The widths add
// up to more than the list, which scrolls sideways.
std::vector<int> MetadataColumnWidths(bool astro, int clientWidth, int margin);

// --- Rows --------------------------------------------------------------------------------------

// The list's rows top to bottom by row identity: the built-in fields (only those of the
// microscope edition there), then in the astronomy edition each user field and the add row.
std::vector<MetadataRowId> MetadataPageRows(const MetadataList& list, bool astro);

// The built-in field or user field a row stands for; null for the add row or a stale identity.
MetadataField* MetadataBuiltinOfRow(MetadataList& list, MetadataRowId row);
const MetadataField* MetadataBuiltinOfRow(const MetadataList& list, MetadataRowId row);
UserFitsField* MetadataUserOfRow(MetadataList& list, MetadataRowId row);

// What a row shows. `checkable` rows draw a check box in the enabled column.
struct MetadataRowCells {
    QString fits;
    QString exif;
    bool checkable = false;
    bool checked = false;
    QString value;
    QString description;
};
// tr turns a localisation key into its text.
MetadataRowCells MetadataRowCellsOf(const MetadataList& list, MetadataRowId row,
                                    const std::function<QString(const QString& key)>& tr);

// Flips `enabled` of the row's built-in or user field; false (nothing changed) for the add row
// or a row that stands for nothing.
bool ToggleMetadataRow(MetadataList& list, MetadataRowId row);

// --- Value dialog ------------------------------------------------------------------------------

// What the value dialog opens with for a row; empty for the add row, an automatic field or a
// stale identity (nothing to edit).
struct MetadataEditRequest {
    QString value;
    const char16_t* type = nullptr; // null: plain text
    const char16_t* minText = nullptr;
    const char16_t* maxText = nullptr;
};
std::optional<MetadataEditRequest> MetadataEditRequestOf(const MetadataList& list,
                                                         MetadataRowId row);

struct MetadataValueCheck {
    const char* errorKey = nullptr; // "ids_inputv" or "ids_outofrange"; null when accepted
    QString message;                // what the user is told when refused
    QString text;                   // the value as kept: trimmed, numbers with a point
};
// The value dialog's OK: the text is trimmed; an empty text or a plain-text field is accepted at
// once. "latitude"/"longitude" must parse as coordinates, "real" as one whole finite decimal
// number, "int" as one whole base-10 number within 32 bits; then each present bound, read the
// same way, must hold inclusively. Numbers are typed in the user's notation (MetadataStoredValue).
MetadataValueCheck CheckMetadataValue(const QString& text, const char16_t* type,
                                      const char16_t* minText, const char16_t* maxText);

// Values of "real", "latitude" and "longitude" fields are kept with a point, as the files they go
// into write them; the page shows and takes them in the user's notation. The value shown for a
// kept one ("48.5N" as "48,5N" under a decimal comma; other coordinate forms as kept), and the
// value kept for a typed one ("1200,5" as "1200.5"; text that is no such number as typed).
QString MetadataShownValue(const QString& stored, const char16_t* type);
QString MetadataStoredValue(const QString& typed, const char16_t* type);
// Why a typed value was refused (errorKey of a check), with the reason for a number whose point
// could be a thousands mark or a whole number typed with a separator.
QString MetadataRefusalText(const QString& typed, const char16_t* type, const char* errorKey);

// --- Add dialog --------------------------------------------------------------------------------

// The type combo's items in order and the type each selection stands for (1 "real", 2 "int",
// anything else "str").
const std::vector<const char*>& FitsAddTypeKeys();
const char16_t* FitsAddTypeOf(int selection);

struct FitsAddCheck {
    enum class Focus { Keyword, Value };
    const char* errorKey = nullptr; // "ids_inputv" or "ids_fitssame"; null when accepted
    QString message;                // for a refused value: what the user is told
    Focus focus = Focus::Keyword;
    QString keyword; // trimmed
    QString value;   // trimmed, a number with a point
    const char16_t* type = u"str";
};
// The add dialog's OK: a keyword of 1 to 8 characters from 0-9, A-Z, a-z that no user field has
// yet (FITS keywords do not tell case apart); a number type's non-empty value must convert
// wholly.
FitsAddCheck CheckFitsAdd(const QString& keyword, const QString& value, int typeSelection,
                          const MetadataList& list);

// A new user field needs a row identity of its own (1 to 254); past that one would be saved but
// could never be shown, edited or deleted.
bool CanAddMetadataUserField(const MetadataList& list);

// --- Delete key --------------------------------------------------------------------------------

// Delete applies in the astronomy edition to one selected user-field row that is neither the
// first nor the last row; the selected position is the row index in `rows`.
bool CanDeleteMetadataRow(const std::vector<MetadataRowId>& rows, int selected, size_t userCount,
                          bool astro);
// Removes the user field at a 1-based position; the following ones move up by one. False for a
// position that holds none.
bool RemoveMetadataUserField(MetadataList& list, MetadataRowId position);
