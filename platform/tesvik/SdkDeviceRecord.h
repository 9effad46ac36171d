// The camera SDK's enumeration record, as its exported enumerate functions fill it.
#pragma once

#include <cstddef>
#include <cstdint>

struct SdkDeviceRecord {
    char16_t displayName[64];
    char16_t id[64];
    const void* model;
};
static_assert(sizeof(SdkDeviceRecord) == 264);
static_assert(offsetof(SdkDeviceRecord, model) == 256);

// The SDK never reports more devices than this in one enumeration.
inline constexpr uint32_t SdkMaxDevices = 128;

// "<prefix>_EnumV2" as the SDK exports it.
using PfnSdkEnumV2 = uint32_t (*)(SdkDeviceRecord* records);
