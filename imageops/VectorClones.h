// ORB_VECTOR_CLONES: builds a pixel loop for AVX2 as well and picks it at load time on CPUs that
// have it.
#pragma once

// The baseline build targets plain x86-64 (SSE2), where 32-bit multiplies and
// byte widening are emulated; the AVX2 clone does them in one instruction.
// Results are the same: the loops use integer arithmetic or exactly rounded
// float operations without contraction.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) &&                             \
    !defined(__SANITIZE_ADDRESS__)
#define ORB_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ORB_VECTOR_CLONES
#endif
