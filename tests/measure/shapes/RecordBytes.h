// Shape records built by hand, field by field, little-endian, for the kind tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

class RecordBytes {
public:
    RecordBytes& u8(uint8_t v) { return raw(&v, 1); }
    RecordBytes& i16(int16_t v) { return raw(&v, 2); }
    RecordBytes& i32(int32_t v) { return raw(&v, 4); }
    RecordBytes& u32(uint32_t v) { return raw(&v, 4); }
    RecordBytes& u64(uint64_t v) { return raw(&v, 8); }
    RecordBytes& f64(double v) { return raw(&v, 8); }
    RecordBytes& zeros(size_t n)
    {
        data.insert(data.end(), n, 0);
        return *this;
    }
    RecordBytes& utf16(const char16_t* s, size_t chars)
    {
        for (size_t i = 0; i < chars; ++i) {
            const char16_t c = s && s[i] ? s[i] : 0;
            raw(&c, 2);
            if (s && !s[i])
                s = nullptr;
        }
        return *this;
    }
    RecordBytes& raw(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        data.insert(data.end(), b, b + n);
        return *this;
    }
    // Patches the leading size field with the bytes written so far.
    RecordBytes& sized()
    {
        const uint32_t n = uint32_t(data.size());
        std::memcpy(data.data(), &n, 4);
        return *this;
    }
    std::vector<uint8_t> data;
};

// The 206-byte base record of the current layout: size (patched later by sized()), stored
// type, bounds, border 0, the pen, fill flag, brush (style 0, hatch 0), item byte 0, label
// offset (0, 0), an empty name, label position 0 and the label flags.
inline RecordBytes BaseRecord(int32_t storedType, int32_t l, int32_t t, int32_t r, int32_t b,
                              uint32_t penStyle, int32_t penWidth, uint32_t penColor, int32_t fill,
                              uint32_t brushColor, uint64_t labelFlags)
{
    RecordBytes x;
    x.i32(0).i32(storedType).i32(l).i32(t).i32(r).i32(b).i32(0);
    x.u32(penStyle).i32(penWidth).i32(0).u32(penColor).i32(fill).u32(0).u32(brushColor).u32(0);
    x.u8(0).i32(0).i32(0).utf16(u"", 64).u8(0).u64(labelFlags);
    return x;
}

// The base record of versions 1..3: it ends after the brush (60 bytes).
inline RecordBytes OldBaseRecord(int32_t storedType, int32_t l, int32_t t, int32_t r, int32_t b)
{
    RecordBytes x;
    x.i32(0).i32(storedType).i32(l).i32(t).i32(r).i32(b).i32(0);
    x.u32(0).i32(1).i32(0).u32(0xFF).i32(0).u32(0).u32(0).u32(0);
    return x;
}

// The base record of versions 4..10: one label item byte, offset and name (197 bytes).
inline RecordBytes V10BaseRecord(int32_t storedType, int32_t l, int32_t t, int32_t r, int32_t b,
                                 uint8_t item)
{
    RecordBytes x = OldBaseRecord(storedType, l, t, r, b);
    x.u8(item).i32(0).i32(0).utf16(u"", 64);
    return x;
}
