// CpuPolicy: keeping the processors responsive while a camera streams: a low wake-up latency
// request to the kernel, or an idle-priority thread that keeps one processor out of deep sleep.
#pragma once

#include <cstdint>

namespace pelmora {

// At library load: the latency request needs /dev/cpu_dma_latency to be writable; where it is
// not, policy 1 falls back to the idle thread (policy 2). Never an error.
void InitCpuPolicy();
// At unload: ends the idle thread.
void FiniCpuPolicy();
// A camera starts (true) or stops (false) streaming; the first start switches the policy on
// and the last stop off. Models with flag 0x2000000 never take part; policy 2 also leaves out
// models with flag 0x1000000 and machines with one processor.
void ApplyCpuPolicy(bool start, uint64_t modelFlags);
// Cameras streaming under the policy, for tests.
uint32_t CpuPolicyUsers();
// Whether the policy's effect is on now (latency request held or idle thread running).
bool CpuPolicyActive();

} // namespace pelmora
