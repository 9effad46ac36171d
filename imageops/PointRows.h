// PointRows: point operations on runs of bytes (a 256-entry table, an inversion), in one form
// per instruction set.
#pragma once

#include "imageops/RowForms.h"

#include <cstdint>

// The baseline (SSE2) build has no byte shuffle and looks the table up byte by byte; the AVX-512
// form runs the AVX2 one (the lookup is bound by memory already).

// Every byte p[i] of p[0 .. n) whose byte keep[i % 4] is 0 becomes table[p[i]]; the others
// stay (keep = {0, 0, 0, 0} maps every byte; {0, 0, 0, 1} leaves the fourth byte of 32-bit
// pixels). Picks the fastest form.
void MapBytes(const uint8_t table[256], uint8_t* p, int64_t n, const uint8_t keep[4]);
void MapBytesForm(RowForm form, const uint8_t table[256], uint8_t* p, int64_t n,
                  const uint8_t keep[4]);

// p[i] ^= pattern[i % 4] for p[0 .. n): {255, 255, 255, 255} inverts every byte.
void XorBytes(uint8_t* p, int64_t n, const uint8_t pattern[4]);
void XorBytesForm(RowForm form, uint8_t* p, int64_t n, const uint8_t pattern[4]);
