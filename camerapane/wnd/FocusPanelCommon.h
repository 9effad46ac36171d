// What the focus panels share: the focus modes, the network parameters of focus position and
// mode, and a slider moved without announcing it.
#pragma once

#include <QSignalBlocker>
#include <QSlider>

#include <cstdint>

namespace FocusPanel {

// Focus modes, the same on every road.
inline constexpr int32_t ModeManual = 0;
inline constexpr int32_t ModeAuto = 1;
inline constexpr int32_t ModeOnce = 2;

// Network parameters: focus position and mode. Their entries in the device record carry the
// range (position) and the locks (a disabled entry cannot be written).
inline constexpr uint32_t NetFocusPosition = 25;
inline constexpr uint32_t NetFocusMode = 26;

inline void SetQuietly(QSlider* slider, int value)
{
    const QSignalBlocker block(slider);
    slider->setValue(value);
}

} // namespace FocusPanel
