// Raw grabs as the capture library hands them and DNG files as libtiff reads them, for the tests
// of every road that writes a raw grab as DNG.
#pragma once

#include "image/PackedDib.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace rawdng {

// A raw frame code of four letters, lowest byte first.
inline uint32_t CodeOf(const char (&c)[5])
{
    return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |
           uint32_t(uint8_t(c[3])) << 24;
}

// A raw grab: a header with the mosaic's code, then packed rows of one sample a site, bottom-up.
// Site (x, stored row y) holds 100 * y + x (10 * y + x for 8 bits).
inline PackedDibPtr TestGrab(int width, int height, int depth, uint32_t code)
{
    const int sampleBytes = depth > 8 ? 2 : 1;
    const size_t bytes = size_t(width) * size_t(height) * size_t(sampleBytes);
    auto* block = static_cast<PackedDib*>(std::calloc(1, sizeof(BitmapInfoHeader) + bytes));
    PackedDibPtr grab(block);
    BitmapInfoHeader& h = grab->header;
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = uint16_t(depth);
    h.biCompression = code;
    h.biSizeImage = uint32_t(bytes);
    uint8_t* samples = reinterpret_cast<uint8_t*>(block) + sizeof(BitmapInfoHeader);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint16_t v = uint16_t(depth > 8 ? 100 * y + x : 10 * y + x);
            uint8_t* at = samples + (size_t(y) * size_t(width) + size_t(x)) * size_t(sampleBytes);
            if (sampleBytes == 2)
                std::memcpy(at, &v, 2);
            else
                *at = uint8_t(v);
        }
    return grab;
}

struct TiffClose {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

// What a DNG file holds, as libtiff reads it.
struct DngRead {
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, photometric = 0;
    std::string cfa; // row-wise letters, empty without a CFA pattern
    uint32_t white = 0;
    std::vector<uint8_t> version;
    std::string model;
    std::vector<std::vector<uint16_t>> rows; // top row first
};

inline DngRead ReadDng(const std::string& path)
{
    TIFFSetWarningHandler(nullptr);
    DngRead r;
    std::unique_ptr<TIFF, TiffClose> t(TIFFOpen(path.c_str(), "r"));
    if (!t)
        return r;
    TIFFGetField(t.get(), TIFFTAG_IMAGEWIDTH, &r.width);
    TIFFGetField(t.get(), TIFFTAG_IMAGELENGTH, &r.height);
    TIFFGetField(t.get(), TIFFTAG_BITSPERSAMPLE, &r.bits);
    TIFFGetField(t.get(), TIFFTAG_PHOTOMETRIC, &r.photometric);
    uint16_t count = 0;
    uint8_t* pattern = nullptr;
    if (TIFFGetField(t.get(), TIFFTAG_CFAPATTERN, &count, &pattern) == 1 && count == 4)
        for (int i = 0; i < 4; ++i)
            r.cfa += "RGB"[std::min<int>(pattern[i], 2)];
    uint16_t whiteCount = 0;
    uint32_t* white = nullptr;
    if (TIFFGetField(t.get(), TIFFTAG_WHITELEVEL, &whiteCount, &white) == 1 && whiteCount >= 1)
        r.white = white[0];
    uint8_t* version = nullptr;
    if (TIFFGetField(t.get(), TIFFTAG_DNGVERSION, &version) == 1)
        r.version.assign(version, version + 4);
    char* model = nullptr;
    if (TIFFGetField(t.get(), TIFFTAG_UNIQUECAMERAMODEL, &model) == 1)
        r.model = model;
    std::vector<uint8_t> line(size_t(TIFFScanlineSize(t.get())));
    for (uint32_t y = 0; y < r.height; ++y) {
        if (TIFFReadScanline(t.get(), line.data(), y) != 1)
            return r;
        std::vector<uint16_t> row(r.width);
        for (uint32_t x = 0; x < r.width; ++x) {
            if (r.bits == 16)
                std::memcpy(&row[x], line.data() + 2 * x, 2);
            else
                row[x] = line[x];
        }
        r.rows.push_back(row);
    }
    return r;
}

} // namespace rawdng
