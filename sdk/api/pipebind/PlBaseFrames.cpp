// PlBase: the grab thread's video read with defect correction and auto exposure, the fill thread's
// hand-off to the pipeline, and the still grab.
#include "sdk/api/Log.h"
#include "sdk/api/PixelFormatTables.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/pipebind/PlBase.h"
#include "sdk/device/FrameConversion.h"
#include "sdk/pipeline/AutoExposure.h"
#include "sdk/pipeline/BinFrame.h"
#include "sdk/pipeline/Binning.h"
#include "sdk/pipeline/DefectCorrection.h"
#include "sdk/pipeline/FrameProcessor.h"
#include "sdk/pipeline/PlSettings.h"

#include <algorithm>
#include <cstring>
#include <shared_mutex>

namespace pelmora {
namespace {

uint32_t BytesPerSample(uint8_t format)
{
    // The bound keeps the index inside the table; a format of 12 or more counts as one byte per
    // sample.
    return format < 12 ? kFormatBytesPerSample[format] : 1;
}

pel::PlRect ToPlRect(const RoiRect& r)
{
    // Edges are copied as they stand, rows still counted from the top; ShownRegion is the one that
    // turns them.
    return pel::PlRect{r.x0, r.y0, r.x1, r.y1};
}

} // namespace

// Reads one whole frame: PrepareFrame fixes the region, the grab fills the buffer, and FinishFrame
// corrects and measures it. Only a result of 1 means a frame; any other goes back to the caller
// with FinishFrame skipped.
int PlBase::PL_AutoExposure(FrontBuffer& frame, Event* stop, uint32_t requestFlags)
{
    PrepareFrame(frame);
    if (ThreadTraceOn())
        LogPrintf("%s: <--", "GrabFrame");
    const RoiRect aligned = frame.hardware;
    const int r =
        GrabOneFrame(frame, static_cast<uint32_t>(OutWidth()), static_cast<uint32_t>(OutHeight()),
                     frame.hardwareRect ? &aligned : nullptr, stop, requestFlags);
    if (ThreadTraceOn())
        LogPrintf("%s: -->, %d", "GrabFrame", r);
    if (r != 1)
        return r;
    FinishFrame(frame);
    return 1;
}

void PlBase::PrepareFrame(FrontBuffer& frame)
{
    // A pending region is applied before the rectangles are read, so that the frame is labelled
    // with the region it will really be read with.
    if (device_.NewRoiPending()) {
        device_.ApplyRoi(static_cast<uint32_t>(OutWidth()), static_cast<uint32_t>(OutHeight()));
        AfterRoiApplied();
    }
    const RoiRect current = device_.AppliedRoi();
    const RoiRect aligned = device_.AlignedRoi();
    frame.requested = current;
    frame.roi = !current.Empty();
    frame.hardware = aligned;
    // An empty rectangle stands for the whole resolution; the later steps then pass a null region.
    frame.hardwareRect = !aligned.Empty();
    frame.pixelFormat = pixelFormat_;
}

// Defects are corrected before auto exposure measures, so that bad pixels do not enter the
// measurement. The frame's own rectangle is used throughout, not the device's current one, which
// may have moved on.
void PlBase::FinishFrame(FrontBuffer& frame)
{
    const int32_t width = OutWidth();
    const int32_t height = OutHeight();
    const RoiRect aligned = frame.hardware;
    // The frame covers the hardware rectangle, or the whole resolution.
    const int32_t fw = frame.hardwareRect ? aligned.Width() : width;
    const int32_t fh = frame.hardwareRect ? aligned.Height() : height;
    // The defect correction gets the hardware rectangle with rows from the top; the measuring step
    // further down gets the turned one.
    const pel::PlRect region = ToPlRect(aligned);
    if (currentDefects_ != nullptr && currentDefects_->count > 0) {
        const auto n = static_cast<int32_t>(currentDefects_->entries.size());
        const pel::DefectEntry* e = currentDefects_->entries.data();
        // Shared hold of the tables: a setter on the caller's thread may be changing the
        // options word the correction reads.
        if (IsRawBayer() && pl16_) {
            std::shared_lock tables(*pl16_->tableMutex);
            pel::PL_CorrectDefects(pl16_.get(), n, e, fw, fh,
                                   reinterpret_cast<uint16_t*>(frame.data),
                                   frame.hardwareRect ? &region : nullptr);
        } else if (!IsRawBayer() && pl8_) {
            std::shared_lock tables(*pl8_->tableMutex);
            pel::PL_CorrectDefects(pl8_.get(), n, e, fw, fh, frame.data,
                                   frame.hardwareRect ? &region : nullptr);
        }
    }
    // A triggered frame still has its defects corrected, but drives auto exposure only when
    // aeTriggerOn is set.
    if (device_.triggerMode != 0 && aeTriggerOn == 0)
        return;
    const pel::PlRect shown = ShownRegion(aligned, frame.hardwareRect);
    const pel::PlRect* roi = frame.hardwareRect ? &shown : nullptr;
    pel::FrameInfo info{};
    {
        // Time and gain are read under one hold, since ExpoProcBoth replaces them together under
        // the same lock.
        std::lock_guard<std::recursive_mutex> lock(exposureMutex_);
        info.expoTime = lastTime_;
        info.expoGain = lastGain_;
    }
    if (frame.binFactor >= 2 && frame.binMode != 0x80) {
        // Square binning adds factor times factor samples: a factor of 2 gives 4, and 3 gives 9.
        // Frames of mode 0x80 or a factor below 2 keep the default info.
        info.summed = uint32_t{frame.binFactor} * frame.binFactor;
        info.summedSaturates = frame.binMode != 0x40;
    }
    LabelFrame(frame, info);
    if (IsRawBayer()) {
        if (pl16_)
            pel::PL_AutoExposureStep(pl16_.get(), frame.data, roi, &info);
    } else if (pl8_) {
        pel::PL_AutoExposureStep(pl8_.get(), frame.data, roi, &info);
    }
}

void PlBase::AfterRoiApplied()
{
    // A new size or region: the measuring rectangles go where the frames are, and a camera that
    // measures on its own processor learns them for the region it now reads out. The
    // processor's sums of a rectangle left from the last size were divided by this one's area,
    // and auto exposure ran to its maximum and stayed there.
    // Inside the region delivered, not the larger one the sensor reads out to hold it: a
    // rectangle reaching past the picture measures rows nobody sees, and a program that finds
    // it outside the region places it anew.
    const RoiRect applied = device_.AppliedRoi();
    KeepAuxRectsInside(ShownRegion(applied, !applied.Empty()));
    // The upload comes after the rectangles have been moved, so that the camera's processor
    // receives the new places.
    if ((model_->flags & ModelFlag::Isp) != 0)
        UploadIspRects();
}

// Moves the rectangles as soon as a region is requested, so a caller reading them back need not
// wait for the grab thread to apply it. The upload to the camera's processor is left to
// AfterRoiApplied.
void PlBase::AfterRoiRequested()
{
    if (!HasPipeline())
        return;
    const RoiRect requested = device_.RequestedRoi();
    KeepAuxRectsInside(ShownRegion(requested, !requested.Empty()));
}

pel::PlRect PlBase::ShownRegion(const RoiRect& hardware, bool hardwareRect) const
{
    // The measures read the frame as the sensor region it shows, rows counted from the foot of
    // the resolution as the measuring rectangles count them. The device's region counts the
    // sensor's rows from the top whichever way the picture leaves us (UPSIDE_DOWN only decides
    // how the caller's rows map onto the sensor's), so it is always turned.
    if (!hardwareRect)
        return pel::PlRect{0, 0, OutWidth(), OutHeight()};
    // With a height of 1080, sensor rows 100..500 become 580..980. Top and bottom swap roles, so
    // the region keeps its 400 rows and top stays below bottom.
    return pel::PlRect{hardware.x0, OutHeight() - hardware.y1, hardware.x1,
                       OutHeight() - hardware.y0};
}

// Centres any measuring rectangle that does not fit the shown region, and remembers the caller's
// own in heldRects_. Once a later region has room for that one, it is put back.
void PlBase::KeepAuxRectsInside(const pel::PlRect& shown)
{
    // An empty region would give the clamps below an upper bound under their lower bound of 1.
    if (shown.right <= shown.left || shown.bottom <= shown.top)
        return;
    WithPipeline([&](auto* pl) {
        // Tables are locked before parameters. Code that needs both must keep this order, or two
        // threads can block each other. Both are held for the whole loop, so the pixel and
        // relative forms change together.
        pel::TableWrite lock(*pl);
        std::lock_guard<std::mutex> params(*pl->paramMutex);
        pel::PlRect* rects[3] = {&pl->aeRectPx, &pl->awbRectPx, &pl->abbRectPx};
        int32_t* relative[3] = {pl->params.aeRect, pl->params.awbRect, pl->params.abbRect};
        for (int k = 0; k < 3; ++k) {
            pel::PlRect& r = *rects[k];
            // What the caller asked for: the rectangle held while a region moved it, else the
            // one in force.
            pel::PlRect wanted = r;
            // The held copy is in relative form, so it is turned into pixels afresh on each call.
            if (heldRects_[k])
                pel::PL_RectFromRelative(pl, &wanted, heldRects_[k]->data());
            // The rectangle must lie wholly inside and also have an area; an empty one is replaced
            // even if its corners are inside.
            if (wanted.left >= shown.left && wanted.top >= shown.top &&
                wanted.right <= shown.right && wanted.bottom <= shown.bottom &&
                wanted.left < wanted.right && wanted.top < wanted.bottom) {
                if (heldRects_[k]) {
                    r = wanted;
                    // The caller's exact relative numbers are restored, not recomputed from
                    // pixels, so no rounding creeps in.
                    std::copy(heldRects_[k]->begin(), heldRects_[k]->end(), relative[k]);
                    heldRects_[k].reset();
                    if (TraceOn())
                        LogPrintf("%s: %d, back to [%d, %d, %d, %d]", "KeepAuxRectsInside", k,
                                  r.left, r.top, r.right, r.bottom);
                }
                continue;
            }
            // Stored on the first move only. On a second move the relative values already describe
            // the centred substitute, and saving them would lose the caller's choice.
            if (!heldRects_[k]) {
                std::array<int32_t, 4> caller{};
                std::copy(relative[k], relative[k] + 4, caller.begin());
                heldRects_[k] = caller;
            }
            // The size is kept where it fits, cut to the region where it does not, and is at least
            // 1.
            const int32_t w = std::clamp(wanted.right - wanted.left, 1, shown.right - shown.left);
            const int32_t h = std::clamp(wanted.bottom - wanted.top, 1, shown.bottom - shown.top);
            // In a region from 200 to 840, a rectangle 100 wide starts at 200 + (640 - 100) / 2 =
            // 470 and ends at 570.
            const int32_t x = shown.left + (shown.right - shown.left - w) / 2;
            const int32_t y = shown.top + (shown.bottom - shown.top - h) / 2;
            r = pel::PlRect{x, y, x + w, y + h};
            pel::PL_RectToRelative(pl, r, relative[k]);
            if (TraceOn())
                LogPrintf("%s: %d, [%d, %d, %d, %d]", "KeepAuxRectsInside", k, r.left, r.top,
                          r.right, r.bottom);
        }
        return HrOk;
    });
}

// The general save runs first, then each held rectangle is saved over it. The settings thus keep
// what the caller asked for, not the centred substitute that a temporary region forced.
template <typename S> void PlBase::SaveCfg(pel::PL<S>* pl)
{
    pel::PL_SaveCfg(pl);
    std::lock_guard<std::mutex> params(*pl->paramMutex);
    for (int k = 0; k < 3; ++k)
        if (heldRects_[k])
            pel::PL_SaveRect(pl, k, heldRects_[k]->data());
}
// The template body lives in this source file, so both sample types are instantiated here for
// callers elsewhere to link against.
template void PlBase::SaveCfg(pel::PL<uint8_t>*);
template void PlBase::SaveCfg(pel::PL<uint16_t>*);

// Chooses the path by sample width, then by mono or colour. If the pipeline for that width does
// not exist, it returns with the output untouched. The deep output is passed on in the 16-bit path
// only.
void PlBase::ProcessFrame(uint8_t* raw, void* out, void* deep, const pel::PlRect* roi, int32_t bin,
                          bool still)
{
    const bool mono = (model_->flags & ModelFlag::Mono) != 0;
    const bool trailer = (model_->flags & ModelFlag::LevelRange) != 0;
    if (IsRawBayer()) {
        if (!pl16_)
            return;
        auto* samples = reinterpret_cast<uint16_t*>(raw);
        if (!mono) {
            pel::PL_ProcessFrame(pl16_.get(), samples, out, static_cast<uint16_t*>(deep), roi, bin,
                                 still);
            return;
        }
        // Pixel count of the delivered picture, needed to find the trailer that follows it in the
        // buffer.
        const size_t n = roi ? size_t(roi->right - roi->left) * size_t(roi->bottom - roi->top)
                             : size_t(OutWidth()) * size_t(OutHeight());
        // Samples take two bytes here, hence 2 * n. For 640 x 480, n is 307200 and the flag byte
        // sits at 614400 + 2129 = 616529; only its lowest bit counts.
        if (trailer && (raw[2 * n + 2129] & 1) != 0) {
            uint8_t low[4], high[4];
            // One low and one high byte serve all four entries of each array.
            std::fill_n(low, 4, raw[2 * n + 2112]);
            std::fill_n(high, 4, raw[2 * n + 2120]);
            const uint16_t lo16[4] = {low[0], low[1], low[2], low[3]};
            const uint16_t hi16[4] = {high[0], high[1], high[2], high[3]};
            // Set before the frame is processed below, so that the levels carried in its trailer
            // apply to this same frame.
            SetLevelRangeLut(lo16, hi16);
            if (sink_ != nullptr)
                sink_->OnPipelineEvent(12);
            SaveLevelRange(low, high);
        }
        pel::PL_ProcessMonoFrame(pl16_.get(), samples, out, static_cast<uint16_t*>(deep), roi, bin);
        return;
    }
    if (!pl8_)
        return;
    if (mono) {
        const size_t n = trailer && roi != nullptr
                             ? size_t(roi->right - roi->left) * size_t(roi->bottom - roi->top)
                             : size_t(OutWidth()) * size_t(OutHeight());
        // The same trailer layout behind one-byte samples, so the offset is not doubled: for 640 x
        // 480 the flag is at 307200 + 2129 = 309329.
        if (trailer && (raw[n + 2129] & 1) != 0) {
            uint8_t low[4], high[4];
            std::fill_n(low, 4, raw[n + 2112]);
            std::fill_n(high, 4, raw[n + 2120]);
            const uint16_t lo16[4] = {low[0], low[1], low[2], low[3]};
            const uint16_t hi16[4] = {high[0], high[1], high[2], high[3]};
            SetLevelRangeLut(lo16, hi16);
            if (sink_ != nullptr)
                sink_->OnPipelineEvent(12);
            SaveLevelRange(low, high);
        }
        pel::PL_ProcessMonoFrame(pl8_.get(), raw, out, nullptr, roi, bin);
        return;
    }
    // These two formats are converted straight into the output, then processed there. The
    // conversion covers the full output size whatever roi says, so the buffer needs room for the
    // whole picture in 24-bit colour.
    if (pixelFormat_ == 6 || pixelFormat_ == 11) {
        auto* rgb = static_cast<uint8_t*>(out);
        if (pixelFormat_ == 6)
            ConvertYuv422ToRgb24Alt(raw, rgb, OutWidth(), OutHeight());
        else
            ConvertYuv422ToRgb24(raw, rgb, OutWidth(), OutHeight());
        pel::PL_ProcessRgbFrame(pl8_.get(), rgb, roi, bin, raw);
        return;
    }
    pel::PL_ProcessFrame(pl8_.get(), raw, out, nullptr, roi, bin, still);
}

// Waits for one frame, then corrects defects, bins, copies the raw samples and processes, in that
// order. Status is negative on failure, 0 when stopped and 1 when a frame came.
StillResult PlBase::ReadFrame(void* processed, void* rawOut, uint32_t bitCount, Event* stop,
                              uint32_t grabWidth, uint32_t grabHeight, uint32_t frameWidth,
                              uint32_t frameHeight, uint32_t defectRow)
{
    StillResult r;
    r.status = -1;
    r.pixelFormat = pixelFormat_;
    // Allocated on first use at the largest raw size and kept, so later stills reuse it.
    if (!stillBuffer_ && !stillBuffer_.Allocate(maxRawBytes_))
        return r;
    FrontBuffer f;
    f.data = stillBuffer_.data();
    f.capacity = static_cast<uint32_t>(stillBuffer_.size());
    f.pixelFormat = pixelFormat_;
    for (;;) {
        if (ThreadTraceOn())
            LogPrintf("%s: <--", "GrabFrame");
        const int g = GrabOneFrame(f, grabWidth, grabHeight, nullptr, stop, 0);
        if (ThreadTraceOn())
            LogPrintf("%s: -->, %d", "GrabFrame", g);
        r.status = g;
        if (g < 0)
            return r;
        // Zero means no frame yet, and the loop tries again. The stop event is looked at only
        // after such an empty read; with a null event, only a frame or an error ends the wait.
        if (g > 0)
            break;
        if (stop != nullptr && stop->IsSet()) {
            r.status = 0;
            return r;
        }
    }
    const uint32_t bps = BytesPerSample(pixelFormat_);
    // The read must have brought the frame the caller's sizes describe.
    if (uint64_t{frameWidth} * frameHeight * bps > f.bytes && f.bytes != 0) {
        r.status = -1;
        return r;
    }
    uint32_t row = defectRow;
    // On these models each nonzero row has two tables: row 1 becomes 1 with skipping off and 2
    // with it on, row 2 becomes 3 or 4. Row 0 stays 0.
    if ((model_->flags & ModelFlag::BinSkip) != 0 && row != 0)
        row = skipOn ? 2 * row : 2 * row - 1;
    // Correction must precede binning: the table is chosen for the unbinned size, and binning
    // would mix a bad pixel into its neighbours.
    if (const DefectTable* t = defects_.Select(row, static_cast<int32_t>(frameWidth),
                                               static_cast<int32_t>(frameHeight));
        t != nullptr && t->count > 0) {
        const auto n = static_cast<int32_t>(t->entries.size());
        if (IsRawBayer() && pl16_)
            pel::PL_CorrectDefects(
                pl16_.get(), n, t->entries.data(), static_cast<int32_t>(frameWidth),
                static_cast<int32_t>(frameHeight), reinterpret_cast<uint16_t*>(f.data), nullptr);
        else if (!IsRawBayer() && pl8_)
            pel::PL_CorrectDefects(pl8_.get(), n, t->entries.data(),
                                   static_cast<int32_t>(frameWidth),
                                   static_cast<int32_t>(frameHeight), f.data, nullptr);
    }
    // A still is binned like every video frame, so that its pixels are what the binning says.
    const uint8_t binByte = binning;
    // The low four bits are the factor and the high four the mode: 0x42 is factor 2 with mode
    // 0x40. Both come from one copy of the setting, so a change meanwhile cannot mix two settings.
    const uint32_t factor = binByte & 0x0F;
    if (factor >= 2) {
        pel::BinFrame(f.data, frameWidth, frameHeight, factor, binByte & 0xF0,
                      pixelFormat_ < 12 ? kFormatSampleBits[pixelFormat_] : 8u,
                      (model_->flags & ModelFlag::Mono) == 0);
        // All four sizes shrink with the picture, because the copies and the processing below go
        // by them.
        frameWidth = pel::BinnedSize(frameWidth, factor);
        frameHeight = pel::BinnedSize(frameHeight, factor);
        grabWidth = pel::BinnedSize(grabWidth, factor);
        grabHeight = pel::BinnedSize(grabHeight, factor);
    }
    r.width = frameWidth;
    r.height = frameHeight;
    // Counted from the binned size, and used for both plain copies below.
    const size_t rawBytes = size_t{frameWidth} * bps * frameHeight;
    // Taken before processing, so the caller's raw picture is corrected and binned but otherwise
    // unprocessed.
    if (rawOut != nullptr)
        std::memcpy(rawOut, f.data, rawBytes);
    if (processed != nullptr) {
        // A bit count of 0 asks for no conversion; the processed buffer then receives the same raw
        // samples.
        if (bitCount != 0) {
            bool ok = false;
            const auto w = static_cast<int32_t>(frameWidth), h = static_cast<int32_t>(frameHeight);
            const auto gw = static_cast<int32_t>(grabWidth), gh = static_cast<int32_t>(grabHeight);
            if (IsRawBayer() && pl16_)
                ok = pel::PL_ProcessStillFrame(pl16_.get(), reinterpret_cast<uint16_t*>(f.data),
                                               processed, static_cast<uint8_t>(bitCount), w, h, gw,
                                               gh);
            else if (!IsRawBayer() && pl8_)
                ok = pel::PL_ProcessStillFrame(pl8_.get(), f.data, static_cast<uint8_t*>(processed),
                                               static_cast<uint8_t>(bitCount), w, h, gw, gh);
            if (!ok) {
                r.status = 1;
                return r;
            }
        } else {
            std::memcpy(processed, f.data, rawBytes);
        }
    }
    r.status = 1;
    r.info = f.info;
    return r;
}

} // namespace pelmora
