// What the colour composite hands its owner (the main frame) with message 1146.
#pragma once

#include "image/PackedDib.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <mutex>

namespace CompositeMsg {
// Sent to the owner: wParam the notice; lParam 0 show or update the result, 1 release the
// result window, 2 release every window the composite locked.
inline constexpr uint32_t Result = 1146;
// Posted by the live worker to the dialog: wParam 1 Best Fit set new global values, 0 a
// composition is finished.
inline constexpr uint32_t Composed = 2024;
} // namespace CompositeMsg

struct CompositeResultNotice {
    // The image window that shows the result (the owner writes it back), null at first.
    QPointer<QWidget> resultView;
    const PackedDib* result = nullptr;
    double pixelScale = 0;
    // Live mode: held while the result is copied.
    std::mutex* lock = nullptr;
};
