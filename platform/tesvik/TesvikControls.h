// The capture library's control calls: a video device's own controls (exposure, gain, white
// balance, flips …) read and written by the kernel's control number.
#pragma once

#include "platform/tesvik/TesvikSource.h"

#include <cstdint>

// What a control accepts, as the device reports it.
struct TesvikControlRange {
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t step = 0;
    int32_t defaultValue = 0;
    // 0x1: the device has it but ignores writes now (another control rules it);
    // 0x2: read only.
    uint32_t flags = 0;
};

namespace TesvikControlFlags {
inline constexpr uint32_t Inactive = 0x1;
inline constexpr uint32_t ReadOnly = 0x2;
} // namespace TesvikControlFlags

// HRESULT: S_OK, E_NOTIMPL when the source has no such control (or no controls at all),
// E_FAIL when the device refuses.
int32_t tesvik_query_control(TesvikHandle handle, uint32_t id, TesvikControlRange* range);
// S_OK when the menu control offers that item.
int32_t tesvik_query_menu(TesvikHandle handle, uint32_t id, uint32_t index);
int32_t tesvik_get_control(TesvikHandle handle, uint32_t id, int32_t* value);
int32_t tesvik_put_control(TesvikHandle handle, uint32_t id, int32_t value);
