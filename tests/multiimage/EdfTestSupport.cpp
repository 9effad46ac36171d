// Synthetic focus stacks and a synchronous job runner for the EDF tests.
#include "EdfTestSupport.h"

#include "multiimage/edf/EdfEngine.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <unistd.h>

#include <chrono>
#include <cstring>

// Builds picture stacks with a known sharp original, hands them to the EDF engine and collects the
// outcome. RunFramesJob converts each picture to bottom-up padded rows, submits them with
// JobCallback and a cookie holding the address of a JobLog, and sleeps until the final call
// arrives. The callback writes that log from the engine's side under its mutex. The other helpers
// compare the result with the original and provide a scratch folder for image files.
cv::Mat MakeSharpImage(int width, int height, uint32_t seed)
{
    cv::Mat img(height, width, CV_8UC3);
    cv::RNG rng(seed);
    cv::Mat noise(height, width, CV_8UC3);
    // The upper bound is exclusive, so values are 0 to 255; the same seed gives the same picture.
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(noise, noise, cv::Size(0, 0), 0.8);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const cv::Vec3b n = noise.at<cv::Vec3b>(y, x);
            // A checkerboard of 23 by 19 pixel blocks: x = 23, y = 0 gives 70, while x = 23, y =
            // 19 gives (1 + 1) % 2 = 0.
            const int block = ((x / 23 + y / 19) % 2) * 70;
            img.at<cv::Vec3b>(y, x) = cv::Vec3b(
                cv::saturate_cast<uint8_t>(20 + x * 120 / width + block + (n[0] - 128) / 2),
                cv::saturate_cast<uint8_t>(30 + y * 120 / height + (n[1] - 128) / 2),
                cv::saturate_cast<uint8_t>(60 + block + (n[2] - 128) / 2));
        }
    }
    return img;
}

std::vector<cv::Mat> MakeFocusStack(const cv::Mat& sharp, const cv::Mat& depth, int frames,
                                    double blurPerStep)
{
    // Indexed by distance from focus, not by frame: entry 0 is the sharp picture. At least one
    // frame is needed.
    std::vector<cv::Mat> blurred(static_cast<size_t>(frames));
    blurred[0] = sharp.clone();
    for (int d = 1; d < frames; ++d)
        cv::GaussianBlur(sharp, blurred[size_t(d)], cv::Size(0, 0), blurPerStep * d,
                         blurPerStep * d, cv::BORDER_REFLECT);
    std::vector<cv::Mat> stack;
    for (int i = 0; i < frames; ++i) {
        cv::Mat frame(sharp.size(), CV_8UC3);
        for (int y = 0; y < sharp.rows; ++y)
            for (int x = 0; x < sharp.cols; ++x) {
                // Depth values must lie in 0 to frames - 1, or the distance runs past the blurred
                // pictures. With five frames, depth 4 seen from frame 0 uses the last one, 4.
                const int dist = std::abs(int(depth.at<uint8_t>(y, x)) - i);
                frame.at<cv::Vec3b>(y, x) = blurred[size_t(dist)].at<cv::Vec3b>(y, x);
            }
        stack.push_back(frame);
    }
    return stack;
}

Frame24 ToFrame24(const cv::Mat& bgr)
{
    Frame24 f;
    f.width = bgr.cols;
    f.height = bgr.rows;
    const int64_t stride = EdfStride24(bgr.cols);
    f.rows.assign(size_t(stride * bgr.rows), 0);
    // Turns the rows upside down: of three rows, row 0 lands in place 2. The padding bytes keep
    // the zeros set above.
    for (int y = 0; y < bgr.rows; ++y)
        std::memcpy(f.rows.data() + (bgr.rows - 1 - y) * stride, bgr.ptr(y), size_t(bgr.cols) * 3);
    return f;
}

cv::Mat FromFrame24(const uint8_t* rows, int width, int height)
{
    cv::Mat m(height, width, CV_8UC3);
    const int64_t stride = EdfStride24(width);
    for (int y = 0; y < height; ++y)
        std::memcpy(m.ptr(y), rows + (height - 1 - y) * stride, size_t(width) * 3);
    return m;
}

