// ByteVector: 32 bytes handled as one value, for pixel loops whose vector form must not
// depend on the compiler's cost model. In an ORB_VECTOR_CLONES function the AVX2 clone
// keeps it in one register and the baseline clone in two.
#pragma once

#include <cstdint>
#include <cstring>

// Byte-vector helpers here and in the files that include this header are
// inline and never called across a library boundary, so the compiler's note on
// the vector-return ABI of the baseline build does not apply to them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

typedef uint8_t ByteVector __attribute__((vector_size(32)));
constexpr int64_t ByteVectorBytes = 32;

inline ByteVector LoadBytes(const uint8_t* p)
{
    ByteVector v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void StoreBytes(uint8_t* p, ByteVector v)
{
    std::memcpy(p, &v, sizeof v);
}

inline ByteVector MinBytes(ByteVector a, ByteVector b)
{
    return a < b ? a : b;
}

inline ByteVector MaxBytes(ByteVector a, ByteVector b)
{
    return a > b ? a : b;
}
