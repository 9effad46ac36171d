// The camera-menu entry of a device, network camera or stream as it travels to the live window
// (messages 1427 and 1149).
#pragma once

#include <QString>

#include <cstdint>

struct StreamRecord {
    QString address;
    QString display;
    int32_t kind = 0; // CameraKind: 1 SDK camera, 2 network camera, 3 UVC device; 4..6 files
    int32_t subKind = 0;
    int64_t model = 0; // the SDK's model record, SDK cameras only
};
