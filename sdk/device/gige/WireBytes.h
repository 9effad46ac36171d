// WireBytes: bounds-checked little-endian reading and writing of datagram bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace pelmora::gige {

// Reads fields front to back; a field that does not fit leaves the reader
// failed and every later read returns zero.
class WireReader {
public:
    explicit WireReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool Ok() const { return ok_; }
    size_t Position() const { return pos_; }
    size_t Left() const { return ok_ ? bytes_.size() - pos_ : 0; }

    bool Skip(size_t n)
    {
        if (!Fits(n))
            return false;
        pos_ += n;
        return true;
    }
    uint8_t U8() { return static_cast<uint8_t>(Le(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Le(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Le(4)); }
    uint64_t U64() { return Le(8); }
    float F32()
    {
        const uint32_t v = U32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    double F64()
    {
        const uint64_t v = U64();
        double d;
        std::memcpy(&d, &v, 8);
        return d;
    }
    bool Bytes(void* out, size_t n)
    {
        if (!Fits(n)) {
            std::memset(out, 0, n);
            return false;
        }
        std::memcpy(out, bytes_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    // A sub-range of the next n bytes (empty and failed when they do not fit).
    std::span<const uint8_t> Take(size_t n)
    {
        if (!Fits(n))
            return {};
        auto s = bytes_.subspan(pos_, n);
        pos_ += n;
        return s;
    }

private:
    bool Fits(size_t n)
    {
        if (!ok_ || n > bytes_.size() - pos_)
            ok_ = false;
        return ok_;
    }
    uint64_t Le(size_t n)
    {
        if (!Fits(n))
            return 0;
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v |= uint64_t{bytes_[pos_ + i]} << (8 * i);
        pos_ += n;
        return v;
    }

    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Appends fields to a byte list.
class WireWriter {
public:
    explicit WireWriter(std::vector<uint8_t>& out) : out_(out) {}

    void U8(uint8_t v) { out_.push_back(v); }
    void U16(uint16_t v) { Le(v, 2); }
    void U32(uint32_t v) { Le(v, 4); }
    void U64(uint64_t v) { Le(v, 8); }
    void F32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void F64(double d)
    {
        uint64_t v;
        std::memcpy(&v, &d, 8);
        U64(v);
    }
    void Bytes(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        out_.insert(out_.end(), b, b + n);
    }
    void Zeros(size_t n) { out_.insert(out_.end(), n, 0); }

private:
    void Le(uint64_t v, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    std::vector<uint8_t>& out_;
};

// Little-endian loads and stores at a position known to be inside the buffer.
inline uint32_t LoadU32(const uint8_t* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline void StoreU32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

} // namespace pelmora::gige
