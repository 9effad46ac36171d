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
// colour difference, rising and falling greens. The row kernel reads the up-down neighbours
// of even columns only, so every site takes its own five values.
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
                v->reserve(2 * sites + 2);
            }
            for (auto* v : {&rn, &r0, &rs}) {
                v->reserve(2 * sites + 2);
            }
            expect.reserve(sites);
            for (int32_t d1 = 1; d1 < den; ++d1) {
                for (int32_t d2 = -255; d2 <= 255; ++d2) {
                    const int32_t gA = rising ? 0 : den, gB = rising ? den : 0;
                    const int32_t gC = rising ? d1 : den - d1;
                    const int32_t vA = d2 < 0 ? 255 : 0, vB = vA + d2;
                    gn.insert(gn.end(), {gA, 0});
                    g0.insert(g0.end(), {gC, 0});
                    gs.insert(gs.end(), {gB, 0});
                    rn.insert(rn.end(), {uint8_t(vA), 0});
                    r0.insert(r0.end(), {0, 0});
                    rs.insert(rs.end(), {uint8_t(vB), 0});
                    expect.push_back(TransitByIntegers(gA, gC, gB, vA, vB));
                }
            }
            // One more column on each side for the left-right neighbours.
            for (auto* v : {&gn, &g0, &gs}) {
                v->insert(v->begin(), 0);
                v->push_back(0);
            }
            for (auto* v : {&rn, &r0, &rs}) {
                v->insert(v->begin(), 0);
                v->push_back(0);
            }
            const int32_t count = static_cast<int32_t>(expect.size());
            const int32_t* g[3] = {gn.data() + 1, g0.data() + 1, gs.data() + 1};
            const uint8_t* raw[3] = {rn.data() + 1, r0.data() + 1, rs.data() + 1};
            for (const KernelForm form : forms) {
                std::vector<int32_t> leftRight(count), upDown(count);
                pel::DirectionalGreenSites(form, g, raw, count, 255, leftRight.data(),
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
