// The up-down colour of method 2's green sites against hue transit written out in integers.
#include "sdk/pipeline/DemosaicDirectionalRows.h"
#include "sdk/pipeline/DemosaicDirectionalSimd.h"
#include "sdk/pipeline/PlServices.h"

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

// The up-down neighbours of every quotient 8-bit samples can form: each divisor, each green
// between the ends, each colour difference, rising and falling greens. Each site takes its own
// up-down neighbours; the rows hold the sites' own columns, then the other parity's (zeros) for
// the left-right neighbours.
struct QuotientRows {
    std::vector<int32_t> gn, g0, gs, expect;
    std::vector<uint8_t> rn, r0, rs;
    int32_t count = 0;
};

QuotientRows MakeQuotientRows(int32_t den, bool rising)
{
    QuotientRows q;
    for (int32_t d1 = 1; d1 < den; ++d1) {
        for (int32_t d2 = -255; d2 <= 255; ++d2) {
            const int32_t gA = rising ? 0 : den, gB = rising ? den : 0;
            const int32_t gC = rising ? d1 : den - d1;
            const int32_t vA = d2 < 0 ? 255 : 0, vB = vA + d2;
            q.gn.push_back(gA);
            q.g0.push_back(gC);
            q.gs.push_back(gB);
            q.rn.push_back(uint8_t(vA));
            q.r0.push_back(0);
            q.rs.push_back(uint8_t(vB));
            q.expect.push_back(std::clamp(TransitByIntegers(gA, gC, gB, vA, vB), 0, 255));
        }
    }
    q.count = static_cast<int32_t>(q.expect.size());
    for (auto* v : {&q.gn, &q.g0, &q.gs}) {
        v->resize(2 * q.count + 1, 0);
    }
    for (auto* v : {&q.rn, &q.r0, &q.rs}) {
        v->resize(2 * q.count + 1, 0);
    }
    return q;
}

template <typename Out> int32_t FirstWrong(const std::vector<Out>& got, const QuotientRows& q)
{
    for (int32_t j = 0; j < q.count; ++j) {
        if (static_cast<int32_t>(got[j]) != q.expect[j]) {
            return j;
        }
    }
    return -1;
}

TEST(DemosaicDirectionalRows, EightBitQuotientsTruncateExactly)
{
    std::vector<KernelForm> forms{KernelForm::Vector128};
    if (pel::BestKernelForm() == KernelForm::Vector256) {
        forms.push_back(KernelForm::Vector256);
    }
    for (const bool rising : {true, false}) {
        for (int32_t den = 2; den <= 255; ++den) {
            const QuotientRows q = MakeQuotientRows(den, rising);
            const int32_t* g[3] = {q.gn.data(), q.g0.data(), q.gs.data()};
            const uint8_t* raw[3] = {q.rn.data(), q.r0.data(), q.rs.data()};
            for (const KernelForm form : forms) {
                std::vector<int32_t> leftRight(q.count), upDown(q.count);
                pel::DirectionalGreenSites(form, g, raw, q.count + 1, q.count, 255,
                                           leftRight.data(), upDown.data());
                ASSERT_EQ(FirstWrong(upDown, q), -1) << "den " << den << " rising " << rising;
            }
        }
    }
}

// The same through the 16-bit lane kernels, whose greens are bytes.
TEST(DemosaicDirectionalRows, EightBitLaneQuotientsTruncateExactly)
{
    std::vector<const pel::DirectionalKernels8*> kernels;
    if (pel::GetCpuFeatures().sse41) {
        kernels.push_back(&pel::DirectionalKernels8Sse41());
    }
    if (pel::GetCpuFeatures().avx2) {
        kernels.push_back(&pel::DirectionalKernels8Avx2());
    }
    for (const bool rising : {true, false}) {
        for (int32_t den = 2; den <= 255; ++den) {
            const QuotientRows q = MakeQuotientRows(den, rising);
            std::vector<uint8_t> greens[3];
            for (int k = 0; k < 3; ++k) {
                const auto& src = k == 0 ? q.gn : k == 1 ? q.g0 : q.gs;
                greens[k].assign(src.begin(), src.end());
            }
            const uint8_t* g[3] = {greens[0].data(), greens[1].data(), greens[2].data()};
            const uint8_t* raw[3] = {q.rn.data(), q.r0.data(), q.rs.data()};
            for (const auto* k : kernels) {
                std::vector<uint8_t> leftRight(q.count), upDown(q.count);
                k->greenSites(g, raw, q.count + 1, q.count, 255, leftRight.data(), upDown.data());
                ASSERT_EQ(FirstWrong(upDown, q), -1) << "den " << den << " rising " << rising;
            }
        }
    }
}

} // namespace
