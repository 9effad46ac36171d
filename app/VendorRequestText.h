// The texts of the vendor-request dialog: hexadecimal fields in, transferred bytes out.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// A 16-bit hexadecimal field (Request, Value, Index): digits only after trimming, at most FFFF.
std::optional<uint16_t> ParseHex16(const QString& text);

// The Length field: empty means 0, otherwise a hexadecimal number; trailing characters that are
// not hexadecimal digits refuse it, and so does a length beyond one control transfer (FFFF).
std::optional<uint32_t> ParseRequestLength(const QString& text);

// The Buffer field for a write: two characters a byte, high nibble first; characters other
// than hexadecimal digits leave their half of the byte 0. The result holds length bytes.
std::vector<uint8_t> ParseRequestBuffer(const QString& text, uint32_t length);

// Bytes as two lower-case hexadecimal digits each, without separators.
QString RequestBufferText(const uint8_t* data, uint32_t count);

// "HRESULT: OK", "HRESULT: FAIL" for E_FAIL, else "HRESULT: 0x%08x".
QString RequestResultText(int32_t hr);
