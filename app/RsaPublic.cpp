// Fixed-size big-number arithmetic for 1024-bit RSA public operations.
#include "app/RsaPublic.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Operands of up to 1024 bits, with one spare digit; products use twice that.
constexpr int Digits = 33;
using Number = std::array<uint32_t, Digits>;
using Wide = std::array<uint32_t, 2 * Digits>;

// Overwrites a number so no key material or plaintext lingers in memory.
template <class T>
void Wipe(T& value)
{
    // Volatile writes must be carried out, so the compiler cannot drop them for an object that is
    // about to go out of use.
    volatile auto* p = reinterpret_cast<volatile unsigned char*>(&value);
    for (size_t i = 0; i < sizeof(T); ++i)
        p[i] = 0;
}

// Digit 0 is the least significant, so the last byte lands in its low bits: 01 00 01 gives n[0] =
// 0x10001. Bytes above the 33 digits are ignored.
Number FromBigEndian(const uint8_t* bytes, size_t length)
{
    Number n{};
    for (size_t i = 0; i < length; ++i) {
        const size_t bit = (length - 1 - i) * 8;
        if (bit / 32 < Digits)
            n[bit / 32] |= uint32_t(bytes[i]) << (bit % 32);
    }
    return n;
}

// Writes exactly length bytes, with leading zeros for a small number; RsaPublicDecrypt relies on
// this to find the padding header at fixed places.
void ToBigEndian(const Number& n, uint8_t* bytes, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        const size_t bit = (length - 1 - i) * 8;
        bytes[i] = bit / 32 < Digits ? uint8_t(n[bit / 32] >> (bit % 32)) : 0;
    }
}

template <size_t N>
int SignificantDigits(const std::array<uint32_t, N>& n)
{
    int count = int(N);
    while (count > 0 && n[count - 1] == 0)
        --count;
    return count;
}

