// The worker contexts of stitching and HDR over image files and over copies of open images:
// what each worker reads, what it leaves behind, and how the result handler judges it.
#pragma once

#include "multiimage/ImgoraBlock.h"
#include "multiimage/ProcessContextBase.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Stitching of files or of copies of open images. settings in the sheet's order: direction,
// match confidence, panorama confidence, match strength, blend strength, projection, feature
// choice (0), seam finder, exposure compensation, bundle adjustment.
class StitchJobContext : public ProcessContextBase {
public:
    std::array<int32_t, 10> settings{};
    std::vector<std::u16string> files; // a files job opens these itself
    std::vector<PackedDibPtr> copies;  // an open-images job brings its own copies
    std::vector<ImgoraBlockPtr> opened;
    bool allCaptured = false;
    double pixelScale = 0.0;
};

// HDR of files or of open images. error: 0 none, 1 a file is not a non-empty 24-bit image (an
// open image: not 8-bit, 24-bit or deep colour, or not of the first one's bit count), 2 a
// file's size differs from the first.
class HdrJobContext : public ProcessContextBase {
public:
    std::vector<std::u16string> files;
    std::vector<PackedDibPtr> copies;
    std::vector<ImgoraBlockPtr> opened;
    int32_t error = 0;
    double pixelScale = 0.0;
};

// Worker bodies (worker thread): they touch only their context and post progress (0..100) to
// its progress window. A files job skips files that do not open; stitching also skips files
// that are not 24-bit, HDR stops at the first one that is not or has another size. Copies of
// open images may also be grey or deep colour (as their command chose them).
void RunStitchJob(StitchJobContext& context);
void RunHdrJob(HdrJobContext& context);

// How the result handler reads a finished job: the status decides, never the mere presence
// of a result. A cancelled job gives up its result.
enum class FusionOutcome { Result, Failed, SizeMismatch, NotUsable, Cancelled };
FusionOutcome JudgeStitchJob(StitchJobContext& context);
FusionOutcome JudgeHdrJob(HdrJobContext& context);
