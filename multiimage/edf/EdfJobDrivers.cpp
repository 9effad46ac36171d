// Job drivers: method 2 straight on the images, the pyramid family through a working context.
#include "multiimage/edf/EdfJobDrivers.h"

#include "multiimage/ImgoraBlock.h"
#include "multiimage/edf/EdfAlign.h"
#include "multiimage/edf/EdfContext.h"
#include "multiimage/edf/EdfFocusMeasure.h"
#include "multiimage/edf/EdfFrames.h"
#include "multiimage/edf/EdfPyramid.h"
#include "multiimage/edf/EdfPyramidStack.h"
#include "multiimage/edf/EdfSelection.h"
#include "multiimage/edf/EdfSystem.h"
#include "platform/imgora/Imgora.h"
#include "platform/pixolan/ZivaEdf.h"

#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

// Replaces 0 by the physical memory here, since the fusion job would read a budget of 0 as no
// limit.
uint64_t Budget(const EdfJobEnvironment& env)
{
    return env.memoryBudget != 0 ? env.memoryBudget : EdfPhysicalMemoryBytes();
}

// A job without a run flag cannot be cancelled; with one, the value 0 means stop.
bool Running(const EdfJobEnvironment& env)
{
    return env.runFlag == nullptr || env.runFlag->load() != 0;
}

// The header the result block starts with: the first file's, as a plain
// 40-byte header so that the rows follow it inside the block that was asked for.
BitmapInfoHeader ResultHeader(const BitmapInfoHeader& first)
{
    // Size and bit depth come from the first file. Compression and colour table fields are reset
    // because plain 24-bit rows follow the header directly, whatever the source header said.
    BitmapInfoHeader h = first;
    h.biSize = sizeof(BitmapInfoHeader);
    h.biCompression = BI_RGB;
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    h.biSizeImage = uint32_t(EdfStride24(h.biWidth) * h.biHeight);
    return h;
}

// Asks the caller for the result block and fills in the header; null (after
// reporting -3) when the caller has none.
uint8_t* ResultBlock(EdfCallback callback, uint64_t cookie, const BitmapInfoHeader& first)
{
    // The callback's return value is the block itself. It belongs to the caller and is not freed
    // here, also when the job fails later.
    void* block = callback(nullptr, first.biWidth, first.biHeight, cookie, EdfCodeAllocResult);
    if (!block) {
        callback(nullptr, 0, 0, cookie, EdfErrNoMemory);
        return nullptr;
    }
    const BitmapInfoHeader header = ResultHeader(first);
    std::memcpy(block, &header, sizeof header);
    return static_cast<uint8_t*>(block);
}

// Makes the chosen frame the reference by moving it to position 0. Only pointers change places:
// with result 2, A B C D becomes C B A D.
void ChooseReference(std::vector<const uint8_t*>& frames, int32_t width, int32_t height,
                     const EdfParams& params)
{
    if (params.value[EdfAutoRef] == 0)
        return;
    const int32_t r = ziva_entropy(frames.data(), int32_t(frames.size()), width, height);
    // Result 0 means the reference is already in place; a negative or too large result leaves the
    // order as it was.
    if (r > 0 && size_t(r) < frames.size())
        std::swap(frames[0], frames[size_t(r)]);
}

void RunFocusFrames(const void* const* items, uint64_t count, int32_t width, int32_t height,
                    uint8_t* output, const EdfParams& params, EdfCallback callback, uint64_t cookie,
                    const EdfJobEnvironment& env)
{
    // A copy of the pointers, so that choosing a reference does not reorder the caller's array.
    std::vector<const uint8_t*> frames(static_cast<size_t>(count));
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<const uint8_t*>(items[i]);
    ChooseReference(frames, width, height, params);
    EdfFocusJob job;
    job.frames = frames.data();
    job.count = int32_t(count);
    job.width = width;
    job.height = height;
    job.output = output;
    job.callback = callback;
    job.cookie = cookie;
    job.progressSpan = 100;
    job.runFlag = env.runFlag;
    job.memoryBudget = Budget(env);
    // On false the fusion has already reported its code, so nothing is added here.
    if (EdfFuseByFocusMeasure(job))
        callback(output, width, height, cookie, EdfCodeDone);
}

