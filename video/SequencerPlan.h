// SequencerPlan: the exposure, gain and delay steps of triggered capture, and the binary record
// ("sequencer blob") that keeps plans in the profile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Who runs the plan: nobody, the application step by step, or the camera's own sequencer.
enum class SequencerMode : int32_t { Disabled = 0, Plan = 1, CameraSequencer = 2 };

// One step, 12 bytes in memory and in the record. Zero exposure or gain: the nearest earlier
// non-zero value of that field.
struct SequencerStep {
    uint32_t exposureTime = 0; // microseconds
    uint32_t gain = 0;         // the camera's gain units (low 16 bits)
    uint32_t delay = 0;        // milliseconds before the next trigger
    friend bool operator==(const SequencerStep&, const SequencerStep&) = default;
};
static_assert(sizeof(SequencerStep) == 12);

struct SequencerPlan {
    std::u16string name; // empty for the live window's current plan
    std::vector<SequencerStep> steps;
    friend bool operator==(const SequencerPlan&, const SequencerPlan&) = default;
};

inline constexpr size_t SequencerBlobHeaderSize = 36;

// Signature, MD5 over bytes 32..end, the plan count and the plans; never shorter than 36 bytes.
std::vector<uint8_t> WriteSequencerBlob(const std::vector<SequencerPlan>& plans);

// The plans of a record; empty unless signature, size and digest hold. Reading stops at the
// first field that does not lie inside the data; plans it did not reach stay empty.
std::vector<SequencerPlan> ReadSequencerBlob(const uint8_t* data, size_t size);

// The current plan of a camera model as the live window takes it over at open: only a value
// longer than the header's first 32 bytes that holds exactly one plan; otherwise nothing.
bool CurrentPlanFromProfileValue(const uint8_t* data, size_t size, SequencerPlan& plan);
