// RowForms: the instruction sets a row kernel is built for, picked once at run time.
#pragma once

// Scalar: the plain per-element definition. Baseline: the plain x86-64 (SSE2) build.
// Sse4: 16 bytes at a time with byte shuffles. Avx2: 32 bytes at a time. Avx512: 64 bytes at
// a time (AVX-512 F and BW) where a kernel has such a form; the others run their AVX2 form.
enum class RowForm { Scalar, Baseline, Sse4, Avx2, Avx512 };

// Every form, for tests that hold each one against Scalar.
constexpr RowForm kRowForms[] = {RowForm::Scalar, RowForm::Baseline, RowForm::Sse4, RowForm::Avx2,
                                 RowForm::Avx512};

// True when the CPU runs the form.
bool RowFormAvailable(RowForm form);

// The fastest form the CPU runs.
RowForm BestRowForm();
