// Colour composite arithmetic: channel levels, tinted saturating sums, Best Fit, channel tests.
#pragma once

#include "image/PackedDib.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Size and depth every channel of one composite shares. bitsPerChannel 8 keeps 24-bit pixels;
// 10, 12, 14 or 16 keep three 16-bit components a pixel (storageBits 48).
struct CompositeFormat {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerChannel = 8;
    int32_t storageBits = 24;
};

// One channel of a composite. In image mode image is the source window's own block (read in
// place, never freed here); in live mode it points at owned (a captured frame) or is null
// while the channel waits for its frame.
struct CompositeChannel {
    std::u16string name;
    const PackedDib* image = nullptr;
    PackedDibPtr owned;
    int32_t brightness = 50;
    int32_t contrast = 50;
    int32_t gamma = 50;
    bool inList = false;
    uint32_t colour = 0xFFFFFF; // COLORREF 0x00BBGGRR
    int32_t xOffset = 0;
    int32_t yOffset = 0; // + moves the channel up (rows are stored bottom-up)
    bool background = false;
    bool enabled = true;
    double pixelScale = 0;
    int32_t autoExposure = 0;
    uint32_t exposureTime = 0; // microseconds
    uint32_t gain = 0;
    std::u16string dyeName;

    bool pending() const { return image == nullptr; }
    // Auto with time and gain 0, or manual with both set.
    bool exposureValid() const
    {
        return autoExposure ? exposureTime == 0 && gain == 0 : exposureTime != 0 && gain != 0;
    }
};

// Longest dye name a channel holds (characters, without terminator).
inline constexpr size_t MaxChannelDyeName = 200;

// What one composition reads and writes.
struct CompositeModel {
    CompositeFormat format;
    bool live = false;
    std::vector<CompositeChannel> channels;
    int32_t brightness = 50;
    int32_t contrast = 50;
    int32_t gamma = 50;
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    bool bestFitPending = false;
    // Live mode: the newest camera frame (24-bit), shown by the first pending channel.
    PackedDibPtr liveFrame;
    PackedDibPtr result;
    double resultPixelScale = 0;
};

struct BestFitValues {
    int32_t brightness = 50;
    int32_t contrast = 50;
    int32_t gamma = 50;
};

// The combined level table of brightness, contrast and gamma (0..100, 50 neutral) for
// bitsPerChannel: 2^bits entries, each 0..2^bits - 1.
std::vector<uint16_t> BuildLevelTable(int32_t bitsPerChannel, int32_t brightness, int32_t contrast,
                                      int32_t gamma);
inline bool IsNeutralLevels(int32_t b, int32_t c, int32_t g)
{
    return b == 50 && c == 50 && g == 50;
}

// Applies the levels to image in place. False (image unchanged) without an image, or for an
// 8-bit composite when the image is neither 8 nor 24 bits. Deep components above the
// composite's maximum are taken as that maximum.
bool AdjustImageLevels(const CompositeFormat& format, PackedDib* image, int32_t brightness,
                       int32_t contrast, int32_t gamma);

// Adds one channel, shifted, tinted and adjusted, into the model's result. liveFrameFree is
// shared by one composition pass: only the first pending live channel shows the live frame.
bool AddTintedChannel(CompositeModel& model, const CompositeChannel& channel, bool& liveFrameFree);
// Rebuilds the result from every enabled channel in the list, then the global levels.
void Compose(CompositeModel& model);

// A zeroed result for the format: 24-bit, or bit count 3n with 48-bit rows.
PackedDibPtr AllocateCompositeResult(const CompositeFormat& format);

bool LuminanceHistogram256(const PackedDib* image, std::array<uint32_t, 256>& counts);
BestFitValues ComputeBestFit(const PackedDib* image);

// An 8-bit image with the identity grey palette, or 24, 30, 36, 42 or 48 bits.
bool IsGreyOrRgbDib(const PackedDib* image);

// Multiplies raw rows (24-bit, or 48-bit for more than 8 bits a channel) by a colour in place;
// stride is the row's byte count (0: the packed 4-byte-aligned stride).
void TintDibPixels(uint8_t* pixels, int32_t width, int32_t height, int32_t bitsPerChannel,
                   uint32_t colour, int64_t stride = 0);
