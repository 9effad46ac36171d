// GigeModels: the model records and enumeration records of discovered GigE cameras.
#pragma once

#include "sdk/device/ModelRecord.h"
#include "sdk/device/gige/GCamInfo.h"

#include <string>
#include <string_view>

namespace pelmora::gige {

// What enumeration lists for one camera.
struct GigeDeviceRecord {
    std::u16string displayName; // at most 63 characters
    std::u16string id;          // "~" and the camera id, at most 63 characters
    const ModelRecord* model = nullptr;
};

constexpr size_t kRecordTextChars = 63;
constexpr size_t kModelNameChars = 127;

// UTF-8 bytes as UTF-16, at most maxChars code units; bytes that are not
// UTF-8 become U+FFFD.
std::u16string WideText(std::string_view utf8, size_t maxChars);

// The model record of a description. Records live in one list for the life
// of the library and are shared by cameras whose records are equal, so the
// pointer stays valid and comparable.
const ModelRecord* InternModelRecord(const GCamInfo& info);

// Display name (name, else display model, else model) and id of a camera.
GigeDeviceRecord MakeDeviceRecord(const GCamInfo& info, const ModelRecord* model);

} // namespace pelmora::gige
