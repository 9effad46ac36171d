// Body of the 3 x 3 median's vector row loop, included once per instruction set.
// The including file sets the target with #pragma GCC target and defines, in an unnamed
// namespace: the vector type V of kBytes bytes; Load, Store, Min and Max on it (unsigned bytes);
// and Left<ch>(prev, cur) and Right<ch>(cur, next), the vector that starts ch bytes before cur
// (its first bytes the last ones of prev) and ch bytes after it (its last bytes the first ones
// of next).
#pragma once

#include "imageops/MedianRows3Forms.h"

#include <cstdint>

namespace {

// Each byte's column of three rows, sorted.
struct Columns {
    V lo, mid, hi;
};

inline Columns SortColumns(const uint8_t* r0, const uint8_t* r1, const uint8_t* r2, int64_t at)
{
    const V a = Load(r0 + at), b = Load(r1 + at), c = Load(r2 + at);
    const V l = Min(a, b), h = Max(a, b);
    return {Min(l, c), Max(l, Min(h, c)), Max(h, c)};
}

inline V Middle(V a, V b, V c)
{
    return Max(Min(a, b), Min(Max(a, b), c));
}

// The median of nine from the sorted columns at -ch, 0 and +ch: the middle of the largest low,
// the middle of the middles and the smallest high.
inline V Median(const Columns& l, const Columns& c, const Columns& r)
{
    const V maxLo = Max(Max(l.lo, c.lo), r.lo);
    const V minHi = Min(Min(l.hi, c.hi), r.hi);
    return Middle(maxLo, Middle(l.mid, c.mid, r.mid), minHi);
}

// How far ahead of the loop the row read for the first time (rows[2]: the passes go upward) is
// asked for: the loop is fast enough that waiting for memory otherwise takes most of its time.
constexpr int64_t kAhead = 2048;

// A column is sorted once: the loop keeps the sorts of three neighbouring vectors and shifts the
// left and right neighbours out of them in registers. The first vector and those whose right
// neighbour would read past the row sort their neighbours from the rows themselves; the last one
// ends at the row's end over outputs already written.
template <int ch>
void VectorRow3(const uint8_t* const* rows, uint8_t* out, int64_t first, int64_t last)
{
    if (last - first < kBytes)
        return median_rows::ScalarRow3(rows, out, first, last, ch);
    const uint8_t* r0 = rows[0];
    const uint8_t* r1 = rows[1];
    const uint8_t* r2 = rows[2];
    auto fromRows = [&](int64_t at) {
        Store(out + at, Median(SortColumns(r0, r1, r2, at - ch), SortColumns(r0, r1, r2, at),
                               SortColumns(r0, r1, r2, at + ch)));
    };
    fromRows(first);
    int64_t x = first + kBytes;
    if (x + kBytes <= last + ch) {
        Columns prev = SortColumns(r0, r1, r2, first);
        Columns cur = SortColumns(r0, r1, r2, x);
        for (; x + 2 * kBytes <= last + ch; x += kBytes) {
            __builtin_prefetch(r2 + x + kAhead);
            const Columns next = SortColumns(r0, r1, r2, x + kBytes);
            const Columns left{Left<ch>(prev.lo, cur.lo), Left<ch>(prev.mid, cur.mid),
                               Left<ch>(prev.hi, cur.hi)};
            const Columns right{Right<ch>(cur.lo, next.lo), Right<ch>(cur.mid, next.mid),
                                Right<ch>(cur.hi, next.hi)};
            Store(out + x, Median(left, cur, right));
            prev = cur;
            cur = next;
        }
    }
    for (; x + kBytes <= last; x += kBytes)
        fromRows(x);
    if (x < last)
        fromRows(last - kBytes);
}

} // namespace
