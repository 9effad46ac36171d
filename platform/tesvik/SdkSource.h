// SdkSource: a camera of the camera SDK as a capture source: pull mode, a capture thread that
// pulls each frame into the mailbox, and stills on request.
#pragma once

#include "platform/tesvik/CaptureSource.h"
#include "platform/tesvik/SdkCameraApi.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <string>
#include <thread>

class SdkSource final : public CaptureSource {
public:
    // Null when the camera does not open or the SDK lacks a call the source needs.
    static std::unique_ptr<SdkSource> Open(const SdkCameraApi& api, const std::u16string& id,
                                           TesvikNotify notify, TesvikMessages messages);
    ~SdkSource() override;
    SdkSource(const SdkSource&) = delete;
    SdkSource& operator=(const SdkSource&) = delete;

    int32_t Start() override;
    void Stop(int32_t code) override;
    int32_t State() const override { return m_state.load(); }
    bool VideoSize(int32_t& width, int32_t& height) const override;
    bool StillSize(int32_t& width, int32_t& height) const override;
    bool RequestStill(int32_t mode) override;
    bool CanStill() const override;
    bool CancelStill() override;
    void* Interface() const override { return m_camera; }
    // The still resolution index a still is taken at.
    uint32_t StillIndex() const;
    bool PutPreviewResolution(uint32_t index) override;
    // RAW and RGB48 need a camera with raw output (and more than 8 bits for RGB48) and the
    // SDK's demosaic for RAW; the stream restarts to change it.
    bool PutCaptureFormat(int32_t format) override;
    // The program's choice, whatever a recording has the camera stream meanwhile.
    int32_t CaptureFormat() const override { return m_programFormat.load(); }
    bool RecordRaw(bool on) override;
    TesvikFramePtr DeepFrameOfRaw(const TesvikFrame& raw) const override;
    void DropProcessedFrames() override;

private:
    SdkSource(const SdkCameraApi& api, void* camera, TesvikNotify notify, TesvikMessages messages);
    static void OnEvent(uint32_t id, void* ctx);
    void Run();
    int32_t StartStreaming();
    void StopStreaming();
    // Has the camera stream in that format (RAW and RGB48 beside the 24-bit picture).
    bool StreamFormat(int32_t format);
    // Pulls the queued frames; false when it stopped for a still that waits (frames may be
    // left for the next turn).
    bool PullVideo();
    // A still event came that PullStill has not handled yet.
    bool StillWaiting();
    // One pulled frame in the capture format kept for grabs, and its 24-bit picture for the
    // window and the recording; false when the pull failed.
    bool PullCaptureFrame(const SdkFrameInfo& peeked, uint64_t fence);
    // The 24-bit picture of a RAW or RGB48 frame (a picture of the same size).
    void PictureOf(const TesvikFrame& captured, TesvikFrame& picture) const;
    void PullStill();
    // The still request ends without a still: the window hears why (an HRESULT).
    void FailStill(int32_t reason);
    // The camera's raw-frame hook: each raw frame before the camera processes it (on the SDK's
    // fill thread), copied for a recording that keeps raw samples.
    static void OnRawFrame(const void* raw, const int32_t* roi, int32_t pixelFormat, void* ctx);
    void InstallRawHook(bool on);
    // Takes the shape of the raw frames the hook hands over and has it feed the recording;
    // false when the camera has no hook or tells no raw format.
    bool FeedRawHook();
    void Post(uint32_t message, uint64_t wParam, int64_t lParam) const;
    void PostRedraw() override { Post(m_messages.redraw, 0, 0); }

    SdkCameraApi m_api;
    void* m_camera;
    TesvikNotify m_notify;
    TesvikMessages m_messages;
    std::atomic<int32_t> m_state{TesvikSourceState::Closed};

    std::mutex m_mutex;
    std::condition_variable m_wake;
    uint64_t m_imageEvents = 0;
    uint64_t m_stillEvents = 0;
    bool m_quit = false;
    std::atomic<int32_t> m_stillMode{-1};
    // What the camera streams, and what the program asked for.
    std::atomic<int32_t> m_captureFormat{0};
    std::atomic<int32_t> m_programFormat{0};
    std::mutex m_formatMutex;
    // The raw format was taken for a recording (and is given back when it ends).
    bool m_rawForRecording = false;
    // A recording takes the raw frames the camera processes, in the shape they have: code,
    // depth, the resolution's size (without a region) and the binning factor.
    std::atomic<bool> m_rawHookFeeds{false};
    bool m_rawHookInstalled = false;
    std::atomic<uint32_t> m_hookFourcc{0};
    std::atomic<uint32_t> m_hookDepth{8};
    std::atomic<int32_t> m_hookWidth{0};
    std::atomic<int32_t> m_hookHeight{0};
    std::atomic<int32_t> m_hookBinning{1};
    bool m_mono = false;      // a monochrome camera
    uint32_t m_rawFourcc = 0; // of the capture format in force
    uint32_t m_rawDepth = 8;
    std::thread m_thread;
};
