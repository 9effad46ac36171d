// CStackingDlg: averages every frame of a video file into one still, each frame aligned to the
// first. The network library decodes the file frame by frame (stepped push mode); the dialog
// shows the progress and closes with OK once at least two frames were summed.
#pragma once

#include "image/PackedDib.h"
#include "video/FrameStack.h"

#include <QDialog>

#include <cstdint>
#include <functional>

class QProgressBar;
struct BitmapInfoHeader;

// The stream calls the dialog makes (the network library's functions in the program).
struct StackingStream {
    using FrameCallback = void (*)(const void* pixels, const BitmapInfoHeader* header,
                                   void* context);
    std::function<void*(const char* path)> open;
    std::function<int(void* handle, int* duration)> getDuration;
    std::function<int(void* handle, FrameCallback callback, void* context)> startPush;
    std::function<int(void* handle)> step;
    std::function<int(void* handle, int* position)> getPosition;
    std::function<void(void* handle)> stop;
    // Aligns the work rows onto the reference rows in place; negative when it cannot.
    std::function<int32_t(uint8_t* work, const uint8_t* reference, int32_t width, int32_t height)>
        match;
};

class CStackingDlg : public QDialog {
public:
    CStackingDlg(QString path, StackingStream stream, QWidget* parent = nullptr);
    ~CStackingDlg() override;

    // The mean of the summed frames (the caller owns it); null without memory.
    PackedDibPtr BuildAverageImage() const { return m_stack.Average(); }
    // The push callback (the library's decoding thread).
    static void OnFrame(const void* pixels, const BitmapInfoHeader* header, void* context);

    const FrameStack& stack() const { return m_stack; }
    QProgressBar* progress() const { return m_progress; }

    void reject() override;

private:
    // Steps of the work, posted to the dialog itself: 0 open and start, 1 start failed, 2 end
    // of the stream, 3 a frame was processed.
    void OnStep(int step);
    void Post(int step);
    void StopStream();

    QString m_path;
    StackingStream m_stream;
    void* m_handle = nullptr;
    FrameStack m_stack;
    std::vector<uint8_t> m_work;
    int32_t m_duration = 100;
    bool m_durationKnown = false;
    bool m_ended = false;
    QProgressBar* m_progress;
};

// The stacking command: asks for a video file, runs the dialog and opens the mean in a new
// image window through open.
void RunImageStacking(QWidget* parent, const StackingStream& stream,
                      const std::function<void(PackedDibPtr)>& open);
