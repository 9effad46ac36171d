// LabelCanvas: stamps short text labels into 24-bit and deep-colour images.
#pragma once

#include "image/PackedDib.h"

#include <QFont>
#include <QSize>

#include <optional>
#include <string_view>

// A short-lived stamping context for one target image. Made by
// CreateLabelCanvas; an empty canvas (no suitable target, no font) ignores
// every DrawLabel. The target must outlive the canvas.
class LabelCanvas {
public:
    bool IsEmpty() const { return !target_; }

    // Size in pixels of text drawn as one line with the canvas font; empty
    // for an empty canvas or text.
    QSize MeasureLabel(std::u16string_view text) const;

    // Stamps text centred on (x, y), given in the target's stored-row
    // coordinates (row 0 = bottom row): its lower-left corner lands at
    // (x - w / 2, y - h / 2). Every pixel the text covers is set to colour
    // (0x00BBGGRR), or XOR-ed with white when xorMode is set. Parts outside
    // the image are clipped. Deep-colour targets get each colour byte scaled
    // to the image's significant bits.
    void DrawLabel(std::u16string_view text, int32_t x, int32_t y, uint32_t colour, bool xorMode);

private:
    friend void CreateLabelCanvas(LabelCanvas& canvas, PackedDib* target);
    PackedDib* target_ = nullptr;
    std::optional<QFont> font_;
};

// Prepares canvas for stamping into target: the system's general font drawn
// without antialiasing, so each pixel is either text or not. Leaves the
// canvas empty when target is null, not a 24-bit or deep-colour BI_RGB image,
// or no GUI application (and so no font) exists.
void CreateLabelCanvas(LabelCanvas& canvas, PackedDib* target);
