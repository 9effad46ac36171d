// Shared fixtures of the EDF tests: synthetic focus stacks made with OpenCV and a job runner.
#pragma once

#include "multiimage/edf/EdfTypes.h"

#include <opencv2/core.hpp>

#include <climits>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

// A textured colour picture: smooth colour gradients, edges and fine noise.
cv::Mat MakeSharpImage(int width, int height, uint32_t seed);

// Frame i of a focus stack over `sharp`: sharp where depth == i, blurred with
// a Gaussian of sigma blurPerStep * |depth - i| elsewhere. depth is CV_8U.
std::vector<cv::Mat> MakeFocusStack(const cv::Mat& sharp, const cv::Mat& depth, int frames,
                                    double blurPerStep);

// Rows of a continuous CV_8UC3 Mat whose row stride is padded to 4 bytes,
// stored bottom-up as the engine expects: a copy with its own rows.
struct Frame24 {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rows; // bottom-up, EdfStride24(width) per row
    const uint8_t* data() const { return rows.data(); }
};
Frame24 ToFrame24(const cv::Mat& bgr);
cv::Mat FromFrame24(const uint8_t* rows, int width, int height);

// Everything a job said through its callback.
struct JobLog {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<int32_t> codes;
    std::vector<intptr_t> args; // first argument of each call, as an integer
    bool done = false;
    int32_t final = 1; // 0 success, else the negative code
    void* result = nullptr;
    int32_t width = 0, height = 0;
    bool giveBlock = true; // answer EdfCodeAllocResult with a block
    std::vector<uint8_t> block;
    // Called on the worker thread from the callback before it returns (e.g. to cancel).
    int32_t holdAtProgress = INT32_MIN; // a code to stop at until `release`
    bool held = false;
    bool release = false;
    // Clears this run flag once progress reaches clearAt (cooperative cancel).
    EdfRunFlag* clearFlag = nullptr;
    int32_t clearAt = INT32_MIN;

    // Waits for the final call; false after the deadline.
    bool wait(int seconds = 60);
    // Progress values only (0..100, without the final 0 call).
    std::vector<int32_t> progress() const;
};

void* JobCallback(void* arg, int32_t width, int32_t height, uint64_t cookie, int32_t code);
uint64_t Cookie(JobLog& log);

// Runs a frames job to its end through the engine (started by the caller).
cv::Mat RunFramesJob(const std::vector<cv::Mat>& frames, int32_t methodWord,
                     const EdfParams& params, JobLog& log);

// Peak signal-to-noise ratio of a against b inside a margin.
double InnerPsnr(const cv::Mat& a, const cv::Mat& b, int margin);

// A folder of its own under the temporary folder, removed with everything in it.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // Writes an image file (format by extension) and returns its UTF-16 name.
    std::u16string write(const std::string& file, const cv::Mat& image) const;

private:
    std::filesystem::path path_;
};
