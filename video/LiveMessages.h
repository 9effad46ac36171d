// Message numbers of the live window and what travels with them.
#pragma once

#include <cstdint>

namespace LiveMsg {
// To the live frame.
inline constexpr uint32_t DeviceSelected = 1149; // block: StreamRecord
inline constexpr uint32_t VideoFile = 1150;      // block: QString path or URL; wParam 0 file, 1 URL
inline constexpr uint32_t OpenSource = 1130;
// The magnification table or its active entry changed (from the main frame).
inline constexpr uint32_t MagnificationChanged = 1138;
// An overlay page applied (from the main frame): wParam 1 geometry, 2 text, 3 capture.
inline constexpr uint32_t OverlayChanged = 1926;
// Posted by the capture library to the live view.
inline constexpr uint32_t CaptureState = 1126;
inline constexpr uint32_t CameraEvent = 1128; // wParam: event code (signed)
inline constexpr uint32_t VideoSize = 1131;
inline constexpr uint32_t FrameArrived = 2124;
inline constexpr uint32_t StillDone = 2125; // lParam: the still's mode
// To the main frame.
inline constexpr uint32_t KindVideo = 1132;
inline constexpr uint32_t VideoOpenFailed = 1429; // block: QString title; wParam: HRESULT
inline constexpr uint32_t CameraLost = 1430;      // block: QString title; wParam: event code
} // namespace LiveMsg

// Camera events that end an SDK camera's capture: error, disconnected, no frame or no packet
// within the time-out.
inline bool IsCaptureEndingEvent(int32_t code)
{
    return code == 0x80 || code == 0x81 || code == 0x82 || code == 0x85;
}
