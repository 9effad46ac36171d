// JPEG files of stills, written with libavcodec's JPEG encoder.
#pragma once

#include <cstdint>
#include <vector>

// A JPEG file of 24-bit bottom-up BGR rows (4-byte aligned); empty when it cannot be made.
std::vector<uint8_t> VarnestEncodeJpeg(const uint8_t* rows, int32_t width, int32_t height);
