// Stitching and HDR workers over image files or copies of open images.
#include "multiimage/fusion/FileFusionJobs.h"

#include "platform/imgora/Imgora.h"
#include "platform/pixolan/ZivaStitch.h"
#include "platform/win/WindowMessages.h"

#include <cstring>

namespace {

// The progress dialog's message: wParam a percentage.
constexpr uint32_t kProgressMessage = 1929;

void PostPercent(int32_t percent, uint64_t window)
{
    PostMessage(WindowHandle{window}, kProgressMessage, uintptr_t(percent), 0);
}

// The merge's percentage as the second half of an HDR job (loading is the first).
void PostMergePercent(int32_t percent, uint64_t context)
{
    // The context value is the address of the HdrJobContext that RunHdrJob hands to ziva_hdr. A
    // merge percentage of 51 is posted as 50 + 25 = 75.
    const auto* c = reinterpret_cast<const HdrJobContext*>(context);
    PostPercent(50 + percent / 2, c->ProgressWindow().id);
}

bool IsUsable24(const PackedDib* dib)
{
    // Only a zero height is refused, as a negative one is how a DIB marks top-down rows.
    return dib && dib->header.biBitCount == 24 && dib->header.biWidth > 0 &&
           dib->header.biHeight != 0;
}

// Open images come in the bit count their command chose: 8-bit, 24-bit or deep colour.
bool IsUsableCopy(const PackedDib* dib)
{
    const int bits = dib ? dib->header.biBitCount : 0;
    return dib && (bits == 8 || bits == 24 || IsDeepColorBitCount(bits)) &&
           dib->header.biWidth > 0 && dib->header.biHeight != 0;
}

ImgoraBlockPtr OpenFile(const std::u16string& path)
{
    return ImgoraBlockPtr(Imgora_Open(path.c_str(), nullptr));
}

} // namespace

void RunStitchJob(StitchJobContext& c)
{
    // These pointers are borrowed: the blocks belong to c.opened and c.copies, which must stay
    // untouched until ziva_stitch has returned.
    std::vector<const PackedDib*> kept;
    for (const std::u16string& file : c.files) {
        if (c.cancel.load() != 0)
            return;
        ImgoraBlockPtr image = OpenFile(file);
        if (!IsUsable24(image.get()))
            continue;
        // The raw pointer is taken before the move, which hands the block to c.opened and leaves
        // the local pointer without it.
        kept.push_back(image.get());
        c.opened.push_back(std::move(image));
    }
    for (const PackedDibPtr& copy : c.copies)
        if (IsUsableCopy(copy.get()))
            kept.push_back(copy.get());
    // With fewer than two images nothing is stitched and no result is set, which JudgeStitchJob
    // reports as Failed unless the job was cancelled.
    if (kept.size() < 2 || c.cancel.load() != 0)
        return;
    const auto& s = c.settings;
    // Sheet order: 0 direction, 1 match conf, 2 conf thresh, 3 match strength, 4 blend
    // strength, 5 projection, 6 feature, 7 seam finder, 8 exposure, 9 bundle adjustment.
    c.result.reset(ziva_stitch(s[5], s[6], s[7], s[8], s[9], s[1], s[2], s[4], s[3], kept.data(),
                               int32_t(kept.size()), s[0], &PostPercent, c.ProgressWindow().id,
                               &c.cancel));
}

void RunHdrJob(HdrJobContext& c)
{
    std::vector<const PackedDib*> kept;
    // The first image accepted fixes the bit count and size for the rest. The bit count is tested
    // before the size, so an image that differs in both sets error 1, not 2.
    const auto keep = [&](const PackedDib* image, bool copy) {
        if (!(copy ? IsUsableCopy(image) : IsUsable24(image)) ||
            (!kept.empty() && image->header.biBitCount != kept.front()->header.biBitCount)) {
            c.error = 1;
            return false;
        }
        // Heights are compared with their sign, so 600 and -600 count as different sizes.
        if (!kept.empty() && (image->header.biWidth != kept.front()->header.biWidth ||
                              image->header.biHeight != kept.front()->header.biHeight)) {
            c.error = 2;
            return false;
        }
        kept.push_back(image);
        return true;
    };
    const size_t count = c.files.size();
    for (size_t i = 0; i < count; ++i) {
        if (c.cancel.load() != 0)
            return;
        ImgoraBlockPtr image = OpenFile(c.files[i]);
        // A file that does not open is passed over without an error, while one that opens but
        // fails keep ends the job.
        if (!image)
            continue;
        if (!keep(image.get(), false))
            return;
        c.opened.push_back(std::move(image));
        // Loading fills the first half of the bar: four files post 0, 12, 25 and 37, and
        // PostMergePercent carries on from 50.
        PostPercent(int32_t(i * 50 / count), c.ProgressWindow().id);
    }
    for (const PackedDibPtr& copy : c.copies)
        if (!keep(copy.get(), true))
            return;
    if (kept.size() >= 2 && c.cancel.load() == 0)
        c.result.reset(ziva_hdr(kept.data(), int32_t(kept.size()), &PostMergePercent,
                                reinterpret_cast<uint64_t>(&c), &c.cancel));
}

FusionOutcome JudgeStitchJob(StitchJobContext& c)
{
    // Cancellation outranks a finished result, so a job cancelled just after its merge still gives
    // the result up.
    if (c.cancel.load() != 0) {
        c.result.reset();
        return FusionOutcome::Cancelled;
    }
    return c.result ? FusionOutcome::Result : FusionOutcome::Failed;
}

FusionOutcome JudgeHdrJob(HdrJobContext& c)
{
    // The error is tested before the cancel flag, so a job that met an unusable image and was then
    // cancelled reports the image.
    if (c.error != 0) {
        c.result.reset();
        return c.error == 2 ? FusionOutcome::SizeMismatch : FusionOutcome::NotUsable;
    }
    if (c.cancel.load() != 0) {
        c.result.reset();
        return FusionOutcome::Cancelled;
    }
    return c.result ? FusionOutcome::Result : FusionOutcome::Failed;
}
