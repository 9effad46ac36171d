// RowForms: the CPU's instruction sets, asked once.
#include "imageops/RowForms.h"

bool RowFormAvailable(RowForm form)
{
    switch (form) {
    case RowForm::Scalar:
    case RowForm::Baseline:
        return true;
#if defined(__x86_64__) && defined(__GNUC__)
    // Built only for x86-64 with GNU-style compilers; elsewhere the vector forms reach default and
    // report false.
    case RowForm::Sse4:
        return __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("ssse3");
    case RowForm::Avx2:
        return __builtin_cpu_supports("avx2");
    case RowForm::Avx512:
        // Foundation alone lacks 512-bit byte and word operations, so a CPU without BW falls back
        // to Avx2.
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#endif
    default:
        return false;
    }
}

RowForm BestRowForm()
{
    // Tested widest first, so the first hit wins; Scalar is never chosen. Initialisation is
    // thread-safe and runs once.
    static const RowForm best = RowFormAvailable(RowForm::Avx512) ? RowForm::Avx512
                                : RowFormAvailable(RowForm::Avx2) ? RowForm::Avx2
                                : RowFormAvailable(RowForm::Sse4) ? RowForm::Sse4
                                                                  : RowForm::Baseline;
    return best;
}
