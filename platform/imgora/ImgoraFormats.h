// Image-file library interface: format descriptions and the option store's start and end.
#pragma once

#include <cstdint>

// Flag of ImgoraFmtInfo: the format can carry a measurement blob.
inline constexpr uint32_t ImgoraFmtHoldsMeasurements = 0x200;

// What the library says of one format id of its extension table.
struct ImgoraFmtInfo {
    const char16_t* name;        // short display name ("PNG")
    const char16_t* description; // longer text for lists and filters
    uint32_t flags;
};

// The record of a format id of Imgora_ExtFmt; null for an id the library does not have.
const ImgoraFmtInfo* Imgora_GetFmtInfo(int32_t fmt);

// Once at start-up and once at exit: where the library keeps its per-format options (the
// registry root handle value, company and product).
void iopt_init(uint64_t registryRoot, const char16_t* company, const char16_t* product);
void iopt_fini();
// True between iopt_init and iopt_fini.
bool iopt_initialised();
