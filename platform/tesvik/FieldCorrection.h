// FieldCorrection: the capture library's own dark-field or flat-field correction for sources
// whose device has none: a correction frame averaged from live frames, taken off (dark) or
// divided into (flat) every 24-bit frame while on, and kept as a 24-bit bitmap file.
#pragma once

#include "platform/tesvik/TesvikFrame.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class FieldCorrection {
public:
    enum class Kind { Dark, Flat };
    explicit FieldCorrection(Kind kind) : m_kind(kind) {}

    // Averages the next `frames` frames (1..255) into a new correction frame.
    void Capture(int32_t frames);
    void SetEnabled(bool on);
    bool Enabled() const;
    bool Present() const;
    // Corrects a frame in place, or adds it to a capture in progress.
    void Apply(TesvikFrame& frame);

    // The correction frame as a 24-bit bitmap file (UTF-8 name). Import: 0; E_INVALIDARG when
    // the file is no 24-bit bitmap or has another size than the frames (width, height) the
    // source delivers; E_FAIL when it cannot be read. Export: 0, E_UNEXPECTED without a frame,
    // E_FAIL when it cannot be written.
    int32_t Import(const std::string& path, int32_t width, int32_t height);
    int32_t Export(const std::string& path) const;

private:
    void Correct(TesvikFrame& frame);

    const Kind m_kind;
    mutable std::mutex m_mutex;
    bool m_enabled = false;
    int32_t m_width = 0, m_height = 0;
    std::vector<uint8_t> m_frame; // top-down BGR, width * 3 bytes a row, empty when none
    std::vector<float> m_gain;    // flat field: the factor of each sample
    int32_t m_toCapture = 0, m_captured = 0;
    std::vector<uint32_t> m_sum;
};
