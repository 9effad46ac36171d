// FileSource: a video file as a capture source, decoded through FFmpeg on the library's thread
// and paced at the file's frame rate.
#pragma once

#include "platform/tesvik/CaptureSource.h"

#include <memory>
#include <string>

// HRESULTs the start of a file source answers with when the file cannot be played.
inline constexpr int32_t TesvikFileNotFound = int32_t(0x80040216u);
inline constexpr int32_t TesvikUnsupportedFormat = int32_t(0x8004022Fu);
// A stream whose sender could not be reached (refused, no answer in time, no route).
inline constexpr int32_t TesvikStreamUnreachable = int32_t(0x800704D0u);
// Event codes a file source posts with the camera-event message.
inline constexpr int32_t TesvikEventComplete = 0x01;   // the last frame was shown
inline constexpr int32_t TesvikEventErrorAbort = 0x03; // decoding failed mid-file

class FileSource {
public:
    // Null only for an empty path; a file that does not open gives a source whose start fails
    // with TesvikFileNotFound or TesvikUnsupportedFormat.
    static std::unique_ptr<CaptureSource> Open(const std::u16string& path, TesvikNotify notify,
                                               TesvikMessages messages);
    // A stream or file by URL (http, https, rtsp, rtp, udp, file). Null only for an empty
    // text; a scheme the library does not play gives a source whose start fails like a missing
    // file, a sender that cannot be reached one that fails with TesvikStreamUnreachable.
    static std::unique_ptr<CaptureSource> OpenUrl(const std::u16string& url, TesvikNotify notify,
                                                  TesvikMessages messages);
};
