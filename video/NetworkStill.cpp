// Network stills: the hand-over from the library's thread, decoding, the camera's switches and
// the calibration scale.
#include "video/NetworkStill.h"

#include "image/ImageServices.h"
#include "platform/imgora/Imgora.h"
#include "platform/tesvik/MarkerPixels.h"
#include "platform/win/WindowMessages.h"

#include <cstring>

// Takes a still from the camera library's thread to an image and its scale. The callback copies
// the data and header into a message block and posts it with the still mode, so nothing refers to
// the library's buffer once it returns. Decoding turns that block into an image, and the switches
// then change its rows in place. The scale comes from the live geometry and the still's width
// alone.
void OnNetworkStillCallback(const void* data, int32_t length, const BitmapInfoHeader* header,
                            void* context)
{
    NetworkStillMessage still;
    // Only the length the library names is read: the size of a foreign block is not ours to
    // guess.
    if (data && length > 0) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        still.data.assign(bytes, bytes + length);
    }
    // Without a header the block keeps a zeroed one, which decoding reads as raw rows of width 0
    // and turns down.
    if (header)
        std::memcpy(&still.header, header, sizeof still.header);
    const int32_t mode = int32_t(reinterpret_cast<intptr_t>(context));
    PostMessage(TheImageServices().mainFrame, NetworkStillMessageId, uintptr_t(uint32_t(mode)),
                MakeMessageBlock<NetworkStillMessage>(std::move(still)));
}

PackedDibPtr DecodeNetworkStill(const NetworkStillMessage& still, bool* unsupported)
{
    if (unsupported)
        *unsupported = false;
    const BitmapInfoHeader& h = still.header;
    if (h.biCompression == NetworkStillJpeg) {
        if (still.data.empty())
            return nullptr;
        PackedDib* opened = Imgora_OpenMemory(still.data.data(), still.data.size(), nullptr);
        if (!opened)
            return nullptr;
        // The opened block goes back through the library's own free call, so the copy must be made
        // first.
        PackedDibPtr image = CopyDib(opened);
        Imgora_Free(opened);
        return image;
    }
    if (h.biCompression != BI_RGB) {
        if (unsupported)
            *unsupported = true;
        return nullptr;
    }
    // Raw rows: the header must describe an image the data wholly holds.
    if (h.biWidth <= 0 || h.biHeight <= 0 || (h.biBitCount != 24 && h.biBitCount != 32))
        return nullptr;
    // Worked out in 64 bits and checked before the allocation, as the copy below reads exactly
    // this many bytes.
    const int64_t rows = DibStride(h.biWidth, h.biBitCount) * int64_t(h.biHeight);
    if (rows <= 0 || rows > MaxDibImageBytes || int64_t(still.data.size()) < rows)
        return nullptr;
    PackedDibPtr image = AllocateDib(h.biWidth, h.biHeight, h.biBitCount);
    if (!image)
        return nullptr;
    image->header.biXPelsPerMeter = h.biXPelsPerMeter;
    image->header.biYPelsPerMeter = h.biYPelsPerMeter;
    std::memcpy(DibBits(image.get()), still.data.data(), size_t(rows));
    return image;
}

void ApplyNetworkStillSwitches(PackedDib* image, const NetworkStillSwitches& s)
{
    if (!image || image->header.biBitCount != 24 || image->header.biHeight <= 0)
        return;
    void* rows = DibBits(image);
    const int32_t w = image->header.biWidth, h = image->header.biHeight;
    if (s.grey)
        marker_grey(rows, w, h);
    if (s.negative)
        marker_negative(rows, w, h);
    if (s.hflip)
        marker_flip(rows, w, h, 1);
    if (s.vflip)
        marker_flip(rows, w, h, 2);
}

double NetworkStillScale(const LiveVideoGeometry& g, bool calibrated, double resolution,
                         int32_t imageWidth)
{
    if (!calibrated)
        return 0;
    // Without an SDK ratio, full width over video width stands in: 4000 over 2000 at bin 1 leaves
    // the resolution unchanged for a still 4000 wide and halves it for one 2000 wide.
    int64_t a = g.ratioNum, b = g.ratioDen;
    if (a == 0 || b == 0) {
        a = g.fullWidth;
        b = g.videoWidth;
    }
    const int64_t top = b * int64_t(imageWidth);
    const int64_t bottom = a * int64_t(g.videoWidth) * int64_t(g.bin);
    // An unknown size leaves the resolution unscaled and avoids a division by 0.
    if (top == 0 || bottom == 0)
        return resolution;
    return resolution * double(top) / double(bottom);
}
