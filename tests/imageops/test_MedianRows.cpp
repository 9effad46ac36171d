// The 3 x 3 and 5 x 5 median row forms: each one the CPU runs against the plain sort, on odd
// lengths, unaligned starts and both pixel layouts.
#include "imageops/MedianRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using RowFn = void (*)(MedianForm, const uint8_t* const*, uint8_t*, int64_t, int64_t, int);

// Holds fn(side) against sorting every window of side x side.
void CheckForms(int side, RowFn fn)
{
    const MedianForm forms[] = {MedianForm::Baseline, MedianForm::Avx2, MedianForm::Avx512};
    // Around one and two vectors; around the shortest rows the 3 x 3 forms run their register
    // loop on (three vectors less one pixel: 93 to 96 bytes for 32-byte vectors, 189 to 192 for
    // 64-byte ones); past 512 and 1024 bytes with short and long remainders.
    const int lengths[] = {1,   31,  32,  33,  63,  64,  65,   93,   94,   95,  96,
                           100, 189, 190, 191, 192, 257, 1024, 1025, 1090, 2047};
    const int o = side / 2;
    uint32_t seed = 3;
    for (int ch : {1, 3})
        for (int len : lengths)
            for (int offset : {0, 1, 5}) {
                const int64_t first = o * ch + offset, last = first + len;
                std::vector<std::vector<uint8_t>> rows(size_t(side),
                                                       std::vector<uint8_t>(last + o * ch));
                for (auto& row : rows)
                    for (auto& v : row) {
                        seed = seed * 1664525u + 1013904223u;
                        // Few levels, so that ties are common.
                        v = uint8_t((seed >> 24) % 7 * 40);
                    }
                std::vector<const uint8_t*> ptrs;
                for (const auto& row : rows)
                    ptrs.push_back(row.data());
                std::vector<uint8_t> expected(last, 0xEE);
                for (int64_t i = first; i < last; ++i) {
                    std::vector<uint8_t> window;
                    for (int m = 0; m < side; ++m)
                        for (int dx = -o; dx <= o; ++dx)
                            window.push_back(ptrs[size_t(m)][i + dx * ch]);
                    std::sort(window.begin(), window.end());
                    expected[size_t(i)] = window[window.size() / 2];
                }
                std::vector<uint8_t> scalar(last, 0xEE);
                fn(MedianForm::Scalar, ptrs.data(), scalar.data(), first, last, ch);
                EXPECT_EQ(scalar, expected)
                    << "side " << side << " scalar ch " << ch << " len " << len;
                for (MedianForm form : forms) {
                    if (!MedianFormAvailable(form))
                        continue;
                    std::vector<uint8_t> got(last, 0xEE);
                    fn(form, ptrs.data(), got.data(), first, last, ch);
                    EXPECT_EQ(got, expected) << "side " << side << " form " << int(form) << " ch "
                                             << ch << " len " << len << " offset " << offset;
                }
            }
}

TEST(MedianRows, EveryFormMatchesTheSortedWindow)
{
    CheckForms(3, Median3RowForm);
    CheckForms(5, Median5RowForm);
}