// Loads all files, then asks for the result block and fuses into it. The blocks own the pixels
// that the frame pointers refer to, so they must live until the fusion returns.
void RunFocusFiles(const void* const* names, uint64_t count, const EdfParams& params,
                   EdfCallback callback, uint64_t cookie, const EdfJobEnvironment& env)
{
    const int32_t n = int32_t(count);
    std::vector<ImgoraBlockPtr> blocks;
    std::vector<const uint8_t*> frames;
    BitmapInfoHeader first{};
    const uint64_t budget = Budget(env);
    uint64_t held = 0;
    for (int32_t i = 0; i < n; ++i) {
        ImgoraBlockPtr block(Imgora_Open(static_cast<const char16_t*>(names[i]), nullptr));
        if (!block || block->header.biWidth <= 0 || block->header.biHeight <= 0 ||
            block->header.biSize < sizeof(BitmapInfoHeader)) {
            callback(EdfItemArg(i), 0, 0, cookie, EdfErrOpen);
            return;
        }
        const BitmapInfoHeader& h = block->header;
        if (h.biBitCount != 24) {
            callback(EdfItemArg(0), 0, 0, cookie, EdfErrNot24Bit);
            return;
        }
        if (i == 0) {
            first = h;
            // Every file is held at once: check that they and the working
            // memory fit before going on.
            const uint64_t bytes = uint64_t(EdfStride24(h.biWidth)) * uint64_t(h.biHeight);
            // Later files must match the first in size, so one file gives the total: ten of 1920 x
            // 1080 need 10 x 5760 x 1080 = 62,208,000 bytes. Testing it now ends a job that is too
            // large before the rest is decoded.
            held = bytes * count;
            if (held + EdfFocusMeasureBytes(h.biWidth, h.biHeight) > budget) {
                callback(nullptr, 0, 0, cookie, EdfErrNoMemory);
                return;
            }
        } else if (h.biWidth != first.biWidth || h.biHeight != first.biHeight) {
            callback(EdfItemArg(i), 0, 0, cookie, EdfErrSize);
            return;
        }
        if (!Running(env)) {
            callback(nullptr, 0, 0, cookie, EdfErrCancelled);
            return;
        }
        // The address is taken before the move, which leaves the local pointer empty. The pixels
        // themselves stay where they are.
        frames.push_back(reinterpret_cast<const uint8_t*>(block.get()) + h.biSize);
        blocks.push_back(std::move(block));
        // Loading takes the first 10 percent and the fusion the other 90. Four files report 2, 5,
        // 7 and 10.
        callback(nullptr, 0, 0, cookie, 10 * (i + 1) / n);
    }
    // Asked for only after every file has loaded and matched, so a bad file does not cost the
    // caller an allocation.
    uint8_t* block = ResultBlock(callback, cookie, first);
    if (!block)
        return;
    // The frames may now be in another order than the blocks. That does no harm, as the blocks
    // only keep the memory alive and are not indexed again.
    ChooseReference(frames, first.biWidth, first.biHeight, params);
    EdfFocusJob job;
    job.frames = frames.data();
    job.count = n;
    job.width = first.biWidth;
    job.height = first.biHeight;
    job.output = block + sizeof(BitmapInfoHeader);
    job.callback = callback;
    job.cookie = cookie;
    job.progressSpan = 90;
    job.runFlag = env.runFlag;
    // The fusion gets what the loaded files leave over. The fallback is 1 and not 0, because 0
    // would lift the limit altogether.
    job.memoryBudget = budget > held ? budget - held : 1;
    if (EdfFuseByFocusMeasure(job))
        callback(block, first.biWidth, first.biHeight, cookie, EdfCodeDone);
}

