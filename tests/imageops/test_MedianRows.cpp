// The 5 x 5 median row forms: each one the CPU runs against the plain sort, on odd lengths,
// unaligned starts and both pixel layouts.
#include "imageops/MedianRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

TEST(MedianRows, EveryFormMatchesTheSortedWindow)
{
    const MedianForm forms[] = {MedianForm::Baseline, MedianForm::Avx2, MedianForm::Avx512};
    const int lengths[] = {1, 31, 32, 33, 63, 64, 65, 100, 257};
    uint32_t seed = 3;
    for (int ch : {1, 3})
        for (int len : lengths)
            for (int offset : {0, 1, 5}) {
                const int64_t first = 2 * ch + offset, last = first + len;
                std::vector<std::vector<uint8_t>> rows(5, std::vector<uint8_t>(last + 2 * ch));
                for (auto& row : rows)
                    for (auto& v : row) {
                        seed = seed * 1664525u + 1013904223u;
                        // Few levels, so that ties are common.
                        v = uint8_t((seed >> 24) % 7 * 40);
                    }
                const uint8_t* ptrs[5] = {rows[0].data(), rows[1].data(), rows[2].data(),
                                          rows[3].data(), rows[4].data()};
                std::vector<uint8_t> expected(last, 0xEE);
                for (int64_t i = first; i < last; ++i) {
                    std::vector<uint8_t> window;
                    for (int m = 0; m < 5; ++m)
                        for (int dx = -2; dx <= 2; ++dx)
                            window.push_back(ptrs[m][i + dx * ch]);
                    std::sort(window.begin(), window.end());
                    expected[size_t(i)] = window[12];
                }
                std::vector<uint8_t> scalar(last, 0xEE);
                Median5RowForm(MedianForm::Scalar, ptrs, scalar.data(), first, last, ch);
                EXPECT_EQ(scalar, expected) << "scalar ch " << ch << " len " << len;
                for (MedianForm form : forms) {
                    if (!MedianFormAvailable(form))
                        continue;
                    std::vector<uint8_t> got(last, 0xEE);
                    Median5RowForm(form, ptrs, got.data(), first, last, ch);
                    EXPECT_EQ(got, expected) << "form " << int(form) << " ch " << ch << " len "
                                             << len << " offset " << offset;
                }
            }
}
