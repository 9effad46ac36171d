// VarnestCamera: one open network camera or stream: libavformat reads it, libavcodec decodes its
// video, a thread per camera pushes BGR pictures to the caller and stills are handed over as
// JPEG files on a thread of their own.
#pragma once

#include "platform/varnest/VarnestDeviceRecord.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct VarnestBitmapHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(VarnestBitmapHeader) == 40);

inline constexpr uint32_t VarnestJpegCompression = 0x4745504A; // "JPEG"

// Pushed pictures: 24-bit bottom-up rows; null pixels and header end the stream.
using VarnestPushCallback = void (*)(const void* pixels, const VarnestBitmapHeader* header,
                                     void* context);
// A still: the data (a JPEG file or raw rows, as the header's compression says) and its length.
using VarnestStillCallback = void (*)(const void* data, int32_t length,
                                      const VarnestBitmapHeader* header, void* context);

struct VarnestDecoder;

class VarnestCamera {
public:
    // Null when the address does not open or holds no playable video of a sane size.
    static std::shared_ptr<VarnestCamera> Open(const std::string& address, bool rtspOverTcp);
    ~VarnestCamera();
    VarnestCamera(const VarnestCamera&) = delete;
    VarnestCamera& operator=(const VarnestCamera&) = delete;

    // Starts pushing pictures to callback (a null callback only stops the push).
    bool StartPush(VarnestPushCallback callback, void* context);
    void StopPush();
    // Switches a running push to stepping: from now on each call lets exactly one more picture
    // (or the end of the stream) through, without pacing; false when nothing is pushing.
    bool Step();
    // Stops everything and waits for the library's threads; no callback runs afterwards.
    void Close();

    const NetworkDeviceRecord& Record() const { return m_record; }
    bool GetPara(uint32_t id, int32_t& value) const;
    bool PutPara(uint32_t id, int32_t value);
    int32_t Negative() const;
    void SetNegative(int32_t value);
    void Size(int32_t& width, int32_t& height) const;
    // A still of the newest picture, handed over on the library's still thread; false when no
    // picture arrived yet or a still is still on its way.
    bool Capture(VarnestStillCallback callback, void* context);
    std::string CodecName() const { return m_codecName; }
    int32_t DurationMs() const { return m_durationMs; }
    int32_t PositionMs() const { return m_positionMs.load(); }

private:
    VarnestCamera() = default;
    void Run();
    bool DeliverOne(std::vector<uint8_t>& converted);
    void StillWorker(std::vector<uint8_t> rows, int32_t width, int32_t height,
                     VarnestStillCallback callback, void* context);

    NetworkDeviceRecord m_record{};
    mutable std::mutex m_paramMutex;
    std::array<int32_t, NetworkParam::Count> m_params{};
    int32_t m_negative = 0;

    std::unique_ptr<VarnestDecoder> m_decoder;
    std::string m_codecName;
    int32_t m_durationMs = 0;
    double m_frameSeconds = 1.0 / 25.0;
    std::atomic<int32_t> m_width{0}, m_height{0};
    std::atomic<int32_t> m_positionMs{0};

    std::mutex m_runMutex; // start, stop and close
    std::mutex m_waitMutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    bool m_stepped = false; // pictures only on request (Step)
    uint32_t m_steps = 0;   // requested and not yet delivered
    std::thread m_thread;
    VarnestPushCallback m_callback = nullptr;
    void* m_context = nullptr;

    // The newest picture as decoded (before the live corrections), for stills.
    std::mutex m_latestMutex;
    std::vector<uint8_t> m_latest; // bottom-up rows, 4-byte aligned
    int32_t m_latestWidth = 0, m_latestHeight = 0;

    std::mutex m_stillMutex;
    std::thread m_stillThread;
    std::atomic<bool> m_stillBusy{false};
};

// Bytes of one 24-bit row padded to 4 bytes.
inline int64_t VarnestStride24(int32_t width)
{
    return ((int64_t(width) * 24 + 31) / 32) * 4;
}

// The live corrections of the camera's parameters on 24-bit bottom-up rows: mirror (hflip),
// upside down (vflip), grey (BT.601 luma in all three channels).
void VarnestApplyCorrections(uint8_t* rows, int32_t width, int32_t height, bool hflip, bool vflip,
                             bool grey, bool negative);
