// Telling an encoded image's format by its first bytes, and whether a JPEG's bytes are whole.
#pragma once

#include <cstddef>
#include <cstdint>

// The library's format id (ImgoraFormat) of encoded bytes by their signature; ImgoraNoFormat
// when none matches.
int32_t SniffFormat(const uint8_t* bytes, size_t size);

// True when the JPEG's last start-of-scan marker is followed by its end-of-image marker, so
// a file cut short is told from a whole one before it is decoded.
bool JpegIsComplete(const uint8_t* bytes, size_t size);
