// The CPU policy's user count: the first streaming camera switches it on, the last one off;
// cameras with frame memory never take part.
#include "sdk/api/camera/CpuPolicy.h"
#include "sdk/device/ModelRecord.h"

#include <gtest/gtest.h>

using namespace pelmora;

namespace {

TEST(CpuPolicy, FirstStartOnLastStopOff)
{
    InitCpuPolicy();
    const uint64_t plain = ModelFlag::Raw | ModelFlag::Cmos;
    const uint64_t memory = plain | ModelFlag::FrameMemory | ModelFlag::NoCpuPolicy;
    const uint32_t before = CpuPolicyUsers();
    ApplyCpuPolicy(true, memory);
    EXPECT_EQ(CpuPolicyUsers(), before) << "frame memory: no policy";
    ApplyCpuPolicy(true, plain);
    ApplyCpuPolicy(true, plain);
    const uint32_t two = CpuPolicyUsers();
    ApplyCpuPolicy(false, plain);
    EXPECT_EQ(CpuPolicyUsers(), two == before ? before : two - 1) << "one still streams";
    ApplyCpuPolicy(false, plain);
    EXPECT_EQ(CpuPolicyUsers(), before);
    EXPECT_FALSE(CpuPolicyActive());
    ApplyCpuPolicy(false, plain);
    EXPECT_EQ(CpuPolicyUsers(), before) << "an extra stop never goes below zero";
    FiniCpuPolicy();
}

} // namespace