// The pyramid family after loading: align, fuse frame by frame, finish, deliver.
void RunPyramidFamily(EdfContext& ctx, int32_t method, int32_t alignLevel, const EdfParams& params,
                      uint8_t* output)
{
    // Expects the frames to be loaded. Each stage is followed by a test of the run flag, so
    // cancelling takes effect between stages or frames, and the stop is reported once.
    const int32_t* v = params.value;
    if (!ctx.running()) {
        ctx.report(nullptr, 0, 0, EdfErrCancelled);
        return;
    }
    ctx.progress(20);
    // Where the fusion's share of the progress begins: 20, or 30 once alignment has used its part.
    int64_t base = 20;
    if (alignLevel != EdfAlignNone) {
        EdfAlignFrames(ctx, alignLevel, v[EdfMaxAngle]);
        if (!ctx.running()) {
            ctx.report(nullptr, 0, 0, EdfErrCancelled);
            return;
        }
        ctx.progress(30);
        base = 30;
    }
    // Has to come after alignment and before the first frame is added. The flag is true for both
    // methods that go through EdfSelectFrame.
    EdfPreparePyramid(ctx, method != EdfMethodPyramid);
    const int64_t count = ctx.frameCount;
    for (int32_t i = 0; i < count; ++i) {
        if (method == EdfMethodPyramid)
            EdfAccumulateFrame(ctx, i);
        else
            EdfSelectFrame(ctx, i);
        if (!ctx.running()) {
            ctx.report(nullptr, 0, 0, EdfErrCancelled);
            return;
        }
        // Spreads the frames from base towards 95. With base 30 and four frames it reports 30, 46,
        // 62 and 78.
        ctx.progress(int32_t(base + (95 - base) * i / count));
    }
    if (method == EdfMethodPyramid) {
        EdfReconstructPyramid(ctx, v[EdfBrightness], v[EdfForeground], v[EdfBackground]);
    } else if (method == EdfMethodPyramidStack) {
        EdfStackParams stack;
        stack.depthmap = v[EdfDepthmap];
        stack.islands = v[EdfIslands];
        stack.lowpass = v[EdfLowpass];
        stack.highpass = v[EdfHighpass];
        stack.contrast = v[EdfContrast];
        EdfFinishPyramidStack(ctx, stack);
    } else {
        EdfReconstructSelection(ctx, v[EdfBrightness], v[EdfForeground], v[EdfBackground]);
    }
    if (!ctx.running()) {
        ctx.report(nullptr, 0, 0, EdfErrCancelled);
        return;
    }
    ctx.progress(100);
    // A frame job brings its own buffer, which receives bare rows without a header. A file job
    // passes null and gets a block with a header further down.
    if (output) {
        EdfWriteResult(ctx, output);
        ctx.report(output, ctx.width, ctx.height, EdfCodeDone);
        return;
    }
    // Filled in by EdfLoadFiles, the loader used when there is no output buffer.
    BitmapInfoHeader first = ctx.firstHeader;
    first.biWidth = ctx.width;
    first.biHeight = ctx.height;
    uint8_t* block = ResultBlock(ctx.callback, ctx.cookie, first);
    if (!block)
        return;
    EdfWriteResult(ctx, block + sizeof(BitmapInfoHeader));
    ctx.report(block, ctx.width, ctx.height, EdfCodeDone);
}

// Runs `body` on a fresh working context and turns the context's failures into codes.
template <class Body>
void WithContext(int32_t method, EdfCallback callback, uint64_t cookie,
                 const EdfJobEnvironment& env, Body&& body)
{
    // The body reports the failures it returns from by itself; those thrown from deeper calls are
    // turned into a code here, so a failure is reported once.
    EdfContext ctx;
    EdfContextInit(ctx, method == EdfMethodPyramidStack, env.runFlag, callback, cookie);
    ctx.memoryBudget = Budget(env);
    // Stays 0 when the body returns normally, also after it has reported a failure, which prevents
    // a second code.
    int32_t failure = 0;
    try {
        body(ctx);
    } catch (const EdfCancelled&) {
        failure = EdfErrCancelled;
    } catch (const EdfNoMemory&) {
        failure = EdfErrNoMemory;
    } catch (const std::bad_alloc&) {
        failure = EdfErrNoMemory;
    }
    // Done before the failure is reported, so the context is already torn down when the caller
    // hears of it. That is why the callback is used directly and not through the context.
    EdfContextTeardown(ctx);
    if (failure != 0)
        callback(nullptr, 0, 0, cookie, failure);
}

} // namespace

void EdfRunFrameJob(const void* const* frames, uint64_t count, int32_t width, int32_t height,
                    uint8_t* output, int32_t method, const EdfParams& params, EdfCallback callback,
                    uint64_t cookie, const EdfJobEnvironment& env)
{
    // The method number also carries the alignment level, read separately below. The focus method
    // works on the images directly, without a context, and does not use that level.
    const int32_t m = EdfMethodOf(method);
    if (m == EdfMethodFocusMeasure) {
        RunFocusFrames(frames, count, width, height, output, params, callback, cookie, env);
        return;
    }
    WithContext(m, callback, cookie, env, [&](EdfContext& ctx) {
        // On false the loader has already reported why, so the job just ends and the context is
        // torn down.
        if (!EdfLoadFrames(ctx, frames, int32_t(count), width, height))
            return;
        RunPyramidFamily(ctx, m, EdfAlignLevelOf(method), params, output);
    });
}

void EdfRunFileJob(const void* const* names, uint64_t count, int32_t method,
                   const EdfParams& params, EdfCallback callback, uint64_t cookie,
                   const EdfJobEnvironment& env)
{
    const int32_t m = EdfMethodOf(method);
    if (m == EdfMethodFocusMeasure) {
        RunFocusFiles(names, count, params, callback, cookie, env);
        return;
    }
    WithContext(m, callback, cookie, env, [&](EdfContext& ctx) {
        if (!EdfLoadFiles(ctx, names, int32_t(count)))
            return;
        // The null output makes RunPyramidFamily ask the caller for a block, since the picture
        // size is known only once the first file is open.
        RunPyramidFamily(ctx, m, EdfAlignLevelOf(method), params, nullptr);
    });
}
