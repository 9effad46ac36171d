// The EDF job drivers run directly: files jobs and their failures, cooperative cancel, memory
// budget.
#include "EdfTestSupport.h"

#include "image/PackedDib.h"
#include "multiimage/edf/EdfContext.h"
#include "multiimage/edf/EdfEngine.h"
#include "multiimage/edf/EdfJobDrivers.h"
#include "multiimage/edf/EdfPlaneMemory.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cstring>

namespace {

// Calls the job drivers on the test's own thread, so a log is complete when the call returns and
// can be read without its lock. Two helpers wrap the files driver and the frames driver and pass
// on an optional run flag and memory budget. The tests then check the exact callback codes of
// failed and cancelled jobs, or compare the images that different jobs produce. Planes kept from
// one job to the next are shared by the whole process, so tests that depend on them release them
// first.
struct Files {
    std::vector<std::u16string> names;
    // The pointers lead into the strings of names, so they hold only while names is left
    // unchanged. RunFiles therefore collects them just before the call.
    std::vector<const void*> items() const
    {
        std::vector<const void*> out;
        for (const auto& n : names)
            out.push_back(n.c_str());
        return out;
    }
};

void RunFiles(const Files& files, int32_t method, const EdfParams& params, JobLog& log,
              EdfRunFlag* flag = nullptr, uint64_t budget = 0)
{
    const std::vector<const void*> items = files.items();
    EdfRunFileJob(items.data(), items.size(), method, params, JobCallback, Cookie(log),
                  EdfJobEnvironment{flag, budget});
}

// Returns the fused image, or an empty one for any final code other than 0; callers use empty() as
// the sign of failure.
cv::Mat RunFrames(const std::vector<cv::Mat>& frames, int32_t method, const EdfParams& params,
                  JobLog& log, EdfRunFlag* flag = nullptr, uint64_t budget = 0)
{
    std::vector<Frame24> data;
    std::vector<const void*> items;
    for (const cv::Mat& f : frames)
        data.push_back(ToFrame24(f));
    // Pointers are taken in a second loop, once data is full, because growing the vector may move
    // its elements.
    for (const Frame24& f : data)
        items.push_back(f.data());
    // The first frame gives the size for all, so the list must not be empty and its frames must
    // share one size.
    const int w = frames[0].cols, h = frames[0].rows;
    std::vector<uint8_t> output(size_t(EdfStride24(w) * h));
    EdfRunFrameJob(items.data(), items.size(), w, h, output.data(), method, params, JobCallback,
                   Cookie(log), EdfJobEnvironment{flag, budget});
    if (log.final != 0)
        return {};
    return FromFrame24(output.data(), w, h);
}

std::vector<int32_t> Codes(const JobLog& log)
{
    return log.codes;
}

TEST(EdfJobs, FilesOfAnotherSizeEndTheJobWithTheirIndex)
{
    const ScratchFolder folder("size");
    Files files;
    files.names.push_back(folder.write("a.png", MakeSharpImage(64, 48, 1)));
    files.names.push_back(folder.write("b.png", MakeSharpImage(64, 40, 2)));
    files.names.push_back(folder.write("c.png", MakeSharpImage(64, 48, 3)));
    for (const int32_t method : {EdfMethodSelection, EdfMethodFocusMeasure}) {
        JobLog log;
        RunFiles(files, method, EdfDefaultPyramidParams, log);
        EXPECT_EQ(log.final, EdfErrSize) << method;
        // The last argument is the index of the file that differs: b.png, 40 rows high instead of
        // 48.
        EXPECT_EQ(log.args.back(), 1) << method;
    }
    JobLog log;
    RunFiles(files, EdfMethodSelection, EdfDefaultPyramidParams, log);
    // File 1 fails before its own progress is reported, which would have been 16 x 1 / 3 + 4 = 9.
    EXPECT_EQ(Codes(log), (std::vector<int32_t>{1, 3, 4, EdfErrSize}));
}

TEST(EdfJobs, AFileThatCannotBeOpenedIsReportedWithItsIndexAfterTheFilesBefore)
{
    const ScratchFolder folder("open");
    Files files;
    for (int i = 0; i < 5; ++i)
        files.names.push_back(
            folder.write("f" + std::to_string(i) + ".png", MakeSharpImage(64, 48, uint32_t(i))));
    // Entry 3 now names a file that was not written; f3.png exists but is no longer in the list.
    files.names[3] = (folder.path() / "missing.png").u16string();
    JobLog log;
    // Integer division gives 16 / 5 + 4 = 7 and 32 / 5 + 4 = 10. File 3 would have added 48 / 5 +
    // 4 = 13, but the job ends there.
    RunFiles(files, EdfMethodSelection, EdfDefaultPyramidParams, log);
    // Progress 1, 3, 4, then 16 x i / 5 + 4 for files 1 and 2.
    EXPECT_EQ(Codes(log), (std::vector<int32_t>{1, 3, 4, 7, 10, EdfErrOpen}));
    EXPECT_EQ(log.args.back(), 3);
}

TEST(EdfJobs, AGreyFileIsNot24BitWhereverItIs)
{
    const ScratchFolder folder("grey");
    cv::Mat grey;
    cv::cvtColor(MakeSharpImage(64, 48, 1), grey, cv::COLOR_BGR2GRAY);
    for (const size_t where : {size_t(0), size_t(2)}) {
        // The list is built anew in each round, so exactly one of the three files is grey.
        Files files;
        for (int i = 0; i < 3; ++i)
            files.names.push_back(folder.write("c" + std::to_string(i) + ".png",
                                               MakeSharpImage(64, 48, uint32_t(i))));
        files.names[where] = folder.write("grey.png", grey);
        JobLog log;
        RunFiles(files, EdfMethodPyramid, EdfDefaultPyramidParams, log);
        EXPECT_EQ(log.final, EdfErrNot24Bit) << where;
        // Unlike the size and open errors, this one passes no index: the argument is 0 even when
        // the grey file is the third.
        EXPECT_EQ(log.args.back(), 0) << where;
    }
}

TEST(EdfJobs, NoResultBlockEndsTheJobAsOutOfMemoryAndNothingElseIsCalled)
{
    const ScratchFolder folder("noblock");
    Files files;
    files.names.push_back(folder.write("a.png", MakeSharpImage(64, 48, 1)));
    files.names.push_back(folder.write("b.png", MakeSharpImage(64, 48, 2)));
    for (const int32_t method :
         {EdfMethodSelection, EdfMethodPyramidStack, EdfMethodFocusMeasure}) {
        JobLog log;
        // The log answers the request for a result block with none, as a caller without memory
        // would.
        log.giveBlock = false;
        RunFiles(files, method,
                 method == EdfMethodPyramidStack ? EdfDefaultStackParams : EdfDefaultPyramidParams,
                 log);
        // The next line indexes size() - 2, which would wrap round to a huge value for a shorter
        // log.
        ASSERT_GE(log.codes.size(), 2u);
        // The request is the last call but one, so nothing is reported between the refused block
        // and the final error.
        EXPECT_EQ(log.codes[log.codes.size() - 2], EdfCodeAllocResult) << method;
        EXPECT_EQ(log.codes.back(), EdfErrNoMemory) << method;
    }
}

TEST(EdfJobs, FilesJobDeliversTheFirstHeaderAndTheSameImageAsAFramesJob)
{
    const ScratchFolder folder("same");
    std::vector<cv::Mat> frames;
    Files files;
    for (int i = 0; i < 3; ++i) {
        // A row of 70 pixels has 210 bytes and is stored in 212, so the comparison also covers
        // rows with padding.
        frames.push_back(MakeSharpImage(70, 50, uint32_t(10 + i)));
        files.names.push_back(folder.write("s" + std::to_string(i) + ".png", frames.back()));
    }
    for (const int32_t method : {EdfMethodSelection, EdfMethodPyramidStack}) {
        const EdfParams params =
            method == EdfMethodPyramidStack ? EdfDefaultStackParams : EdfDefaultPyramidParams;
        JobLog fileLog;
        RunFiles(files, method, params, fileLog);
        ASSERT_EQ(fileLog.final, 0);
        // The final call has to hand back the very block that the callback supplied, not a copy.
        ASSERT_EQ(fileLog.result, fileLog.block.data());
        BitmapInfoHeader header;
        // The header is copied out because a byte buffer need not be aligned for the structure.
        std::memcpy(&header, fileLog.block.data(), sizeof header);
        EXPECT_EQ(header.biSize, 40u);
        EXPECT_EQ(header.biWidth, 70);
        EXPECT_EQ(header.biHeight, 50);
        EXPECT_EQ(header.biBitCount, 24);
        JobLog frameLog;
        const cv::Mat fromFrames = RunFrames(frames, method, params, frameLog);
        // A 24-bit image has no colour table here, so the pixels begin straight after the 40 byte
        // header.
        const cv::Mat fromFiles = FromFrame24(fileLog.block.data() + 40, 70, 50);
        // The largest difference of any channel is 0, so both routes must give identical pixels.
        EXPECT_EQ(cv::norm(fromFrames, fromFiles, cv::NORM_INF), 0.0) << method;
    }
}

// One row of the cancel test; clearAt is the progress value at which the run flag is to be
// cleared.
struct CancelCase {
    const char* name;
    int32_t method;
    EdfParams params;
    int32_t clearAt;
};

TEST(EdfJobs, EveryMethodStopsAtItsNextCheckWhenTheRunFlagIsCleared)
{
    const std::vector<cv::Mat> frames = {MakeSharpImage(160, 128, 1), MakeSharpImage(160, 128, 2),
                                         MakeSharpImage(160, 128, 3)};
    const CancelCase cases[] = {
        {"selection while loading", EdfMethodSelection, EdfDefaultPyramidParams, 2},
        {"selection", EdfMethodSelection, EdfDefaultPyramidParams, 20},
        {"pyramid", EdfMethodPyramid, EdfDefaultPyramidParams, 20},
        {"aligned", EdfMethodWord(EdfMethodSelection, 1), EdfDefaultPyramidParams, 20},
        {"rotation", EdfMethodWord(EdfMethodSelection, 2), EdfDefaultPyramidParams, 20},
        {"pyramid stack", EdfMethodPyramidStack, EdfDefaultStackParams, 60},
        {"focus measure", EdfMethodFocusMeasure, EdfParams{{0, 0, 0, 0, 0, 0}}, 20},
    };
    for (const CancelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag starts at 1, which lets the job run. It is cleared from inside the job's own
        // callback, as the driver occupies this thread until it returns.
        EdfRunFlag flag{1};
        JobLog log;
        log.clearFlag = &flag;
        log.clearAt = c.clearAt;
        EXPECT_TRUE(RunFrames(frames, c.method, c.params, log, &flag).empty());
        EXPECT_EQ(log.final, EdfErrCancelled);
        const std::vector<int32_t> progress = log.progress();
        ASSERT_FALSE(progress.empty());
        // The job must stop short of 100; finishing the work and only then reporting the cancel
        // would fail.
        EXPECT_LT(progress.back(), 100);
        // Exactly one cancelled code may appear, even if several stages notice the cleared flag on
        // the way out.
        EXPECT_EQ(std::count(log.codes.begin(), log.codes.end(), EdfErrCancelled), 1);
    }
}

TEST(EdfJobs, AJobOverTheMemoryBudgetFailsBeforeItStarts)
{
    // The vector repeats one image header, so the four entries share the same pixels.
    const std::vector<cv::Mat> frames(4, MakeSharpImage(256, 256, 1));
    for (const int32_t method :
         {EdfMethodSelection, EdfMethodPyramidStack, EdfMethodFocusMeasure}) {
        JobLog log;
        // The budget is 1 MiB. Stored at 4 bytes a pixel, four frames of 256 x 256 already take
        // exactly that, and the pyramid methods pad each side by at least 4 more.
        RunFrames(frames, method, EdfDefaultStackParams, log, nullptr, uint64_t(1) << 20);
        // The error is the only call, so the refusal comes before the first progress report.
        EXPECT_EQ(Codes(log), (std::vector<int32_t>{EdfErrNoMemory})) << method;
    }
}

TEST(EdfJobs, TheBudgetCheckedBeforehandCoversEveryPlaneAJobTakes)
{
    // With the budget at the estimate, no plane may be refused later on.
    const std::vector<cv::Mat> frames = {MakeSharpImage(300, 200, 1), MakeSharpImage(300, 200, 2),
                                         MakeSharpImage(300, 200, 3)};
    for (const int32_t method : {EdfMethodSelection, EdfMethodPyramid, EdfMethodPyramidStack}) {
        for (const int32_t align : {0, 1, 2}) {
            // The estimate takes no alignment argument, so one figure has to cover all three
            // alignment modes of the inner loop.
            const uint64_t budget =
                EdfPyramidJobBytes(3, 300, 200, method == EdfMethodPyramidStack);
            JobLog log;
            RunFrames(frames, EdfMethodWord(method, align), EdfDefaultStackParams, log, nullptr,
                      budget);
            EXPECT_EQ(log.final, 0) << "method " << method << " alignment " << align;
        }
    }
}

TEST(EdfJobs, FocusMeasureNeedsAFrameBesidesTheReference)
{
    JobLog log;
    // The only frame becomes the reference, which leaves none to fuse. The returned image is
    // ignored, as the final code tells the result.
    RunFrames({MakeSharpImage(64, 48, 1)}, EdfMethodFocusMeasure, EdfParams{{0, 0, 0, 0, 0, 0}},
              log);
    EXPECT_EQ(log.final, EdfErrNoFrame);
}

TEST(EdfJobs, FocusMeasureOfFlatFramesIsTheToneOfTheirValue)
{
    // A flat frame has no detail: every measure is 0, each weight 1, and the
    // mean is the tone table's value, which the sharpening keeps.
    const struct {
        // 128 lies below the range that the tone table compresses and stays as it is, while 200
        // becomes 198 and 255 becomes 247.
        int value, expected;
    } cases[] = {{128, 128}, {200, 198}, {255, 247}};
    for (const auto& c : cases) {
        const cv::Mat flat(40, 56, CV_8UC3, cv::Scalar::all(c.value));
        JobLog log;
        const cv::Mat fused = RunFrames({flat, flat, flat}, EdfMethodFocusMeasure,
                                        EdfParams{{0, 0, 0, 0, 0, 0}}, log);
        ASSERT_FALSE(fused.empty()) << log.final;
        double lo = 0, hi = 0;
        // minMaxLoc accepts a single channel only, so the three channels are laid out as one.
        // Equal minimum and maximum then mean that every byte has the expected value.
        cv::minMaxLoc(fused.reshape(1), &lo, &hi);
        EXPECT_EQ(lo, c.expected) << c.value;
        EXPECT_EQ(hi, c.expected) << c.value;
    }
}

TEST(EdfJobs, FocusMeasureWithoutAutomaticReferenceRegistersOntoFrameZero)
{
    const cv::Mat a = MakeSharpImage(256, 192, 4);
    cv::Mat b;
    // Frame b is frame a moved 6 pixels to the right, so the two differ in position but hardly in
    // content.
    const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, 6, 0, 1, 0);
    cv::warpAffine(a, b, shift, a.size(), cv::INTER_NEAREST, cv::BORDER_REFLECT);
    JobLog log;
    const cv::Mat fused =
        RunFrames({a, b}, EdfMethodFocusMeasure, EdfParams{{0, 0, 0, 0, 0, 0}}, log);
    ASSERT_FALSE(fused.empty()) << log.final;
    // The result has to lie where a lies. Registering onto b instead would turn the comparison
    // round, and the 3 dB margin keeps a mere blend from passing.
    EXPECT_GT(InnerPsnr(fused, a, 16), InnerPsnr(fused, b, 16) + 3);
}

