// What the EDF engine asks of the machine: processor count and physical memory.
#pragma once

#include <cstdint>

// Processors the calling thread may run on (its CPU affinity), at least 1.
int EdfProcessorCount();
// Bytes of physical memory, 0 when unknown.
uint64_t EdfPhysicalMemoryBytes();
