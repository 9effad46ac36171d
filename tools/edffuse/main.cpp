// edffuse: fuses a focus stack of image files into one image with the EDF engine.
#include "EdfFuseOptions.h"

#include "multiimage/edf/EdfEngine.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Job is where the engine's callback and main meet: the callback fills it under the mutex, and
// main waits on cv until done is set. Its address travels through the engine as the cookie, so it
// must stay put and alive until the engine has finished with the job.
struct Job {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    int32_t code = 0;
    intptr_t index = 0;
    std::vector<uint8_t> block;
    int32_t width = 0, height = 0;
    int32_t lastProgress = -1;
    bool quiet = false;
};

void* Callback(void* arg, int32_t width, int32_t height, uint64_t cookie, int32_t code)
{
    Job& job = *reinterpret_cast<Job*>(uintptr_t(cookie));
    const std::lock_guard lock(job.mutex);
    // The engine asks for the result's memory through this code and takes the returned pointer as
    // the place for it. The memory belongs to job.block, which main reads later.
    if (code == EdfCodeAllocResult) {
        const int64_t bytes = EdfResultBlockBytes(width, height);
        if (width < 1 || height < 1 || bytes <= 0)
            return nullptr;
        // The exception is caught here so that it doesn't unwind into the engine; the engine gets
        // a null pointer instead.
        try {
            job.block.assign(size_t(bytes), 0);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        return job.block.data();
    }
    // The null arg is part of the test: a done message has a non-null arg, so it passes this
    // branch even if its code lies between 0 and 100.
    if (code >= 0 && code <= 100 && !arg) {
        if (!job.quiet && code != job.lastProgress)
            std::fprintf(stderr, "\r%3d%%", code);
        job.lastProgress = code;
        return nullptr;
    }
    if ((code == EdfCodeDone && arg) || code < 0) {
        job.done = true;
        job.code = code;
        // On an open or size error arg is no pointer but the position of the image in the inputs,
        // which main uses to name the file.
        job.index = reinterpret_cast<intptr_t>(arg);
        job.width = width;
        job.height = height;
        job.cv.notify_all();
    }
    return nullptr;
}

const char* Meaning(int32_t code)
{
    switch (code) {
    case EdfErrNoFrame:
        return "no frame besides the reference could be registered";
    case EdfErrNoMemory:
        return "not enough memory (or over the memory budget)";
    case EdfErrCancelled:
        return "cancelled";
    case EdfErrOpen:
        return "cannot open";
    case EdfErrSize:
        return "image size differs from the first image's";
    case EdfErrNot24Bit:
        return "an image is not 24 bits per pixel";
    default:
        return "failed";
    }
}

// Writes through a temporary name in the same folder, renamed into place.
bool WriteImage(const std::filesystem::path& out, const cv::Mat& image)
{
    std::filesystem::path temp = out;
    // For out.tif and process 4242 this gives .out.tmp4242.tif. The extension stays last because
    // imwrite picks the format from it.
    temp.replace_filename("." + out.stem().string() + ".tmp" + std::to_string(::getpid()) +
                          out.extension().string());
    try {
        if (!cv::imwrite(temp.string(), image))
            return false;
    } catch (const cv::Exception&) {
        std::filesystem::remove(temp);
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, out, ec);
    if (ec) {
        // The overload with ec doesn't throw, so a failed cleanup still ends in a plain false.
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace

// Exit codes: 0 for success or a plain usage text, 1 for a bad command line, 2 when the engine
// refuses or fails the job, 3 when the result can't be written.
int main(int argc, char** argv)
{
    std::string error;
    const auto options =
        ParseEdfFuseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        if (!error.empty())
            std::fprintf(stderr, "edffuse: %s\n", error.c_str());
        std::fputs(kEdfFuseUsage, stderr);
        return error.empty() ? 0 : 1;
    }
    std::vector<std::u16string> names;
    for (const auto& p : options->inputs)
        names.push_back(p.u16string());
    // Pointers are taken only once names is complete: growing the vector moves its strings, and
    // short ones keep their characters inside the string object.
    std::vector<const char16_t*> pointers;
    for (const auto& n : names)
        pointers.push_back(n.c_str());

    Job job;
    job.quiet = options->quiet;
    const auto start = std::chrono::steady_clock::now();
    EdfEngineStart(options->budgetBytes);
    if (!EdfSubmitFileJob(pointers.data(), pointers.size(),
                          EdfMethodWord(options->method, options->align), options->params, Callback,
                          uint64_t(reinterpret_cast<uintptr_t>(&job)))) {
        std::fprintf(stderr, "edffuse: the EDF engine did not take the job\n");
        EdfEngineShutdown();
        return 2;
    }
    {
        std::unique_lock lock(job.mutex);
        // The predicate covers a job that ended before the wait began, as well as spurious
        // wakeups.
        job.cv.wait(lock, [&] { return job.done; });
    }
    EdfEngineShutdown();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!job.quiet)
        std::fputc('\n', stderr);
    if (job.code != EdfCodeDone) {
        if ((job.code == EdfErrOpen || job.code == EdfErrSize) && job.index >= 0 &&
            size_t(job.index) < options->inputs.size())
            std::fprintf(stderr, "edffuse: %s: %s\n",
                         options->inputs[size_t(job.index)].string().c_str(), Meaning(job.code));
        else
            std::fprintf(stderr, "edffuse: %s (%d)\n", Meaning(job.code), job.code);
        return 2;
    }

    // The block: a 40-byte header, then 24-bit bottom-up rows.
    const int64_t stride = EdfStride24(job.width);
    cv::Mat image(job.height, job.width, CV_8UC3);
    // Output row 0 comes from the last stored row: with height 480, y = 0 reads row 479. Only
    // width * 3 bytes are copied, so any padding up to stride is left behind.
    for (int32_t y = 0; y < job.height; ++y)
        std::memcpy(image.ptr(y), job.block.data() + 40 + (job.height - 1 - y) * stride,
                    size_t(job.width) * 3);
    if (!WriteImage(options->output, image)) {
        std::fprintf(stderr, "edffuse: cannot write %s\n", options->output.string().c_str());
        return 3;
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB, hence the division by 1024 for MiB.
    std::printf("fused %zu images %dx%d in %.3f s, peak memory %.1f MiB\n", options->inputs.size(),
                job.width, job.height, seconds, double(usage.ru_maxrss) / 1024.0);
    return 0;
}
