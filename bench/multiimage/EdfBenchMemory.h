// Peak resident memory of one fusion, measured in a fresh process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Starts a measurement: the peak is reset to the current resident size.
void EdfBenchPeakReset();
// Bytes the resident size rose above its size at the reset, at its highest.
uint64_t EdfBenchPeakRise();

// Runs this program again with `args` and returns the number it prints on its
// standard output (0 when it fails): a child's heap holds nothing of earlier
// runs, so its peak is the fusion's own.
uint64_t EdfBenchRunChild(const std::vector<std::string>& args);
