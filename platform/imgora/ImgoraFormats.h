// Image-file library interface: format descriptions, per-format options and the option store.
#pragma once

#include <cstddef>
#include <cstdint>

// Format ids of the library. 0 is no format (an extension the library does not know); the
// ids of the formats it reads and writes follow.
enum ImgoraFormat : int32_t {
    ImgoraNoFormat = 0,
    ImgoraJpeg = 1,
    ImgoraBmp = 2,
    ImgoraPng = 3,
    ImgoraTiff = 4,
    ImgoraWebp = 5,
    ImgoraJpeg2000 = 6,
    ImgoraPnm = 7,
    ImgoraTft = 8,
};
// Ids below this bound are the ones offered for saving.
inline constexpr int32_t ImgoraSaveFormatCount = 20;

// Flag of ImgoraFmtInfo: the format can carry a measurement blob.
inline constexpr uint32_t ImgoraFmtHoldsMeasurements = 0x200;

// What the library says of one format id of its extension table.
struct ImgoraFmtInfo {
    const char16_t* name;        // short display name ("PNG")
    const char16_t* description; // longer text for lists and filters
    uint32_t flags;
};

// Flags of ImgoraFmtRecord: the format is written for captured images; it keeps EXIF fields.
inline constexpr uint32_t ImgoraFmtCaptureSave = 0x1;
inline constexpr uint32_t ImgoraFmtExif = 0x2;

// One format of the library's format table: id, main extension, description, flags.
struct ImgoraFmtRecord {
    int32_t fmt;
    const char16_t* ext;
    const char16_t* description;
    uint32_t flags;
};
// The format table, in the order lists offer it; ended by a record with id 0.
const ImgoraFmtRecord* Imgora_FmtInfo();
// True when files of the format keep the EXIF fields of a save record.
bool Imgora_SupportExif(int32_t fmt);

// The record of a format id of Imgora_ExtFmt; null for an id the library does not have.
const ImgoraFmtInfo* Imgora_GetFmtInfo(int32_t fmt);

// The format id of a path's extension (case-insensitive); ImgoraNoFormat when the path has
// no extension the library knows.
int32_t Imgora_GetExtFmt(const char16_t* path);

// The options of one format as they travel with the save options: a word, then option
// bytes. The word is the format's main setting (JPEG and WebP quality 1..100, WebP 101 =
// lossless; PNG compression level 0..9; TIFF compression 0 none, 1 LZW, 2 deflate; JPEG 2000
// compression ratio x 1000, 1000 = best). The bytes are kept as they are; the first one,
// when non-zero, tells a save dialog that the file may be replaced without asking.
struct ImgoraOptions {
    uint32_t word;
    uint8_t bytes[8];
};
static_assert(sizeof(ImgoraOptions) == 12);
static_assert(offsetof(ImgoraOptions, bytes) == 4);

// Default options of a format (all zero for a format without options): the user's stored
// choice when there is one, else the library's own.
void iopt_get_default(ImgoraOptions* out, int32_t fmt);
// Stores the user's default options of a format (after iopt_init); false for a format without
// options, a word outside its range or a store that cannot be written.
bool iopt_set_default(const ImgoraOptions* options, int32_t fmt);
// True when the format has options a dialog can set.
bool iopt_bDlg(int32_t fmt);
// The options dialog of a format (in the library's dialog part): starts from *out, writes
// the user's choice back on OK and returns true; false (and *out unchanged) on Cancel or
// for a format without options. parent is the owning window (a QWidget*), or null.
// defaults 1: the dialog edits the format's stored defaults: it starts from them (not from
// *out) and OK stores the choice as well as writing it back.
bool iopt_Dlg(ImgoraOptions* out, int32_t fmt, void* parent, int32_t defaults);

// Once at start-up and once at exit: where the library keeps its per-format options (the
// registry root handle value, company and product).
void iopt_init(uint64_t registryRoot, const char16_t* company, const char16_t* product);
void iopt_fini();
// True between iopt_init and iopt_fini.
bool iopt_initialised();
