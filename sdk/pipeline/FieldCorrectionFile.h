// Flat-field and dark-field calibration files: export and import of one pipeline's result.
#pragma once

#include "sdk/pipeline/Pl.h"
#include "sdk/platform/HResult.h"

#include <cstdint>
#include <type_traits>

namespace pel {

// The 25-byte header of both kinds of file; planes of w x h elements follow, rows from the top.
struct __attribute__((packed)) FieldFileHeader {
    uint8_t signature[16];
    int32_t width;
    int32_t height;
    uint8_t bitDepth;
};
static_assert(sizeof(FieldFileHeader) == 25 && std::is_trivially_copyable_v<FieldFileHeader>);
static_assert(offsetof(FieldFileHeader, width) == 16 && offsetof(FieldFileHeader, height) == 20 &&
              offsetof(FieldFileHeader, bitDepth) == 24);

extern const uint8_t kFlatFieldSignature[16];
extern const uint8_t kDarkFieldSignature[16];

// Writes the present result for frames of w x h (UTF-16 path) through a temporary file that
// replaces the old one only when complete. S_OK; E_PENDING while a capture asked for is still
// taking its frames; E_UNEXPECTED without a result for that size; E_INVALIDARG when the file
// cannot be created; E_FAIL when it cannot be written whole.
template <typename Sample>
pelmora::HRESULT PL_FfcExport(PL<Sample>* pl, const char16_t* path, int32_t w, int32_t h);
template <typename Sample>
pelmora::HRESULT PL_DfcExport(PL<Sample>* pl, const char16_t* path, int32_t w, int32_t h);

// Loads a file for frames of w x h: one plane for raw format codes 0..4, 9, 10, three for 5..8
// and 11. S_OK when the correction became present (then the notification), S_FALSE when it was
// present already; E_UNEXPECTED for codes above 11; HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when
// there is no such file, E_ACCESSDENIED when it cannot be read, E_FAIL for a file that is no
// whole correction file, E_INVALIDARG for one made for another frame size or bit depth. A failed
// import leaves the previous result as it was.
template <typename Sample>
pelmora::HRESULT PL_FfcImport(PL<Sample>* pl, const char16_t* path, int32_t w, int32_t h);
template <typename Sample>
pelmora::HRESULT PL_DfcImport(PL<Sample>* pl, const char16_t* path, int32_t w, int32_t h);

} // namespace pel