TEST(EdfJobs, StacksOfManyFramesRun)
{
    // More frames than the pool table and the 8-bit depth word held as written.
    std::vector<cv::Mat> frames;
    // 300 frames go past the 256 values that 8 bits can hold; 16 x 12 pixels keep so many of them
    // cheap.
    for (int i = 0; i < 300; ++i)
        frames.push_back(MakeSharpImage(16, 12, uint32_t(i)));
    for (const int32_t method : {EdfMethodSelection, EdfMethodPyramidStack}) {
        JobLog log;
        EXPECT_FALSE(RunFrames(frames, method, EdfDefaultStackParams, log).empty()) << log.final;
    }
    // The added entries share the pixels of frame 0, but RunFrames still converts each one.
    // EdfMaxItems is the largest count tried here, as the engine refuses one more.
    frames.resize(EdfMaxItems, frames[0]);
    JobLog log;
    EXPECT_FALSE(RunFrames(frames, EdfMethodSelection, EdfDefaultPyramidParams, log).empty())
        << log.final;
}

// A stack of `count` frames over its own picture, its sharp band moving down.
std::vector<cv::Mat> Stack(int w, int h, int count, uint32_t seed)
{
    cv::Mat depth(h, w, CV_8U);
    // For 150 rows and 4 frames, integer division gives rows 0 to 37 frame 0, 38 to 74 frame 1, 75
    // to 112 frame 2 and 113 to 149 frame 3.
    for (int y = 0; y < h; ++y)
        depth.row(y).setTo(y * count / h);
    return MakeFocusStack(MakeSharpImage(w, h, seed), depth, count, 2.0);
}

