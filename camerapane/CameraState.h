// CameraState: the one record every camera panel looks at, with its kinds and bit sets.
#pragma once

#include "camerapane/CameraModelRecord.h"

#include <array>
#include <cstdint>

class CameraControl;

// What kind of source the live window has attached to the pane.
namespace CameraKind {
inline constexpr int32_t None = 0;
inline constexpr int32_t Sdk = 1;
inline constexpr int32_t Network = 2;
inline constexpr int32_t DirectShow = 3;
inline constexpr int32_t VideoFile = 4;
inline constexpr int32_t Broadcast = 5;
inline constexpr int32_t Url = 6;
} // namespace CameraKind

// Bits of CameraState::stateFlags. The notification bits are only ever cleared, so that the
// clearing call reaches every panel.
namespace CameraStateFlags {
inline constexpr uint32_t Recording = 0x1;
inline constexpr uint32_t VideoResized = 0x2; // notification
inline constexpr uint32_t StillPending = 0x4;
inline constexpr uint32_t TimeLapse = 0x8;
inline constexpr uint32_t Broadcasting = 0x10;
inline constexpr uint32_t PropertyDialogClosed = 0x20;   // notification
inline constexpr uint32_t SourceClosing = 0x40;          // notification
inline constexpr uint32_t TriggerReset = 0x80;           // notification
inline constexpr uint32_t PropertyDialog2Closed = 0x100; // notification
inline constexpr uint32_t LiveStack = 0x200;
inline constexpr uint32_t LiveStitch = 0x400;
inline constexpr uint32_t LiveEdf = 0x800;

// Masks panels test to grey out controls while an activity runs.
inline constexpr uint32_t BusyAll = 0xE1D;
inline constexpr uint32_t BusyNoTimeLapse = 0xE15;
inline constexpr uint32_t BusyNoStill = 0xE19;
inline constexpr uint32_t BusyNoStillNoTimeLapse = 0xE11;
} // namespace CameraStateFlags

// Vendor property sets of a DirectShow/UVC device (kind 3).
namespace DirectShowVendorFlags {
inline constexpr uint32_t Fbs = 0x1;
inline constexpr uint32_t His = 0x2;
inline constexpr uint32_t His2To9 = 0x4;
inline constexpr uint32_t Sam = 0x8;
inline constexpr uint32_t His10 = 0x10;
inline constexpr uint32_t His11 = 0x20;
inline constexpr uint32_t HisAf = 0x40;
inline constexpr uint32_t HisAfMotor = 0x80;
inline constexpr uint32_t HisA547 = 0x100;
} // namespace DirectShowVendorFlags

// Size of a network camera's device record.
inline constexpr size_t NetworkDeviceRecordSize = 1672;

// The camera the live window has open, as the panels see it. The pane owns the one instance;
// panels hold pointers to its members and never copy it.
struct CameraState {
    int32_t kind = CameraKind::None;
    uint64_t captureHandle = 0;
    CameraControl* cameraInterface = nullptr;
    uint32_t stateFlags = 0;
    int32_t colorMode = 1; // 1 colour, 0 monochrome
    std::array<uint8_t, NetworkDeviceRecordSize> networkInfo{};
    ModelRecord modelInfo{};
    uint32_t vendorFlags = 0;
    // Which format panel the camera needs (0 none, 1 bit depth, 2 pixel format): the current
    // value and the one before the last attach.
    std::array<uint8_t, 2> formatType{1, 1};
};

// The nine member pointers a panel is built with, in the record's order.
struct CameraStateRefs {
    int32_t* kind;
    uint64_t* captureHandle;
    CameraControl** cameraInterface;
    uint32_t* stateFlags;
    int32_t* colorMode;
    std::array<uint8_t, NetworkDeviceRecordSize>* networkInfo;
    ModelRecord* modelInfo;
    uint32_t* vendorFlags;
    std::array<uint8_t, 2>* formatType;

    static CameraStateRefs Of(CameraState& s)
    {
        return {&s.kind,        &s.captureHandle, &s.cameraInterface, &s.stateFlags, &s.colorMode,
                &s.networkInfo, &s.modelInfo,     &s.vendorFlags,     &s.formatType};
    }
};

// The state after a set or clear of bits (no test whether anything changed).
inline uint32_t ApplyStateFlags(uint32_t flags, bool set, uint32_t bits)
{
    return set ? flags | bits : flags & ~bits;
}
