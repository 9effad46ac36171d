// Command and timer numbers of the live window's recording, time-lapse and status duties.
#pragma once

#include <cstdint>

namespace LiveCmd {
inline constexpr uint32_t Record = 30823;
inline constexpr uint32_t BatchRecord = 31452;
inline constexpr uint32_t TimeLapse = 30844;
inline constexpr uint32_t Freeze = 31246;
inline constexpr uint32_t PlayPause = 31597;
inline constexpr uint32_t WatermarkMove = 31051;
inline constexpr uint32_t WatermarkMoveZero = 31052;
inline constexpr uint32_t WatermarkRotate = 31049;
inline constexpr uint32_t WatermarkRotateZero = 31050;
inline constexpr uint32_t DriverPage0 = 30801;
inline constexpr uint32_t DriverPage1 = 30802;
inline constexpr uint32_t SourceFolder = 140; // the capture status pane
inline constexpr uint32_t Diagnose = 31055;
inline constexpr uint32_t St4 = 31402; // the ST4 guiding window, a toggle
} // namespace LiveCmd

namespace LivePane {
inline constexpr uint32_t CaptureStatus = 140;
inline constexpr uint32_t FrameRate = 173;
inline constexpr uint32_t Offsets = 31261;
inline constexpr uint32_t LiveSize = 147;
inline constexpr uint32_t Calibration = 31262;
inline constexpr uint32_t Temperature = 31260;
} // namespace LivePane

namespace LiveTimer {
inline constexpr uint32_t TimeLapse = 3;
inline constexpr uint32_t KeepAwake = 62;
inline constexpr uint32_t SeekSlider = 63;
inline constexpr uint32_t Status = 64;
inline constexpr uint32_t Temperature = 65;
inline constexpr uint32_t NextBatchRecording = 66;
inline constexpr uint32_t StillWait = 67;
} // namespace LiveTimer

namespace LiveMsgs {
inline constexpr uint32_t TimeLapse = 1326; // wParam 0 stop, 1 a capture failed
inline constexpr uint32_t ShowCameraPane = 1927;
} // namespace LiveMsgs

// Camera state bits the camera pane greys its controls by.
namespace CameraStateBit {
inline constexpr uint32_t Recording = 0x1;
inline constexpr uint32_t TimeLapse = 0x8;
} // namespace CameraStateBit
