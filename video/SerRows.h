// Row conversions of the SER reader: mono samples into three-channel pixels and plain row
// copies with an optional byte swap, each with a scalar reference and a vector form.
#pragma once

#include <cstdint>

// 8-bit samples: out[3i..3i+2] = in[i].
void SerMonoRow8(const uint8_t* in, uint8_t* out, int64_t width);
void SerMonoRow8Scalar(const uint8_t* in, uint8_t* out, int64_t width);

// 16-bit samples (little-endian, or high byte first when swap): the sample into the three
// 16-bit channels of pixel i.
void SerMonoRow16(const uint8_t* in, uint8_t* out, int64_t width, bool swap);
void SerMonoRow16Scalar(const uint8_t* in, uint8_t* out, int64_t width, bool swap);

// 16-bit samples copied with their two bytes exchanged.
void SerSwapRow16(const uint8_t* in, uint8_t* out, int64_t samples);
