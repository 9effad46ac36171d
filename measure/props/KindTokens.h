// The catalogue tokens of MeasureKind and ValueKind, hooked into the JSON conversions.
#pragma once

#include "measure/shapes/MeasureKind.h"

#include <nlohmann/json.hpp>

#include <cstdint>

// How a Lua-computed value is read and shown.
enum class ValueKind : uint8_t {
    Real = 0,
    Length = 1,
    Angle = 2,
    Area = 3,
    Percent = 4,
    Bool = 5,
    String = 6,
};

// The localisation key under which the Lua object dialog shows a value kind ("" outside 0..6).
const char* ValueKindDisplayKey(ValueKind kind);

// A kind without a token (1, 9, 26, 43, anything outside the table) becomes "NONE"; a value
// that is not exactly a token (case included; numbers, null, objects) reads as 0.
void to_json(nlohmann::json& j, const MeasureKind& kind);
void from_json(const nlohmann::json& j, MeasureKind& kind);
// A value kind outside 0..6 becomes "real"; anything but a token reads as 0.
void to_json(nlohmann::json& j, const ValueKind& kind);
void from_json(const nlohmann::json& j, ValueKind& kind);
