// Every window-message number the program posts or sends, and the records that travel with them.
#pragma once

#include "video/StreamRecord.h"

#include <QString>

#include <cstdint>

// Numbers are the same in every file of the program; a heap block that travels with a
// message belongs to the receiver (platform/win frees it on every road it is not taken).
namespace Msg {
// To the main frame.
inline constexpr uint32_t OpenPath = 1125;  // block: QString path
inline constexpr uint32_t KindVideo = 1132; // wParam 1 activate, 2 lay out again
inline constexpr uint32_t KindBrowse = 1133;
inline constexpr uint32_t KindImage = 1134;
inline constexpr uint32_t KindThumbnail = 1161;
inline constexpr uint32_t KindStitch = 1162;
inline constexpr uint32_t KindEdf = 1163;
inline constexpr uint32_t KindCompare = 1166;
inline constexpr uint32_t KindDatabase = 1167;
inline constexpr uint32_t ChildDestroyed = 1325;
inline constexpr uint32_t MagnificationChanged = 1138;
inline constexpr uint32_t MosaicImage = 1141; // block: PackedDibPtr
inline constexpr uint32_t UpdateCommandUi = 1145;
inline constexpr uint32_t ColourComposite = 1146;
inline constexpr uint32_t CameraRegionShown = 1152;
inline constexpr uint32_t LiveResolution = 1153;
inline constexpr uint32_t LiveFlip = 1154;
inline constexpr uint32_t StitchImagesDone = 1155;
inline constexpr uint32_t StitchFilesDone = 1156;
inline constexpr uint32_t HdrDone = 1159;
inline constexpr uint32_t RescanDevices = 1164;
inline constexpr uint32_t RunDownloadedUpdate = 1165; // accepted only from inside the program
inline constexpr uint32_t DatabaseAutoConnect = 1170;
inline constexpr uint32_t UnitListChanged = 1230;
inline constexpr uint32_t StatusPaneMenu = 1324;
inline constexpr uint32_t CameraListChanged = 1426; // lParam 1: refill
inline constexpr uint32_t OpenStream = 1427;        // block: StreamRecord
inline constexpr uint32_t OpenVideo = 1428; // block: QString path or URL; wParam 0 file, 1 URL
inline constexpr uint32_t VideoOpenFailed = 1429; // block: QString path; wParam error code
inline constexpr uint32_t LiveCameraLost = 1430;  // block: QString title; wParam event code
inline constexpr uint32_t CameraPaneRebuild = 1524;
inline constexpr uint32_t CloseImageFrames = 1924; // wParam: frame to spare, or 0
inline constexpr uint32_t OverlayPage = 1926;
inline constexpr uint32_t ShowPane = 1927; // wParam: pane id, or -1 for the bars
inline constexpr uint32_t SerFrameIndex = 1930;
inline constexpr uint32_t EdfStatus = 1933;         // block: QString text or none
inline constexpr uint32_t EdfResult = 2028;         // block: PackedDibPtr (+ EdfResultRecord)
inline constexpr uint32_t CaptureSaveFailed = 2126; // block: QStringList file name, reason
// A time-lapse series' still could not be saved: wParam the series, block QStringList file
// name, reason, count of the series' stills saved.
inline constexpr uint32_t CaptureSeriesFailed = 2127;
inline constexpr uint32_t CaptureData = 2137;
inline constexpr uint32_t AviWriterEnded = 2139;

// From the main frame to other windows.
inline constexpr uint32_t ViewLoadPath = 1125;
inline constexpr uint32_t CancelMode = 1144;
inline constexpr uint32_t CompositeEnded = 1147;
inline constexpr uint32_t LiveOpenStream = 1149;
inline constexpr uint32_t LiveOpenPath = 1150;

// Posted by the capture library to the live window (numbers given to it at start-up).
inline constexpr uint32_t CaptureState = 1126;
inline constexpr uint32_t ProgressA = 1127;
inline constexpr uint32_t CameraEvent = 1128;
inline constexpr uint32_t VideoSize = 1131;
inline constexpr uint32_t ProgressB = 1137;
inline constexpr uint32_t RenameRequest = 1523;
inline constexpr uint32_t ViewRedraw = 2124;
inline constexpr uint32_t CaptureRequest = 2125;
inline constexpr uint32_t VendorProperty = 2138;
} // namespace Msg

// Registered by name as the program starts: the property grid's edit dialog and its name
// editing (numbers from 0xC000, see RegisterWindowMessage).
extern const uint32_t MsgPropertyEditDlg;
extern const uint32_t MsgPropertyEditName;

// Timer ids of the main frame: the staggered device-change timers.
namespace TimerId {
inline constexpr uint32_t DeviceChange0 = 1164;
inline constexpr uint32_t DeviceChange1 = 1165;
inline constexpr uint32_t DeviceChange2 = 1166;
inline constexpr uint32_t DeviceChange3 = 1167;
inline constexpr uint32_t DeviceArrival = 1168;
} // namespace TimerId
