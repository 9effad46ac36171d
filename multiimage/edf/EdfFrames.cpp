// Storing frames into padded planes, mirroring their borders, loading from memory or files, writing
// out.
#include "multiimage/edf/EdfFrames.h"

#include "imageops/VectorClones.h"
#include "multiimage/ImgoraBlock.h"
#include "multiimage/edf/EdfPyramidKernels.h"
#include "multiimage/edf/EdfSystem.h"
#include "platform/imgora/Imgora.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <system_error>
#include <vector>

namespace {

// The pixels are taken to start right after the header, and the header's own size field gives the
// distance, so headers longer than the basic structure work too.
const uint8_t* BlockPixels(const PackedDib* block)
{
    return reinterpret_cast<const uint8_t*>(block) + block->header.biSize;
}

// Must be given a non-null block; the loaders test for null first. BlockPixels relies on the
// header size checked here.
bool Usable(const PackedDib* block)
{
    // Zero heights are refused, and so are the negative ones a DIB uses for top-down rows, because
    // rows are copied in the order they are stored. A side of exactly EdfMaxSide still passes.
    const BitmapInfoHeader& h = block->header;
    return h.biSize >= sizeof(BitmapInfoHeader) && h.biWidth > 0 && h.biHeight > 0 &&
           h.biWidth <= EdfMaxSide && h.biHeight <= EdfMaxSide;
}

ORB_VECTOR_CLONES void PackRow(const uint8_t* src, uint32_t* dst, int32_t n)
{
    // Bytes 10, 20, 30 with flag 1 become 0x011E140A: the first byte lands in the lowest bits, the
    // flag in the highest.
    for (int32_t j = 0; j < n; ++j)
        dst[j] = EdfPixel(src[3 * j], src[3 * j + 1], src[3 * j + 2], EdfFlagImage);
}

// The band threads start as soon as the geometry is known, so that copying
// the frames in (and the first touch of their memory) is shared out too.
void StartBands(EdfContext& ctx)
{
    // The padded sizes must already be set, so this runs after EdfContextSetup. Ten 1920 x 1080
    // frames pad to 2048 x 1152, which gives a quotient of 5 and so 4 threads when there are at
    // least 4 processors; three frames give 0.
    ctx.bands.start(EdfBandThreadCount(ctx.frameCount, ctx.width, ctx.height, ctx.paddedWidth,
                                       ctx.paddedHeight, EdfProcessorCount()));
}

} // namespace

// The result lies in [first, first + size) for any j, even when the border is wider than the
// image, because the reflection repeats with the period.
int32_t EdfReflect(int32_t j, int32_t first, int32_t size)
{
    // A single pixel has no neighbour to reflect to, and its period of 0 would make the remainder
    // below a division by zero.
    if (size <= 1)
        return first;
    // With first 2 and size 5 the period is 8. Index 0 gives -2, then 6, then 8 - 6 = 2, so it
    // reads index 4, two past the edge pixel at 2. Index 7 gives 5, then 3, and reads index 5.
    const int32_t period = 2 * (size - 1);
    int32_t r = (j - first) % period;
    // The remainder of a negative number is negative or zero in C++, and indices left of the image
    // are negative here.
    if (r < 0)
        r += period;
    if (r >= size)
        r = period - r;
    return first + r;
}

int32_t EdfStoreFrame(EdfContext& ctx, int32_t index, const uint8_t* pixels)
{
    auto* plane = static_cast<uint32_t*>(EdfLockBuffer(ctx, index));
    if (!plane)
        return EdfErrNoMemory;
    const int64_t stride = EdfStride24(ctx.width);
    const int32_t wp = ctx.paddedWidth;
    const int32_t b = ctx.border;
    // Band k of n takes rows k, k + n, k + 2n and so on, so no two bands write the same row and no
    // lock is needed.
    auto band = [&](int k, int n) {
        for (int32_t i = k; i < ctx.height; i += n)
            PackRow(pixels + i * stride, plane + int64_t(b + i) * wp + b, ctx.width);
    };
    ctx.bands.run(EdfTaskChannelRed, ctx.bands.count(), band);
    // The border is built from the stored image pixels, so this has to follow the copying of all
    // rows.
    EdfMirrorBorder(ctx, index);
    return 0;
}

