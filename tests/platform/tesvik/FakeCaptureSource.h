// FakeCaptureSource: a source under a real handle whose frames a test delivers itself, from
// any thread, as a camera's capture thread would.
#pragma once

#include "platform/tesvik/CaptureSource.h"
#include "platform/tesvik/TesvikLibrary.h"
#include "platform/tesvik/TesvikSource.h"

#include <atomic>
#include <cstring>
#include <memory>

class FakeCaptureSource final : public CaptureSource {
public:
    int32_t Start() override { return 0; }
    void Stop(int32_t) override {}
    int32_t State() const override { return TesvikSourceState::Running; }
    bool VideoSize(int32_t& width, int32_t& height) const override
    {
        width = 64;
        height = 48;
        return true;
    }
    bool StillSize(int32_t& width, int32_t& height) const override
    {
        return VideoSize(width, height);
    }
    bool RequestStill(int32_t) override { return false; }
    void PostRedraw() override { redraws.fetch_add(1); }

    // One 24-bit top-down frame of width x height, every sample `value`; true when the
    // window would be told of it.
    bool Push(uint8_t value, int32_t width = 64, int32_t height = 48)
    {
        auto frame = std::make_shared<TesvikFrame>();
        frame->width = width;
        frame->height = height;
        frame->stride = TesvikStride24(width);
        frame->pixels.assign(size_t(frame->stride) * size_t(height), value);
        return Deliver(std::move(frame));
    }

    std::atomic<int> redraws{0};
};

// The fake source under a handle of the library's table for the life of the guard.
struct FakeSourceHandle {
    FakeSourceHandle()
        : source(std::make_shared<FakeCaptureSource>()), handle(TesvikAddSource(source, {}))
    {
    }
    ~FakeSourceHandle() { tesvik_free(handle); }
    std::shared_ptr<FakeCaptureSource> source;
    TesvikHandle handle;
};