bool SameImage(const cv::Mat& a, const cv::Mat& b)
{
    // Two failed jobs must not pass as equal, so an empty image gives false. The sizes are
    // compared before the norm, which requires them to match.
    return !a.empty() && a.size() == b.size() && cv::norm(a, b, cv::NORM_INF) == 0;
}

TEST(EdfJobs, AJobGivesTheSameImageWhateverTheJobBeforeLeftInItsPlanes)
{
    // The next job of the same size works in the planes the last one gave back,
    // with the last one's values still in them: a stage that read a plane before
    // writing it would show here (the first job of each method has fresh, zeroed
    // planes).
    const std::vector<cv::Mat> first = Stack(200, 150, 4, 11);
    const std::vector<cv::Mat> second = Stack(200, 150, 4, 12);
    const struct {
        const char* name;
        int32_t method;
        EdfParams params;
    } cases[] = {
        {"selection", EdfMethodSelection, EdfDefaultPyramidParams},
        {"pyramid", EdfMethodPyramid, EdfDefaultPyramidParams},
        {"pyramid stack", EdfMethodPyramidStack, EdfDefaultStackParams},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Planes left by the previous method would otherwise serve the first job, which is meant
        // to start on fresh ones.
        EdfReleaseKeptPlanes();
        JobLog log1, log2, log3, log4;
        const cv::Mat a1 = RunFrames(first, c.method, c.params, log1);
        ASSERT_FALSE(a1.empty()) << log1.final;
        // Without kept planes the later jobs would not work on old values, and the comparisons
        // below would show nothing.
        EXPECT_GT(EdfKeptPlaneBytes(), 0u);
        const cv::Mat b1 = RunFrames(second, c.method, c.params, log2);
        // This run repeats the first one, but in planes that hold the values of the second stack;
        // a1 came from fresh planes.
        const cv::Mat a2 = RunFrames(first, c.method, c.params, log3);
        const cv::Mat b2 = RunFrames(second, c.method, c.params, log4);
        EXPECT_TRUE(SameImage(a1, a2));
        EXPECT_TRUE(SameImage(b1, b2));
    }
}