// Works in two passes: the sides of the image rows first, then complete rows above and below.
// Image pixels keep their flag byte; border pixels take the colour of their source and the outside
// flag.
void EdfMirrorBorder(EdfContext& ctx, int32_t index)
{
    EdfPlane plane(ctx, index, EdfPlane::Modified);
    uint32_t* p = plane.pixels();
    const int32_t wp = ctx.paddedWidth;
    const int32_t hp = ctx.paddedHeight;
    const int32_t b = ctx.border;
    const int32_t w = ctx.width;
    const int32_t h = ctx.height;
    constexpr uint32_t outside = EdfFlagOutside << 24;
    // The source columns are the same for every row, so they are worked out once. The two sides
    // can differ in width: 1920 x 1080 in 2048 x 1152 has a border of 36, leaving 36 columns on
    // the left and 92 on the right.
    std::vector<int32_t> left, right;
    for (int32_t j = 0; j < b; ++j)
        left.push_back(EdfReflect(j, b, w));
    for (int32_t j = b + w; j < wp; ++j)
        right.push_back(EdfReflect(j, b, w));
    auto sides = [&](int k, int n) {
        for (int32_t i = b + k; i < b + h; i += n) {
            uint32_t* row = p + int64_t(i) * wp;
            // Sources are image columns, never border columns, so filling the row in place cannot
            // read a value it has just written.
            for (int32_t j = 0; j < b; ++j)
                row[j] = (row[left[size_t(j)]] & 0xFFFFFF) | outside;
            for (size_t r = 0; r < right.size(); ++r)
                row[b + w + int32_t(r)] = (row[right[r]] & 0xFFFFFF) | outside;
        }
    };
    ctx.bands.run(EdfTaskChannelRed, ctx.bands.count(), sides);
    // Then whole rows above and below, from rows whose sides are done.
    std::vector<int32_t> rows;
    for (int32_t i = 0; i < hp; ++i)
        if (i < b || i >= b + h)
            rows.push_back(i);
    auto ends = [&](int k, int n) {
        for (size_t r = size_t(k); r < rows.size(); r += size_t(n)) {
            // The source is an image row, which this pass does not write, so several bands may
            // read it at once. Copying the full padded width fills the corners from the sides made
            // before.
            const uint32_t* src = p + int64_t(EdfReflect(rows[r], b, h)) * wp;
            uint32_t* dst = p + int64_t(rows[r]) * wp;
            for (int32_t j = 0; j < wp; ++j)
                dst[j] = (src[j] & 0xFFFFFF) | outside;
        }
    };
    ctx.bands.run(EdfTaskChannelRed, EdfLevelBands(ctx, int64_t(rows.size())), ends);
}

bool EdfLoadFrames(EdfContext& ctx, const void* const* frames, int32_t count, int32_t width,
                   int32_t height)
{
    // EdfContextSetup and StartBands work from these three values, so they are set first.
    ctx.frameCount = count;
    ctx.width = width;
    ctx.height = height;
    if (!EdfContextSetup(ctx)) {
        ctx.report(nullptr, 0, 0, EdfErrNoMemory);
        return false;
    }
    StartBands(ctx);
    if (!ctx.running()) {
        ctx.report(nullptr, 0, 0, EdfErrCancelled);
        return false;
    }
    ctx.progress(2);
    for (int32_t i = 0; i < count; ++i) {
        if (EdfStoreFrame(ctx, i, static_cast<const uint8_t*>(frames[i])) != 0) {
            ctx.report(nullptr, 0, 0, EdfErrNoMemory);
            return false;
        }
        ctx.report(EdfItemArg(i), 0, 0, EdfCodeFrameLoaded);
        if (!ctx.running()) {
            ctx.report(nullptr, 0, 0, EdfErrCancelled);
            return false;
        }
        // Loading covers the range from 2 to below 18: four frames report 2, 6, 10 and 14.
        // RunPyramidFamily goes on from 20.
        ctx.progress(i * 16 / count + 2);
    }
    ctx.layerCount = ctx.frameCount;
    return true;
}

namespace {

// Files 1..count-1 of a job, decoded a few ahead of the one taken.
class FileDecodes {
public:
    // Starts at file 1 because the loader opens file 0 itself to learn the size. The name array is
    // borrowed and must outlive this object.
    FileDecodes(const void* const* names, int32_t count) : m_names(names), m_count(count) {}

    ImgoraBlockPtr take()
    {
        // Tops the queue up before waiting. With six files the first call starts files 1 to 4 and
        // returns 1; the second starts file 5 and returns 2. The limit bounds how many decoded
        // pictures are held at once.
        while (m_next < m_count && m_pending.size() < kAhead) {
            const auto* name = static_cast<const char16_t*>(m_names[m_next++]);
            auto open = [name] { return ImgoraBlockPtr(Imgora_Open(name, nullptr)); };
            try {
                m_pending.push_back(std::async(std::launch::async, open));
            } catch (const std::system_error&) {
                // A deferred decode runs on the calling thread inside get() below, so the order
                // and the result stay the same.
                m_pending.push_back(std::async(std::launch::deferred, open)); // no thread to spare
            }
        }
        if (m_pending.empty())
            return nullptr;
        // Waits for the oldest decode even if later ones are ready, which keeps the blocks in file
        // order.
        ImgoraBlockPtr block = m_pending.front().get();
        m_pending.pop_front();
        return block;
    }

private:
    static constexpr size_t kAhead = 4;
    const void* const* m_names;
    int32_t m_count;
    int32_t m_next = 1;
    std::deque<std::future<ImgoraBlockPtr>> m_pending;
};

} // namespace

