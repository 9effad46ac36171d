// Runtime dispatch of vectorised loops: one body compiled for AVX2 and for the baseline.
#pragma once

// The clones' resolvers run while the program is loaded, before a thread-sanitizer runtime is
// up, so thread-sanitizer builds keep the baseline bodies only.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define PEL_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
// Loops of narrow integer lanes that gain from 512-bit vectors where the processor has them.
#define PEL_VECTOR_CLONES_WIDE __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define PEL_VECTOR_CLONES
#define PEL_VECTOR_CLONES_WIDE
#endif

// The kernels rely on loop vectorisation with run-time alias checks and scalar epilogues,
// which the cost model of an -O2 build refuses; files that include this header get the full
// cost model for their own functions.
#if defined(__OPTIMIZE__) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("vect-cost-model=dynamic")
#endif
