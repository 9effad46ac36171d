// The program-wide image metadata fields, their profile encoding and user FITS keywords.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The value of an automatic field: filled from the camera at save time.
constexpr char16_t MetadataAutoMarker = u'\x01';

struct MetadataField {
    const char16_t* key = nullptr;
    const char16_t* type = nullptr; // "real", "latitude", "longitude" or null (text)
    const char16_t* minText = nullptr;
    const char16_t* maxText = nullptr;
    std::u16string exifName;
    std::u16string fitsKeyword;
    std::u16string labelKey;
    bool enabled = false;
    bool inMicroscopeEdition = false;
    std::u16string value;

    bool IsAutomatic() const { return value.size() == 1 && value[0] == MetadataAutoMarker; }
};

struct UserFitsField {
    bool enabled = false;
    const char16_t* type = u"str"; // "int", "real" or "str"
    std::u16string keyword;
    std::u16string value;
};

// Row identity of the preferences list: 0 the "add" row, 1..254 a user field
// by position, 255 and above the address of a built-in field.
using MetadataRowId = uintptr_t;

class MetadataList {
public:
    std::vector<MetadataField> fields;
    std::vector<UserFitsField> userFields;
    MetadataField none;

    // One field per row of the built-in table; every field starts enabled in
    // the astronomy edition, by the table's default in the microscope edition.
    void InitDefaults(bool astronomyEdition);

    // Profile value "save" of section "Metadata" as text; malformed pieces
    // are skipped one by one.
    void LoadSaved(std::u16string_view text);
    std::u16string Save(bool astronomyEdition) const;
    // Profile value "save2".
    void LoadUserFields(std::u16string_view text);
    std::u16string SaveUserFields() const;

    // By the same key pointer first, then by equal text; `none` when absent.
    const MetadataField& Find(const char16_t* key) const;
    MetadataField& Find(const char16_t* key);

    void SetValue(MetadataRowId row, const char16_t* text);

    // False, adding nothing, for an empty keyword, a keyword of a built-in
    // field or of another user field, or one the FITS writer itself owns.
    bool AddUserField(std::u16string keyword, std::u16string value, const char16_t* type,
                      bool enabled);
};

// "$" -> "$1", ";" -> "$2", "=" -> "$3", in that order; and back.
std::u16string EscapeMetadataValue(std::u16string_view value);
std::u16string UnescapeMetadataValue(std::u16string_view value);

// The binary profile values hold UTF-16LE text without a terminator. An empty
// or odd-length value gives false (ignored as a whole).
bool DecodeMetadataProfileValue(const std::vector<uint8_t>& bytes, std::u16string& text);
std::vector<uint8_t> EncodeMetadataProfileValue(std::u16string_view text);

// Keywords that the FITS writers emit themselves or that describe the data;
// no user keyword may take one of them (compared without regard to case, as
// the FITS library upper-cases keyword names).
bool IsReservedFitsKeyword(std::u16string_view keyword);

// The one list of the program. Edits on the UI thread and reads by save
// workers go through the lock; workers take a snapshot.
MetadataList& TheMetadataList();
std::mutex& MetadataListLock();
MetadataList MetadataListSnapshot();
