// The files a recording writes: SER (the camera's raw samples, or its picture as a mosaic or
// mono bytes) and FFmpeg-encoded AVI or MP4.
#pragma once

#include "platform/tesvik/TesvikFrame.h"

#include <cstdint>
#include <memory>
#include <string>

enum class RecordContainer { Ser, Avi, Mp4 };

// The container a file name asks for by its extension ("avi", "mp4", anything else SER).
RecordContainer RecordContainerOf(const std::string& path);

class RecordFileWriter {
public:
    virtual ~RecordFileWriter() = default;
    // Appends one frame of the size the file was opened with; false when the file cannot take
    // it (write error, other size). wallClockUs: when the frame arrived, microseconds since
    // 1970 (UTC).
    virtual bool Write(const TesvikFrame& frame, int64_t wallClockUs) = 0;
    // Completes the file (header, trailer, index); false when that failed.
    virtual bool Finish() = 0;
    // Bytes in the file so far.
    virtual uint64_t BytesWritten() const = 0;
    // The system's error number of the first failure (ENOSPC when the disk ran full), 0 when
    // none or when the failure had no such number.
    virtual int Error() const { return 0; }
};

// Null when the file cannot be created or the size is not acceptable (*error, when given, then
// holds the system's error number or 0). SER files hold what the first frame is: raw frames (a
// mosaic or mono code, 8 or 16 bits a sample) as they are, with their colour id and depth;
// pictures of a monochrome camera as mono bytes, other pictures as an RGGB mosaic, 8 bits a
// sample. Time-stamp trailer. The header on disk is kept current as frames land; a frame that
// would leave no room for the time stamps is refused with ENOSPC and the file keeps the ones
// before.
std::unique_ptr<RecordFileWriter> OpenSerWriter(const std::string& path, int32_t width,
                                                int32_t height, int* error = nullptr);
// Video through FFmpeg. MP4: H.264 (a fast preset), else MPEG-4 part 2. AVI: Motion JPEG at
// quality 25..100, or uncompressed BGR when quality is -1. frameRate 0 is the camera's own pace:
// an MP4 keeps each frame's arrival time; an AVI keeps every frame once and, when it is
// completed, states the rate of the whole recording (its frames over the time from the first
// arrival to the last), so it plays as long as the recording took. A frame that might leave no
// room on the disk for the file's index is refused with ENOSPC, so the file can still be
// completed and played.
std::unique_ptr<RecordFileWriter> OpenVideoWriter(const std::string& path,
                                                  RecordContainer container, int32_t width,
                                                  int32_t height, int32_t quality,
                                                  int32_t frameRate, int* error = nullptr);

// The MP4 encoder's options for the files opened from now on: quality 0..51 (the H.264 rate
// factor: 0 keeps every detail, 51 makes the smallest file; 23 unless set) and speed 0..5 (the
// encoder's presets from the fastest, 0, to "medium", 5: the faster, the larger the file).
// Values outside are taken to the nearest end.
void SetMp4EncoderOptions(int32_t quality, int32_t speed);
// The options in force.
void GetMp4EncoderOptions(int32_t& quality, int32_t& speed);

// Keeps the codec libraries' informational messages off the program's error output (once for
// the process; errors still show). Called by every writer and encoder that opens a codec.
void TesvikQuietCodecLog();

// Frames wider or taller than this, or larger in all, are not recorded.
inline constexpr int32_t RecordMaxSide = 32768;
inline constexpr int64_t RecordMaxPixels = int64_t(1) << 27;
