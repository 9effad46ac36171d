// ExportMacros: marks the functions the shared library exports with C linkage.
#pragma once

#define PELMORA_EXPORT extern "C" __attribute__((visibility("default")))
