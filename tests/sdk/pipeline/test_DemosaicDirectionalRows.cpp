// The up-down colour of method 2's green sites against hue transit written out in integers.
#include "sdk/pipeline/DemosaicDirectionalRows.h"
#include "sdk/pipeline/DemosaicDirectionalSimd.h"
#include "sdk/pipeline/PlServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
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

// The same through the 16-bit lane kernels, whose planes hold the bytes in 16-bit samples.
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
            std::vector<uint16_t> greens[3], rows[3];
            for (int k = 0; k < 3; ++k) {
                const auto& g = k == 0 ? q.gn : k == 1 ? q.g0 : q.gs;
                const auto& r = k == 0 ? q.rn : k == 1 ? q.r0 : q.rs;
                greens[k].assign(g.begin(), g.end());
                rows[k].assign(r.begin(), r.end());
            }
            const uint16_t* g[3] = {greens[0].data(), greens[1].data(), greens[2].data()};
            const uint16_t* raw[3] = {rows[0].data(), rows[1].data(), rows[2].data()};
            for (const auto* k : kernels) {
                std::vector<uint16_t> leftRight(q.count), upDown(q.count);
                k->greenSites(g, raw, q.count + 1, q.count, 255, leftRight.data(), upDown.data());
                ASSERT_EQ(FirstWrong(upDown, q), -1) << "den " << den << " rising " << rising;
            }
        }
    }
}

// 16-bit samples through the kernels of one lane width, for samples up to top: every divisor
// up to 256 with every green between, and beyond that the divisors where a reciprocal is least
// kind (powers of two and their neighbours, the top of the range, random ones), each with the
// greens next to the ends and at random, against colour differences at the extremes and at
// random.
void ExpectSixteenBitQuotientsExact(const std::vector<const pel::DirectionalKernels16*>& kernels,
                                    int32_t top)
{
    std::mt19937 random(25);
    const auto uniform = [&](int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(random);
    };
    std::vector<int32_t> dens;
    for (int32_t d = 2; d <= 256; ++d) {
        dens.push_back(d);
    }
    for (int32_t p = 9; p <= 16; ++p) {
        for (const int32_t d : {(1 << p) - 1, 1 << p, (1 << p) + 1}) {
            if (d <= top) {
                dens.push_back(d);
            }
        }
    }
    for (int32_t d = top - 40; d <= top; ++d) {
        dens.push_back(d);
    }
    for (int k = 0; k < 400; ++k) {
        dens.push_back(uniform(257, top));
    }
    std::vector<int32_t> gA, gC, gB, vA, vB;
    for (const int32_t den : dens) {
        std::vector<int32_t> between;
        if (den <= 256) {
            for (int32_t d1 = 1; d1 < den; ++d1) {
                between.push_back(d1);
            }
        } else {
            for (const int32_t d1 : {1, 2, den / 2, den - 2, den - 1}) {
                between.push_back(d1);
            }
            for (int k = 0; k < 8; ++k) {
                between.push_back(uniform(1, den - 1));
            }
        }
        for (const int32_t d1 : between) {
            for (const int32_t d2 : {-top, 1 - top, -top / 2 - 1, -1, 1, top / 2, top - 1, top,
                                     uniform(-top, top), uniform(-top, top)}) {
                for (const bool rising : {true, false}) {
                    gA.push_back(rising ? 0 : den);
                    gB.push_back(rising ? den : 0);
                    gC.push_back(rising ? d1 : den - d1);
                    vA.push_back(d2 < 0 ? top : 0);
                    vB.push_back(vA.back() + d2);
                }
            }
        }
    }
    const auto count = static_cast<int32_t>(gA.size());
    // The rows hold the sites' own columns, then the other parity's (zeros).
    const auto row = [&](const std::vector<int32_t>& v) {
        std::vector<uint16_t> r(2 * static_cast<std::size_t>(count) + 1, 0);
        std::copy(v.begin(), v.end(), r.begin());
        return r;
    };
    const std::vector<uint16_t> gn = row(gA), g0 = row(gC), gs = row(gB);
    const std::vector<uint16_t> rn = row(vA), r0(gn.size(), 0), rs = row(vB);
    const uint16_t* g[3] = {gn.data(), g0.data(), gs.data()};
    const uint16_t* raw[3] = {rn.data(), r0.data(), rs.data()};
    for (const auto* k : kernels) {
        std::vector<uint16_t> leftRight(count), upDown(count);
        k->greenSites(g, raw, count + 1, count, top, leftRight.data(), upDown.data());
        for (int32_t j = 0; j < count; ++j) {
            ASSERT_EQ(upDown[j],
                      std::clamp(TransitByIntegers(gA[j], gC[j], gB[j], vA[j], vB[j]), 0, top))
                << gA[j] << " " << gC[j] << " " << gB[j] << " " << vA[j] << " " << vB[j];
        }
    }
}

