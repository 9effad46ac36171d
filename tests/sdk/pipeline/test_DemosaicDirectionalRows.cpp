// The up-down colour of method 2's green sites against hue transit written out in integers.
#include "sdk/pipeline/DemosaicDirectionalRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using pel::KernelForm;

// The proportional form truncates toward zero; otherwise the offset form.
int32_t TransitByIntegers(int64_t gA, int64_t gC, int64_t gB, int64_t vA, int64_t vB)
{
    if ((gA < gC && gC < gB) || (gA > gC && gC > gB)) {
        return static_cast<int32_t>(vA + (gC - gA) * (vB - vA) / (gB - gA));
    }
    return static_cast<int32_t>((2 * gC - gA - gB) / 4 + (vA + vB) / 2);
}

// Every quotient 8-bit samples can form: each divisor, each green between the ends, each
// colour difference, rising and falling greens. Each site takes its own up-down neighbours.
TEST(DemosaicDirectionalRows, EightBitQuotientsTruncateExactly)
{
    std::vector<KernelForm> forms{KernelForm::Vector128};
    if (pel::BestKernelForm() == KernelForm::Vector256) {
        forms.push_back(KernelForm::Vector256);
    }
    for (const bool rising : {true, false}) {
        for (int32_t den = 2; den <= 255; ++den) {
            std::vector<int32_t> gn, g0, gs, expect;
            std::vector<uint8_t> rn, r0, rs;
            const std::size_t sites = static_cast<std::size_t>(den - 1) * 511;
            for (auto* v : {&gn, &g0, &gs}) {
                v->reserve(2 * sites + 1);
            }
            for (auto* v : {&rn, &r0, &rs}) {
                v->reserve(2 * sites + 1);
            }
            expect.reserve(sites);
            for (int32_t d1 = 1; d1 < den; ++d1) {
                for (int32_t d2 = -255; d2 <= 255; ++d2) {
                    const int32_t gA = rising ? 0 : den, gB = rising ? den : 0;
                    const int32_t gC = rising ? d1 : den - d1;
                    const int32_t vA = d2 < 0 ? 255 : 0, vB = vA + d2;
                    gn.push_back(gA);
                    g0.push_back(gC);
                    gs.push_back(gB);
                    rn.push_back(uint8_t(vA));
                    r0.push_back(0);
                    rs.push_back(uint8_t(vB));
                    expect.push_back(TransitByIntegers(gA, gC, gB, vA, vB));
                }
            }
            // The rows as the kernel takes them: the sites' own columns, then the other
            // parity's (zeros) for the left-right neighbours.
            const int32_t count = static_cast<int32_t>(expect.size());
            for (auto* v : {&gn, &g0, &gs}) {
                v->resize(2 * sites + 1, 0);
            }
            for (auto* v : {&rn, &r0, &rs}) {
                v->resize(2 * sites + 1, 0);
            }
            const int32_t* g[3] = {gn.data(), g0.data(), gs.data()};
            const uint8_t* raw[3] = {rn.data(), r0.data(), rs.data()};
            for (const KernelForm form : forms) {
                std::vector<int32_t> leftRight(count), upDown(count);
                pel::DirectionalGreenSites(form, g, raw, count + 1, count, 255, leftRight.data(),
                                           upDown.data());
                int32_t firstWrong = -1;
                for (int32_t j = 0; j < count && firstWrong < 0; ++j) {
                    if (upDown[j] != std::clamp(expect[j], 0, 255)) {
                        firstWrong = j;
                    }
                }
                ASSERT_EQ(firstWrong, -1) << "den " << den << " rising " << rising;
            }
        }
    }
}

} // namespace