bool EdfLoadFiles(EdfContext& ctx, const void* const* names, int32_t count)
{
    ctx.frameCount = count;
    // Opened alone, before any decoding ahead, because its size fixes the planes that every later
    // file must match.
    ImgoraBlockPtr block(Imgora_Open(static_cast<const char16_t*>(names[0]), nullptr));
    if (!block || !Usable(block.get())) {
        ctx.report(EdfItemArg(0), 0, 0, EdfErrOpen);
        return false;
    }
    if (block->header.biBitCount != 24) {
        ctx.report(EdfItemArg(0), 0, 0, EdfErrNot24Bit);
        return false;
    }
    if (!ctx.running()) {
        ctx.report(nullptr, 0, 0, EdfErrCancelled);
        return false;
    }
    ctx.progress(1);
    ctx.width = block->header.biWidth;
    ctx.height = block->header.biHeight;
    if (!EdfContextSetup(ctx)) {
        ctx.report(nullptr, 0, 0, EdfErrNoMemory);
        return false;
    }
    StartBands(ctx);
    if (!ctx.running()) {
        ctx.report(nullptr, 0, 0, EdfErrCancelled);
        return false;
    }
    ctx.progress(3);
    if (EdfStoreFrame(ctx, 0, BlockPixels(block.get())) != 0) {
        ctx.report(nullptr, 0, 0, EdfErrNoMemory);
        return false;
    }
    // Kept for the header of the result, and copied before the block is freed. Of a longer header
    // only the basic part is taken.
    std::memcpy(&ctx.firstHeader, &block->header, sizeof(BitmapInfoHeader));
    block.reset();
    if (!ctx.running()) {
        ctx.report(nullptr, 0, 0, EdfErrCancelled);
        return false;
    }
    ctx.progress(4);
    // Decoding dominates a folder of large pictures: the next files decode on threads of their
    // own while the ones before them are stored, and are taken in order, so progress and
    // errors come as they did one by one. An early return waits for those under way.
    FileDecodes ahead(names, count);
    for (int32_t i = 1; i < count; ++i) {
        block = ahead.take();
        if (!block || !Usable(block.get())) {
            ctx.report(EdfItemArg(i), 0, 0, EdfErrOpen);
            return false;
        }
        if (block->header.biBitCount != 24) {
            ctx.report(EdfItemArg(0), 0, 0, EdfErrNot24Bit);
            return false;
        }
        if (block->header.biWidth != ctx.width || block->header.biHeight != ctx.height) {
            ctx.report(EdfItemArg(i), 0, 0, EdfErrSize);
            return false;
        }
        if (EdfStoreFrame(ctx, i, BlockPixels(block.get())) != 0) {
            ctx.report(nullptr, 0, 0, EdfErrNoMemory);
            return false;
        }
        // Frees the decoded picture before take() starts another, so no more than four are held
        // beside the planes.
        block.reset();
        if (!ctx.running()) {
            ctx.report(nullptr, 0, 0, EdfErrCancelled);
            return false;
        }
        ctx.progress(16 * i / count + 4);
    }
    ctx.layerCount = ctx.frameCount;
    return true;
}

void EdfWriteResult(EdfContext& ctx, uint8_t* rows)
{
    // The result layer would be a copy of the result plane with another flag
    // byte; the rows take colours only, so they are written from the plane
    // itself and the copy is never made.
    const EdfPlane layer(ctx, EdfPlaneResult, EdfPlane::Plain);
    const int64_t stride = EdfStride24(ctx.width);
    const int32_t wp = ctx.paddedWidth;
    const int32_t b = ctx.border;
    for (int32_t i = 0; i < ctx.height; ++i) {
        const uint32_t* src = layer.pixels() + int64_t(b + i) * wp + b;
        uint8_t* dst = rows + i * stride;
        for (int32_t j = 0; j < ctx.width; ++j) {
            // Undoes PackRow: the narrowing casts keep one colour byte each and drop the flag. Row
            // order is unchanged, so the output is bottom-up like the input.
            dst[3 * j] = uint8_t(src[j]);
            dst[3 * j + 1] = uint8_t(src[j] >> 8);
            dst[3 * j + 2] = uint8_t(src[j] >> 16);
        }
        // The row's padding bytes are part of the caller's image too.
        std::fill(dst + 3 * int64_t(ctx.width), dst + stride, uint8_t(0));
    }
}