// The 16-bit lanes divide once in float with nothing set right after, so every divisor of
// 12-bit data is taken against every colour difference, rising and falling, with the greens
// one step in, halfway and one step short: the last gives the largest quotients and fractions
// nearest the next integer, where a rounding up would show.
TEST(DemosaicDirectionalRows, NarrowQuotientsTruncateExactlyForEveryDivisor)
{
    std::vector<const pel::DirectionalKernels16*> kernels;
    if (pel::GetCpuFeatures().sse41) {
        kernels.push_back(&pel::DirectionalKernels16NarrowSse41());
    }
    if (pel::GetCpuFeatures().avx2) {
        kernels.push_back(&pel::DirectionalKernels16NarrowAvx2());
    }
    constexpr int32_t top = pel::kDirectionalNarrowMax;
    std::vector<uint16_t> gn, g0, gs, rn, rs;
    std::vector<int32_t> expect;
    for (int32_t den = 2; den <= top; ++den) {
        gn.clear();
        g0.clear();
        gs.clear();
        rn.clear();
        rs.clear();
        expect.clear();
        for (const int32_t d1 : {1, den / 2, den - 1}) {
            for (int32_t d2 = -top; d2 <= top; ++d2) {
                for (const bool rising : {true, false}) {
                    const int32_t gA = rising ? 0 : den, gB = rising ? den : 0;
                    const int32_t gC = rising ? d1 : den - d1;
                    const int32_t vA = d2 < 0 ? top : 0, vB = vA + d2;
                    gn.push_back(uint16_t(gA));
                    g0.push_back(uint16_t(gC));
                    gs.push_back(uint16_t(gB));
                    rn.push_back(uint16_t(vA));
                    rs.push_back(uint16_t(vB));
                    expect.push_back(std::clamp(TransitByIntegers(gA, gC, gB, vA, vB), 0, top));
                }
            }
        }
        const auto count = static_cast<int32_t>(expect.size());
        // The rows hold the sites' own columns, then the other parity's (zeros).
        for (auto* v : {&gn, &g0, &gs, &rn, &rs}) {
            v->resize(2 * static_cast<std::size_t>(count) + 1, 0);
        }
        const std::vector<uint16_t> r0(gn.size(), 0);
        const uint16_t* g[3] = {gn.data(), g0.data(), gs.data()};
        const uint16_t* raw[3] = {rn.data(), r0.data(), rs.data()};
        for (const auto* k : kernels) {
            std::vector<uint16_t> leftRight(count), upDown(count);
            k->greenSites(g, raw, count + 1, count, top, leftRight.data(), upDown.data());
            for (int32_t j = 0; j < count; ++j) {
                ASSERT_EQ(upDown[j], expect[j]) << "den " << den << " lane " << j;
            }
        }
    }
}

TEST(DemosaicDirectionalRows, SixteenBitLaneQuotientsTruncateExactly)
{
    std::vector<const pel::DirectionalKernels16*> wide, narrow;
    if (pel::GetCpuFeatures().sse41) {
        wide.push_back(&pel::DirectionalKernels16Sse41());
        narrow.push_back(&pel::DirectionalKernels16NarrowSse41());
    }
    if (pel::GetCpuFeatures().avx2) {
        wide.push_back(&pel::DirectionalKernels16Avx2());
        narrow.push_back(&pel::DirectionalKernels16NarrowAvx2());
    }
    ExpectSixteenBitQuotientsExact(wide, 65535);
    ExpectSixteenBitQuotientsExact(narrow, pel::kDirectionalNarrowMax);
}

// Pixels streamed past the caches start with a block through them up to the first 32-byte
// boundary, so each output alignment (odd ones take no streaming at all) meets each kind of row
// end: shorter than a block, whole blocks, a ragged block. Every pixel is each plane's sample,
// even columns from the even planes, and nothing past the last pixel is touched.
template <typename T>
void ExpectStreamedPixels(const pel::DirectionalKernels<T>& kernels, uint32_t maxValue)
{
    std::mt19937 gen(7);
    std::uniform_int_distribution<uint32_t> dist(0, maxValue);
    for (const int32_t pairs : {1, 15, 16, 17, 31, 32, 33, 48, 63, 100, 257}) {
        std::vector<uint16_t> planes[6];
        for (auto& p : planes) {
            p.resize(static_cast<std::size_t>(pairs));
            for (auto& v : p) {
                v = static_cast<uint16_t>(dist(gen));
            }
        }
        const uint16_t* even[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
        const uint16_t* odd[3] = {planes[3].data(), planes[4].data(), planes[5].data()};
        const std::size_t samples = 6 * static_cast<std::size_t>(pairs);
        for (std::size_t offset = 0; offset < 32 / sizeof(T) + 1; ++offset) {
            std::vector<T> expect(samples + 64, T{0x5A});
            for (int32_t k = 0; k < pairs; ++k) {
                for (int c = 0; c < 3; ++c) {
                    expect[offset + 6 * k + c] = static_cast<T>(even[c][k]);
                    expect[offset + 6 * k + 3 + c] = static_cast<T>(odd[c][k]);
                }
            }
            // Storage on a cache line, so the offset alone sets the alignment.
            struct alignas(64) Line {
                unsigned char bytes[64];
            };
            std::vector<Line> storage((expect.size() * sizeof(T) + 63) / 64);
            T* got = reinterpret_cast<T*>(storage.data());
            std::fill(got, got + expect.size(), T{0x5A});
            kernels.interleave3Streamed(even, odd, pairs, got + offset);
            ASSERT_TRUE(std::equal(expect.begin(), expect.end(), got))
                << "pairs " << pairs << " offset " << offset;
        }
    }
}

TEST(DemosaicDirectionalRows, StreamedPixelsAtEveryAlignment)
{
    if (pel::GetCpuFeatures().sse41) {
        ExpectStreamedPixels(pel::DirectionalKernels8Sse41(), 255);
        ExpectStreamedPixels(pel::DirectionalKernels16Sse41(), 65535);
        ExpectStreamedPixels(pel::DirectionalKernels16NarrowSse41(), 4095);
    }
    if (pel::GetCpuFeatures().avx2) {
        ExpectStreamedPixels(pel::DirectionalKernels8Avx2(), 255);
        ExpectStreamedPixels(pel::DirectionalKernels16Avx2(), 65535);
        ExpectStreamedPixels(pel::DirectionalKernels16NarrowAvx2(), 4095);
    }
}

} // namespace
