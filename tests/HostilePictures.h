// Pictures whose headers promise far more than their few bytes hold, made by hand byte by byte:
// a PNG, a run-length BMP, a JPEG and a TIFF of 20000 x 20000 pixels (1.2 GB of picture) in
// files of a few kilobytes, for the tests of every road that takes encoded pictures.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace hostile {

using Bytes = std::vector<uint8_t>;

inline void Be16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

inline void Be32(Bytes& b, uint32_t v)
{
    Be16(b, v >> 16);
    Be16(b, v & 0xFFFF);
}

inline void Le16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

inline void Le32(Bytes& b, uint32_t v)
{
    Le16(b, v & 0xFFFF);
    Le16(b, v >> 16);
}

inline void Text(Bytes& b, const char* s)
{
    b.insert(b.end(), s, s + std::strlen(s));
}

inline void PngChunk(Bytes& b, const char* type, const Bytes& data)
{
    Be32(b, uint32_t(data.size()));
    const size_t start = b.size();
    Text(b, type);
    b.insert(b.end(), data.begin(), data.end());
    Be32(b, uint32_t(crc32(0, b.data() + start, uInt(b.size() - start))));
}

// 20000 x 20000 colour pixels: 1.2 GB of picture, under OpenCV's own limit of pixels.
inline constexpr uint32_t kSide = 20000;

inline Bytes HostilePng()
{
    Bytes b;
    Text(b, "\x89PNG\r\n\x1A\n");
    Bytes ihdr;
    Be32(ihdr, kSide);
    Be32(ihdr, kSide);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    PngChunk(b, "IHDR", ihdr);
    // A first row that decodes (filter byte and black samples), then the data ends.
    Bytes row(1 + 3 * kSide, 0);
    Bytes packed(compressBound(uLong(row.size())));
    uLongf packedSize = uLongf(packed.size());
    compress(packed.data(), &packedSize, row.data(), uLong(row.size()));
    packed.resize(packedSize);
    PngChunk(b, "IDAT", packed);
    PngChunk(b, "IEND", {});
    return b;
}

// An 8-bit run-length BMP of side x side whose codes all end the picture at once: ends end
// codes of two bytes each, so that the file grows while its data gives no pixel.
inline Bytes HostileRleBmp(uint32_t side = kSide, int ends = 1)
{
    Bytes b;
    Text(b, "BM");
    const uint32_t offset = 14 + 40 + 256 * 4;
    Le32(b, offset + 2 * uint32_t(ends));
    Le32(b, 0);
    Le32(b, offset);
    Le32(b, 40);
    Le32(b, side);
    Le32(b, side);
    Le16(b, 1);
    Le16(b, 8);
    Le32(b, 1); // run-length coding of 8-bit samples
    Le32(b, 2 * uint32_t(ends));
    Le32(b, 2835);
    Le32(b, 2835);
    Le32(b, 256);
    Le32(b, 0);
    for (int i = 0; i < 256; ++i)
        Le32(b, uint32_t(i * 0x010101));
    for (int i = 0; i < ends; ++i)
        b.insert(b.end(), {0, 1});
    return b;
}

// A JPEG of side x side colour pixels: quantisation and Huffman tables, the frame header
// (frameMarker 0xC0 baseline, 0xC2 progressive), comment segments of commentBytes each, one
// scan of scanBytes zero bytes (a progressive file's first scan: the DC of every component)
// and the end of the picture.
inline Bytes HostileJpeg(uint32_t side = kSide, uint8_t frameMarker = 0xC0, int comments = 0,
                  uint32_t commentBytes = 0, uint32_t scanBytes = 64)
{
    Bytes b = {0xFF, 0xD8, 0xFF, 0xDB};
    Be16(b, 67);
    b.push_back(0);
    b.insert(b.end(), 64, uint8_t(1));
    for (int c = 0; c < comments; ++c) {
        b.insert(b.end(), {0xFF, 0xFE});
        Be16(b, commentBytes + 2);
        b.insert(b.end(), commentBytes, uint8_t('x'));
    }
    b.insert(b.end(), {0xFF, frameMarker});
    Be16(b, 17);
    b.push_back(8);
    Be16(b, side);
    Be16(b, side);
    b.push_back(3);
    for (uint8_t c = 1; c <= 3; ++c)
        b.insert(b.end(), {c, 0x11, 0});
    // One DC and one AC table, each a single code of length one for the symbol 0.
    for (uint8_t cls : {uint8_t(0x00), uint8_t(0x10)}) {
        b.insert(b.end(), {0xFF, 0xC4});
        Be16(b, 2 + 1 + 16 + 1);
        b.push_back(cls);
        b.push_back(1);
        b.insert(b.end(), 15, uint8_t(0));
        b.push_back(0);
    }
    b.insert(b.end(), {0xFF, 0xDA});
    Be16(b, 12);
    b.push_back(3);
    for (uint8_t c = 1; c <= 3; ++c)
        b.insert(b.end(), {c, 0x00});
    const bool progressive = frameMarker == 0xC2;
    b.insert(b.end(), {0, uint8_t(progressive ? 0 : 63), 0});
    b.insert(b.end(), scanBytes, uint8_t(0));
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

// A little-endian TIFF of one directory: 8-bit colour in one LZW strip of a few bytes, or
// 16-bit grey in tiles, which the deep road leaves to the general one.
inline Bytes HostileTiff(bool tiled)
{
    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    const uint32_t dataAt = 8;
    const uint32_t dataBytes = 64;
    std::vector<Entry> entries = {
        {256, 4, 1, kSide},
        {257, 4, 1, kSide},
        {258, 3, 1, tiled ? 16u : 8u},
        {259, 3, 1, tiled ? 1u : 5u},
        {262, 3, 1, tiled ? 1u : 2u},
    };
    if (tiled) {
        entries.push_back({277, 3, 1, 1});
        entries.push_back({322, 3, 1, 256});
        entries.push_back({323, 3, 1, 256});
        entries.push_back({324, 4, 1, dataAt});
        entries.push_back({325, 4, 1, dataBytes});
    } else {
        entries.insert(entries.begin() + 5, {273, 4, 1, dataAt});
        entries.push_back({277, 3, 1, 3});
        entries.push_back({278, 4, 1, kSide});
        entries.push_back({279, 4, 1, dataBytes});
    }
    Bytes b = {'I', 'I', 42, 0};
    Le32(b, dataAt + dataBytes);
    b.insert(b.end(), dataBytes, uint8_t(0x80));
    Le16(b, uint32_t(entries.size()));
    for (const Entry& e : entries) {
        Le16(b, e.tag);
        Le16(b, e.type);
        Le32(b, e.count);
        if (e.type == 3) {
            Le16(b, e.value);
            Le16(b, 0);
        } else {
            Le32(b, e.value);
        }
    }
    Le32(b, 0);
    return b;
}

} // namespace hostile
