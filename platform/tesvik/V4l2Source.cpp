// V4l2Source: kernel video devices are not read yet; opening one gives no source.
#include "platform/tesvik/V4l2Source.h"

std::unique_ptr<CaptureSource> V4l2Source::Open(const std::u16string&, TesvikNotify, TesvikMessages)
{
    return nullptr;
}