TEST(EdfJobs, KeptPlanesAreOneJobsAndGoWhenTheEngineStops)
{
    // Starting with nothing kept makes keptSmall the amount of the small job alone.
    EdfReleaseKeptPlanes();
    const std::vector<cv::Mat> small = Stack(120, 90, 3, 5);
    const std::vector<cv::Mat> large = Stack(1000, 700, 3, 6);
    JobLog log1, log2, log3;
    ASSERT_FALSE(RunFrames(small, EdfMethodSelection, EdfDefaultPyramidParams, log1).empty());
    const size_t keptSmall = EdfKeptPlaneBytes();
    ASSERT_FALSE(RunFrames(large, EdfMethodSelection, EdfDefaultPyramidParams, log2).empty());
    const size_t keptLarge = EdfKeptPlaneBytes();
    EXPECT_GT(keptLarge, keptSmall);
    // A job of another size unmaps what it cannot use: memory held stays one job's.
    ASSERT_FALSE(RunFrames(small, EdfMethodSelection, EdfDefaultPyramidParams, log3).empty());
    // The amount must return exactly to that of the earlier small job. Anything left from the
    // large one would make it bigger.
    EXPECT_EQ(EdfKeptPlaneBytes(), keptSmall);

    EdfEngineStart();
    JobLog log4;
    ASSERT_FALSE(RunFramesJob(large, EdfMethodSelection, EdfDefaultPyramidParams, log4).empty());
    // The result can reach the test before the worker has cleaned up, so the cancel serves here as
    // a wait and not to stop anything.
    EdfEngineCancel(); // returns once the job has given its planes back
    // A job run by the engine keeps as much as the same job run directly on this thread, so the
    // amount does not depend on the thread.
    EXPECT_EQ(EdfKeptPlaneBytes(), keptLarge);
    EdfEngineShutdown();
    // Stopping the engine releases the kept planes too, so an idle program does not hold on to a
    // job's memory.
    EXPECT_EQ(EdfKeptPlaneBytes(), 0u);
}

} // namespace
