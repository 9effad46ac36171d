// Tests of the recording transport fake that the device-layer tests rely on.
#include "sdk/platform/RecordingTransport.h"

#include <gtest/gtest.h>

using namespace pelmora;

// Plays scripted answers through the transport fake and then checks the log it kept of the calls.
// Answers are queued per request code, so the write with 0x0B leaves both answers queued for 0x0A
// in place, and the reads then use these up in order. A responder function covers what the queue
// does not: a vendor request falls through to it once its queued answers are gone, and pipe reads
// and writes get their results from it too.
TEST(RecordingTransport, RecordsCallsInOrderAndPlaysQueuedAnswersPerRequest) {
    RecordingTransport t(0x00FF);
    t.Queue(0x0A, {HrOk, {0x12, 0x34, 0x56}});
    t.Queue(0x0A, {HrDeviceLost, {}});

    uint8_t out[2] = {0xAA, 0xBB};
    uint8_t in[2] = {};
    uint32_t got = 99;
    EXPECT_EQ(t.VenReq({kHostToDevice, 0x0B, 1, 2}, out, 2, &got, true), HrOk);
    EXPECT_EQ(got, 2u);
    // The answer is cut to the length asked for.
    EXPECT_EQ(t.VenReq({kDeviceToHost, 0x0A, 3, 4}, in, 2, &got, false), HrOk);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(in[0], 0x12);
    EXPECT_EQ(in[1], 0x34);
    t.Pause(7);
    EXPECT_EQ(t.VenReq({kDeviceToHost, 0x0A, 3, 4}, in, 2, &got, true), HrDeviceLost);
    EXPECT_EQ(got, 0u);
    // Queue empty again: success without data.
    EXPECT_EQ(t.VenReq({kDeviceToHost, 0x0A, 3, 4}, in, 2, &got, true), HrOk);
    EXPECT_EQ(got, 0u);

    const auto& calls = t.Calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].sent, (std::vector<uint8_t>{0xAA, 0xBB}));
    EXPECT_TRUE(calls[0].notifyLoss);
    EXPECT_TRUE(calls[1].sent.empty());
    EXPECT_FALSE(calls[1].notifyLoss);
    EXPECT_EQ(calls[2].kind, TransportCall::Kind::Pause);
    EXPECT_EQ(calls[2].milliseconds, 7u);
    // The log holds five entries, but the pause is not a vendor request, so four remain.
    EXPECT_EQ(t.VendorCalls().size(), 4u);
    EXPECT_EQ(t.Revision(), 0x00FF);
}

TEST(RecordingTransport, ResponderAnswersWhatTheQueueDoesNot) {
    RecordingTransport t;
    t.Queue(0x32, {HrOk, {1}});
    t.SetResponder([](const TransportCall& c) -> std::optional<ScriptedAnswer> {
        if (c.kind == TransportCall::Kind::ReadPipe)
            return ScriptedAnswer{HrOk, {9, 8, 7}};
        if (c.kind == TransportCall::Kind::WritePipe)
            return ScriptedAnswer{HrFail, {}};
        return ScriptedAnswer{HrOk, {5}};
    });
    uint8_t b = 0;
    t.VenReq({kDeviceToHost, 0x32, 0, 0}, &b, 1, nullptr, true);
    EXPECT_EQ(b, 1); // queued answer first
    t.VenReq({kDeviceToHost, 0x32, 0, 0}, &b, 1, nullptr, true);
    EXPECT_EQ(b, 5);
    uint8_t buf[8] = {};
    // A pipe read returns the byte count, 3 here although the buffer holds 8; a failure code comes
    // back in the same return value.
    EXPECT_EQ(t.ReadPipe(1, buf, sizeof(buf)), 3);
    EXPECT_EQ(buf[2], 7);
    EXPECT_EQ(t.WritePipe(2, buf, 4), HrFail);
    EXPECT_EQ(t.Calls().back().sent.size(), 4u);
}
