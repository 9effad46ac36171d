// SER video files: header check, frame reading and deleting a frame from the file.
#pragma once

#include "image/PackedDib.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// The 178-byte file header, little-endian, as the format publishes it.
#pragma pack(push, 1)
struct SerHeader {
    char fileId[14]; // "LUCAM-RECORDER", no terminator
    int32_t luId;
    int32_t colorId;
    int32_t littleEndian;
    int32_t imageWidth;
    int32_t imageHeight;
    int32_t pixelDepthPerPlane;
    int32_t frameCount;
    char observer[40];
    char instrument[40];
    char telescope[40];
    int64_t dateTime;
    int64_t dateTimeUtc;
};
#pragma pack(pop)
static_assert(sizeof(SerHeader) == 178);
static_assert(offsetof(SerHeader, colorId) == 18);
static_assert(offsetof(SerHeader, frameCount) == 38);
static_assert(offsetof(SerHeader, observer) == 42);
static_assert(offsetof(SerHeader, dateTime) == 162);
static_assert(offsetof(SerHeader, dateTimeUtc) == 170);

// Owns a file descriptor; closed when replaced or destroyed.
class SerHandle {
public:
    SerHandle() = default;
    explicit SerHandle(int fd) : fd_(fd) {}
    ~SerHandle() { reset(); }
    SerHandle(SerHandle&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    SerHandle& operator=(SerHandle&& o) noexcept;
    SerHandle(const SerHandle&) = delete;
    SerHandle& operator=(const SerHandle&) = delete;
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// One open SER file of a SER view. The file is held open for reading and
// writing and locked against other openers.
struct SerFile {
    SerHandle handle;
    SerHeader header{};
    int32_t currentFrame = 0;
    std::u16string path; // kept so a frame delete can replace the file
    // Raw frame bytes, reused from frame to frame.
    struct ScratchFree {
        void operator()(uint8_t* p) const noexcept { std::free(p); }
    };
    std::unique_ptr<uint8_t, ScratchFree> scratch;
    size_t scratchBytes = 0;
    // Frame images handed back by the viewer, filled again by later reads so
    // that stepping through a file touches no fresh pages.
    std::vector<PackedDibPtr> spareFrames;
};

// Moves for SerReadFrame.
constexpr int32_t SerMoveFirst = 0;
constexpr int32_t SerMoveNext = 1;
constexpr int32_t SerMovePrevious = INT32_MIN;
// Any other negative value ~n selects frame n; other positive values re-read.
constexpr int32_t SerMoveTo(int32_t n)
{
    return ~n;
}

// 0 opened; -1 cannot be opened (missing, read-only, in use); -2 not a usable
// SER file; -3 valid header with an unsupported ColorID.
int SerOpen(const std::u16string& path, SerFile& ser);

// Sample bytes per pixel and frame bytes of a header (64-bit).
int SerSampleBytes(const SerHeader& h);
int64_t SerFrameBytes(const SerHeader& h);

// The selected frame as a bottom-up 24-bit or deep-colour image; null when it
// cannot be read or allocated.
PackedDibPtr SerReadFrame(SerFile& ser, int32_t move);

// Hands back a frame image SerReadFrame returned once its holder is done with
// it; a later read refills it. Blocks of another size are released.
void SerRecycleFrame(SerFile& ser, PackedDibPtr frame);

enum class SerDeleteResult {
    Deleted,
    OnlyFrame, // refused: a file without frames is no SER file; nothing changed
    Failed,    // the file could not be rewritten; the old file stays whole
};

// Removes the current frame and, when the file ends with the time-stamp
// trailer (one 64-bit stamp per frame after the frames), that frame's stamp.
// Other bytes behind the frames stay. The new file is written beside the old
// one and renamed over it, so a failure leaves the old file whole.
SerDeleteResult SerDeleteCurrentFrame(SerFile& ser);

// The text key of the message that explains a refused or failed delete;
// null for a delete that was done.
const char* SerDeleteMessageKey(SerDeleteResult result);

// Opens, reads frame 0, closes.
PackedDibPtr SerLoadFirstFrame(const std::u16string& path);
