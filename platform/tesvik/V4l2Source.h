// V4l2Source: a kernel video device (UVC camera, webcam) as a capture source.
#pragma once

#include "platform/tesvik/CaptureSource.h"

#include <memory>
#include <string>

class V4l2Source {
public:
    // Null when the device does not open or delivers no format the library reads.
    static std::unique_ptr<CaptureSource> Open(const std::u16string& path, TesvikNotify notify,
                                               TesvikMessages messages);
};
