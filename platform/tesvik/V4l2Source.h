// V4l2Source: a kernel video device (UVC camera, webcam) as a capture source: mmap streaming
// on the library's thread, frames converted from YUYV, MJPEG, NV12 or GREY.
#pragma once

#include "platform/tesvik/CaptureSource.h"
#include "platform/tesvik/V4l2FrameSizes.h"

#include <memory>
#include <string>
#include <vector>

class V4l2Source {
public:
    // Null when the device does not open or delivers no format the library reads. While it
    // streams, the device's still button is reported to the program's window (programNotify)
    // as the vendor-property notice asking for a picture.
    static std::unique_ptr<CaptureSource> Open(const std::u16string& path, TesvikNotify notify,
                                               TesvikMessages messages,
                                               TesvikNotify programNotify = {});
    // A node opened elsewhere, set to format, with its kernel calls through ioctlFn (a device
    // stood in for by tests); the source owns fd from here on.
    static std::unique_ptr<CaptureSource> Adopt(int fd, const v4l2_format& format,
                                                V4l2IoctlFn ioctlFn, TesvikNotify notify,
                                                TesvikMessages messages);
};

// A capture device of the kernel: its node and the name it gives.
struct V4l2DeviceEntry {
    std::string path;
    std::string name;
};
// The /dev/video* nodes that capture video, in node order.
std::vector<V4l2DeviceEntry> EnumerateV4l2Devices();