bool JobLog::wait(int seconds)
{
    std::unique_lock lock(mutex);
    // The condition is tested before sleeping, so a job that ended before this call is not missed.
    return cv.wait_for(lock, std::chrono::seconds(seconds), [this] { return done; });
}

std::vector<int32_t> JobLog::progress() const
{
    std::vector<int32_t> out;
    // codes and args grow together, one entry per call. The final success call also has code 0 but
    // a non-null argument, which keeps it out.
    for (size_t i = 0; i < codes.size(); ++i)
        if (codes[i] >= 0 && codes[i] <= 100 && args[i] == 0)
            out.push_back(codes[i]);
    return out;
}

uint64_t Cookie(JobLog& log)
{
    // The log must outlive the job, because the callback turns this number back into a pointer.
    return uint64_t(reinterpret_cast<uintptr_t>(&log));
}

void* JobCallback(void* arg, int32_t width, int32_t height, uint64_t cookie, int32_t code)
{
    auto* log = reinterpret_cast<JobLog*>(uintptr_t(cookie));
    std::unique_lock lock(log->mutex);
    log->codes.push_back(code);
    log->args.push_back(reinterpret_cast<intptr_t>(arg));
    log->cv.notify_all();
    if (log->clearFlag && !arg && code >= log->clearAt && code <= 100)
        log->clearFlag->store(0);
    // Stops only the first time. Waiting gives up the mutex, so the test can see `held`, set
    // `release` and notify.
    if (code == log->holdAtProgress && !log->held) {
        log->held = true;
        log->cv.notify_all();
        log->cv.wait(lock, [log] { return log->release; });
    }
    if (code == EdfCodeAllocResult) {
        if (!log->giveBlock)
            return nullptr;
        // The log owns the block; the engine only gets its address.
        log->block.assign(size_t(EdfResultBlockBytes(width, height)), 0);
        return log->block.data();
    }
    // Code 0 with a null argument is merely progress at zero; with a pointer it is success. A
    // negative code is failure.
    if ((code == 0 && arg) || code < 0) {
        log->done = true;
        log->final = code;
        log->result = arg;
        log->width = width;
        log->height = height;
        log->cv.notify_all();
    }
    return nullptr;
}

cv::Mat RunFramesJob(const std::vector<cv::Mat>& frames, int32_t methodWord,
                     const EdfParams& params, JobLog& log)
{
    std::vector<Frame24> data;
    std::vector<const uint8_t*> pointers;
    for (const cv::Mat& f : frames)
        data.push_back(ToFrame24(f));
    for (const Frame24& f : data)
        pointers.push_back(f.data());
    const int w = frames[0].cols, h = frames[0].rows;
    // Filled with a non-zero pattern so that bytes the engine leaves unwritten do not pass for
    // black.
    std::vector<uint8_t> output(size_t(EdfStride24(w) * h), 0xCD);
    if (!EdfSubmitFrameJob(pointers.data(), pointers.size(), w, h, methodWord, params,
                           output.data(), JobCallback, Cookie(log)))
        return {};
    // An empty Mat stands for a refused job, a missed deadline or a failure code alike; the log
    // tells them apart.
    if (!log.wait() || log.final != 0)
        return {};
    return FromFrame24(output.data(), w, h);
}

double InnerPsnr(const cv::Mat& a, const cv::Mat& b, int margin)
{
    // The margin comes off both sides: 100 pixels with a margin of 10 leave 80. It must be less
    // than half of either dimension.
    const cv::Rect inner(margin, margin, a.cols - 2 * margin, a.rows - 2 * margin);
    return cv::PSNR(a(inner), b(inner));
}

ScratchFolder::ScratchFolder(const std::string& name)
    : path_(std::filesystem::temp_directory_path() /
            ("orb-edf-" + std::to_string(::getpid()) + "-" + name))
{
    // The process id keeps concurrent runs apart, and leftovers under the same name are cleared
    // before the folder is made.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ec;
    // The error_code form reports failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(path_, ec);
}

std::u16string ScratchFolder::write(const std::string& file, const cv::Mat& image) const
{
    const std::filesystem::path p = path_ / file;
    cv::imwrite(p.string(), image);
    return p.u16string();
}
