// The sequencer blob against records put together byte by byte, digests from Qt's MD5.
#include "video/SequencerPlan.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

const uint8_t Signature[16] = {0xB0, 0xB8, 0x8C, 0xC3, 0x47, 0xC4, 0xF7, 0x4A,
                               0x81, 0x54, 0x68, 0x9C, 0x4E, 0xFD, 0x0F, 0x61};

// A record: signature, room for the digest, then the body words given.
struct Blob {
    std::vector<uint8_t> bytes;

    Blob() : bytes(Signature, Signature + 16) { bytes.resize(32, 0); }
    Blob& u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Blob& words(std::initializer_list<uint32_t> vs)
    {
        for (uint32_t v : vs)
            u32(v);
        return *this;
    }
    Blob& utf16(const char16_t* s)
    {
        for (; *s; ++s) {
            bytes.push_back(uint8_t(*s));
            bytes.push_back(uint8_t(*s >> 8));
        }
        return *this;
    }
    // The digest as an independent MD5 computes it over bytes 32..end.
    std::vector<uint8_t> sealed() const
    {
        std::vector<uint8_t> out = bytes;
        const QByteArray body(reinterpret_cast<const char*>(out.data()) + 32, int(out.size()) - 32);
        const QByteArray d = QCryptographicHash::hash(body, QCryptographicHash::Md5);
        std::copy(d.begin(), d.end(), out.begin() + 16);
        return out;
    }
};

std::vector<SequencerPlan> Read(const std::vector<uint8_t>& b)
{
    return ReadSequencerBlob(b.data(), b.size());
}

} // namespace

TEST(SequencerBlob, AnEmptyListIsSignatureDigestOfFourZeroBytesAndCountZero)
{
    const std::vector<uint8_t> blob = WriteSequencerBlob({});
    // MD5 of 00 00 00 00 (md5sum).
    const uint8_t digest[16] = {0xf1, 0xd3, 0xff, 0x84, 0x43, 0x29, 0x77, 0x32,
                                0x86, 0x2d, 0xf2, 0x1d, 0xc4, 0xe5, 0x72, 0x62};
    std::vector<uint8_t> expected(Signature, Signature + 16);
    expected.insert(expected.end(), digest, digest + 16);
    expected.insert(expected.end(), 4, 0);
    EXPECT_EQ(blob, expected);
    EXPECT_TRUE(Read(blob).empty());
}

TEST(SequencerBlob, WritesPlansInTheRecordLayout)
{
    const std::vector<SequencerPlan> plans = {
        {u"", {{10000, 100, 0}, {0, 0, 500}, {20000, 0, 0}}},
        {u"Dark\u00e9", {}},
    };
    const std::vector<uint8_t> expected =
        Blob()
            .words({2, 0, 3, 10000, 100, 0, 0, 0, 500, 20000, 0, 0})
            .u32(5)
            .utf16(u"Dark\u00e9")
            .u32(0)
            .sealed();
    EXPECT_EQ(WriteSequencerBlob(plans), expected);
    EXPECT_EQ(Read(expected), plans);
}

TEST(SequencerBlob, DamagedOrShortRecordsReadAsFarAsTheyGo)
{
    const SequencerPlan one{u"A", {{1, 2, 3}}};
    std::vector<uint8_t> goodBytes = Blob().words({1, 1}).utf16(u"A").words({1, 1, 2, 3}).sealed();

    std::vector<uint8_t> wrongSignature = goodBytes;
    wrongSignature[0] ^= 1;
    std::vector<uint8_t> changedBody = goodBytes;
    changedBody[40] ^= 0x10; // after offset 31, digest left as it was
    std::vector<uint8_t> changedDigest = goodBytes;
    changedDigest[20] ^= 1;
    Blob oneByteBody;
    oneByteBody.bytes.push_back(0);

    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<SequencerPlan> plans;
    } cases[] = {
        {"good", goodBytes, {one}},
        {"wrong signature", wrongSignature, {}},
        {"changed body byte", changedBody, {}},
        {"changed digest", changedDigest, {}},
        {"header only", Blob().sealed(), {}},
        {"33 bytes", oneByteBody.sealed(), {}},
        // Three plans announced, one present: the other two stay empty.
        {"count beyond data",
         Blob().words({3, 1}).utf16(u"A").words({1, 1, 2, 3}).sealed(),
         {one, {}, {}}},
        // Five steps announced, two whole and part of a third present.
        {"steps cut short",
         Blob().words({1, 0, 5, 7, 8, 9, 10, 11, 12, 13, 14}).sealed(),
         {{u"", {{7, 8, 9}, {10, 11, 12}}}}},
        // A name running past the end: nothing of the plan is read.
        {"name beyond data", Blob().words({1, 100}).utf16(u"AB").sealed(), {{}}},
        // A count no record of this size can hold is not trusted at all.
        {"absurd count", Blob().words({0xFFFFFFFFu, 0, 0}).sealed(), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.bytes), c.plans) << c.what;
}

TEST(SequencerBlob, TheCurrentPlanIsTakenOnlyFromAOnePlanValue)
{
    const SequencerPlan plan{u"", {{5000, 200, 100}}};
    SequencerPlan out;
    const std::vector<uint8_t> onePlan = Blob().words({1, 0, 1, 5000, 200, 100}).sealed();
    ASSERT_TRUE(CurrentPlanFromProfileValue(onePlan.data(), onePlan.size(), out));
    EXPECT_EQ(out, plan);

    const std::vector<uint8_t> twoPlans = Blob().words({2, 0, 0, 0, 0}).sealed();
    const std::vector<uint8_t> noPlans = Blob().words({0}).sealed();
    const std::vector<uint8_t> headerOnly(onePlan.begin(), onePlan.begin() + 32);
    for (const std::vector<uint8_t>* v : {&twoPlans, &noPlans, &headerOnly}) {
        SequencerPlan untouched = plan;
        EXPECT_FALSE(CurrentPlanFromProfileValue(v->data(), v->size(), untouched));
        EXPECT_EQ(untouched, plan);
    }
    EXPECT_FALSE(CurrentPlanFromProfileValue(nullptr, 0, out));
}