int Compare(const Number& a, const Number& b)
{
    for (int i = Digits - 1; i >= 0; --i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

// u mod v by long division (Knuth's algorithm D); v must be non-zero.
Number Remainder(const Wide& u, const Number& v)
{
    const int n = SignificantDigits(v);
    const int m = SignificantDigits(u);
    Number r{};
    // A u with fewer digits is smaller than v and is the remainder already.
    if (m < n) {
        std::copy_n(u.begin(), Digits, r.begin());
        return r;
    }
    // The long division below looks at the divisor's two top digits, so a single digit needs its
    // own loop.
    if (n == 1) {
        uint64_t rem = 0;
        for (int i = m - 1; i >= 0; --i)
            rem = ((rem << 32) | u[i]) % v[0];
        r[0] = uint32_t(rem);
        return r;
    }

    // Shifting both numbers left until the divisor's top bit is set keeps the quotient guesses
    // close; a top digit of 0x00010000 gives s = 15. The quotient is unchanged, and the remainder
    // is shifted back at the end.
    const int s = __builtin_clz(v[n - 1]);
    std::array<uint32_t, Digits> vn{};
    std::array<uint32_t, 2 * Digits + 1> un{};
    for (int i = n - 1; i > 0; --i)
        vn[i] = (v[i] << s) | (s ? uint32_t(uint64_t(v[i - 1]) >> (32 - s)) : 0);
    vn[0] = v[0] << s;
    un[m] = s ? uint32_t(uint64_t(u[m - 1]) >> (32 - s)) : 0;
    for (int i = m - 1; i > 0; --i)
        un[i] = (u[i] << s) | (s ? uint32_t(uint64_t(u[i - 1]) >> (32 - s)) : 0);
    un[0] = u[0] << s;

    constexpr uint64_t Base = uint64_t(1) << 32;
    for (int j = m - n; j >= 0; --j) {
        const uint64_t top = (uint64_t(un[j + n]) << 32) | un[j + n - 1];
        uint64_t qhat = top / vn[n - 1];
        uint64_t rhat = top % vn[n - 1];
        // The second divisor digit lowers a guess that is too large. Once rhat reaches Base,
        // shifting it would overflow, and the guess needs no more lowering.
        while (qhat >= Base || qhat * vn[n - 2] > ((rhat << 32) | un[j + n - 2])) {
            --qhat;
            rhat += vn[n - 1];
            if (rhat >= Base)
                break;
        }
        int64_t borrow = 0;
        for (int i = 0; i < n; ++i) {
            const uint64_t p = qhat * vn[i];
            const int64_t t = int64_t(un[i + j]) - borrow - int64_t(p & 0xFFFFFFFF);
            un[i + j] = uint32_t(t);
            // t >> 32 is -1 when the digit went below zero, so subtracting it adds one: 0 minus 1
            // stores 0xFFFFFFFF and borrows 1.
            borrow = int64_t(p >> 32) - (t >> 32);
        }
        const int64_t t = int64_t(un[j + n]) - borrow;
        un[j + n] = uint32_t(t);
        if (t < 0) { // qhat was one too large: add the divisor back
            uint64_t carry = 0;
            for (int i = 0; i < n; ++i) {
                const uint64_t sum = uint64_t(un[i + j]) + vn[i] + carry;
                un[i + j] = uint32_t(sum);
                carry = sum >> 32;
            }
            un[j + n] += uint32_t(carry);
        }
    }
    for (int i = 0; i < n; ++i)
        r[i] = (un[i] >> s) | (s ? uint32_t(uint64_t(un[i + 1]) << (32 - s)) : 0);
    Wipe(un);
    Wipe(vn);
    return r;
}

Number MulMod(const Number& a, const Number& b, const Number& mod)
{
    Wide product{};
    const int na = SignificantDigits(a);
    const int nb = SignificantDigits(b);
    for (int i = 0; i < na; ++i) {
        uint64_t carry = 0;
        for (int j = 0; j < nb; ++j) {
            // This cannot overflow: the largest value is (2^32 - 1)^2 + 2 * (2^32 - 1) = 2^64 - 1.
            const uint64_t t = uint64_t(a[i]) * b[j] + product[i + j] + carry;
            product[i + j] = uint32_t(t);
            carry = t >> 32;
        }
        // Earlier rows stop at least one digit lower, so this place is still zero and can simply
        // be assigned.
        product[i + nb] = uint32_t(carry);
    }
    Number r = Remainder(product, mod);
    Wipe(product);
    return r;
}

// c^e mod n, taking the exponent two bits at a time from its top.
Number PowMod(const Number& c, const Number& e, const Number& n)
{
    // Holds c^0 to c^3 for the four possible bit pairs. c must be below n, since powers[1] is
    // stored unreduced.
    Number powers[4];
    powers[0] = Number{};
    powers[0][0] = 1;
    powers[1] = c;
    powers[2] = MulMod(c, c, n);
    powers[3] = MulMod(powers[2], c, n);

    Number result = powers[0];
    int bits = SignificantDigits(e) * 32;
    bits += bits % 2;
    bool started = false;
    // Leading zero pairs are skipped. For e = 65537 the pair at bit 16 starts the result at c, the
    // eight pairs below square it sixteen times, and the last one multiplies by c. An exponent of
    // zero leaves 1.
    for (int bit = bits - 2; bit >= 0; bit -= 2) {
        const unsigned pair = (e[bit / 32] >> (bit % 32)) & 3;
        if (started) {
            result = MulMod(result, result, n);
            result = MulMod(result, result, n);
        }
        if (pair != 0) {
            result = started ? MulMod(result, powers[pair], n) : powers[pair];
            started = true;
        }
    }
    for (auto& p : powers)
        Wipe(p);
    return result;
}

} // namespace

int RsaPublicDecrypt(std::vector<uint8_t>& out, const uint8_t* block, size_t blockLength,
                     const OemKeyRecord& key)
{
    const size_t k = (size_t(key.modulusBits) + 7) / 8;
    if (k == 0 || k > sizeof key.modulus || blockLength > k)
        return RsaErrorLength;

    const Number n = FromBigEndian(key.modulus, sizeof key.modulus);
    const Number e = FromBigEndian(key.exponent, sizeof key.exponent);
    Number c = FromBigEndian(block, blockLength);
    // The block must be a residue below n, and Remainder cannot divide by a zero modulus.
    if (SignificantDigits(n) == 0 || Compare(c, n) >= 0)
        return RsaErrorData;

    Number m = PowMod(c, e, n);
    uint8_t encoded[128];
    ToBigEndian(m, encoded, k);
    Wipe(m);
    Wipe(c);

    int result = RsaErrorData;
    if (k >= 11 && encoded[0] == 0x00 && encoded[1] == 0x01) {
        size_t i = 2;
        // Stopping at k - 1 keeps the separator test inside the block. With k = 128 the separator
        // sits at index 10 or later, so a block yields at most 117 bytes; a separator in the last
        // byte yields none.
        while (i < k - 1 && encoded[i] == 0xFF)
            ++i;
        // At least eight padding bytes, then the 0x00 separator.
        if (encoded[i] == 0x00 && i - 2 >= 8) {
            out.assign(encoded + i + 1, encoded + k);
            result = 0;
        }
    }
    Wipe(encoded);
    return result;
}

int DecipherOemFile(const uint8_t* input, size_t length, const uint8_t* keyRecord,
                    size_t keyRecordLength, std::vector<uint8_t>& out)
{
    // Cleared first, so that each failure below hands back nothing.
    out.clear();
    if (!input || !keyRecord || length == 0 || length % 128 != 0 ||
        keyRecordLength != sizeof(OemKeyRecord))
        return -1;
    OemKeyRecord key;
    // Copied because the caller's bytes need not be aligned for the struct.
    std::memcpy(&key, keyRecord, sizeof key);

    std::vector<uint8_t> text;
    // A block gives fewer bytes than it takes, so this capacity lasts and no reallocation leaves a
    // stale copy of the text in memory.
    text.reserve(length);
    std::vector<uint8_t> plain;
    for (size_t offset = 0; offset < length; offset += 128) {
        // One bad block fails the whole input; the text gathered so far is zeroed and not
        // returned.
        if (RsaPublicDecrypt(plain, input + offset, 128, key) != 0) {
            std::fill(text.begin(), text.end(), 0);
            return -1;
        }
        text.insert(text.end(), plain.begin(), plain.end());
        std::fill(plain.begin(), plain.end(), 0);
    }
    out = std::move(text);
    return 0;
}
