// Image blocks opened by the image-file library, owned until freed back to it.
#pragma once

#include "image/PackedDib.h"
#include "platform/imgora/Imgora.h"

#include <memory>

struct ImgoraBlockFree {
    void operator()(PackedDib* dib) const noexcept { Imgora_Free(dib); }
};
using ImgoraBlockPtr = std::unique_ptr<PackedDib, ImgoraBlockFree>;
