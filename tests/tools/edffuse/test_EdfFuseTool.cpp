// edffuse, the command-line EDF driver: fuses a folder, reports failures, writes nothing then.
#include "multiimage/edf/EdfEngine.h"
#include "multiimage/edf/EdfJobDrivers.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

// Runs the edffuse program as a child process and judges it by its exit status, its error text and
// the files it leaves. Each test builds a scratch folder with generated pictures in a subfolder,
// so the output path stays apart from the input. For the successful case the same pictures also go
// through the engine's file job in this process, and the two results must agree in every pixel.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The status stays -1 if the program could not be started or did not exit normally, so it cannot
// be mistaken for an exit code.
struct ToolRun {
    int status = -1;
    std::string errors;
};

// Runs edffuse with an argument vector (no shell) and collects its standard error.
ToolRun RunTool(std::vector<std::string> args)
{
    args.insert(args.begin(), EDFFUSE_PATH);
    std::vector<char*> argv;
    // The pointers refer into the strings of args, which therefore must not be changed until the
    // spawn is done.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    // The child keeps only the write end, now its standard error; the read end is for the parent.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    ToolRun run;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    char buffer[512];
    ssize_t n = 0;
    // Reading ends when every write end is closed, which is why the parent closes its own first.
    // The pipe is drained before waiting for the child, which could otherwise block on a full pipe
    // and never exit.
    while (rc == 0 && (n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        run.errors.append(buffer, size_t(n));
    ::close(fds[0]);
    if (rc != 0)
        return run;
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The seed fixes both noise and blur, so a picture can be made again exactly. Seeds 0, 1 and 2
// give a sigma of 1, 2 and 3, hence frames of differing sharpness.
cv::Mat Picture(int w, int h, int seed)
{
    cv::Mat m(h, w, CV_8UC3);
    cv::RNG rng(static_cast<uint64_t>(seed));
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(m, m, cv::Size(0, 0), 1.0 + seed % 3);
    return m;
}

class Folder {
public:
    // The process id keeps test programs running at the same time out of each other's folders.
    explicit Folder(const std::string& name)
        : path_(fs::temp_directory_path() / ("orb-edffuse-" + std::to_string(::getpid()) + name))
    {
        fs::remove_all(path_);
        fs::create_directories(path_ / "in");
    }
    ~Folder() { fs::remove_all(path_); }
    fs::path in() const { return path_ / "in"; }
    fs::path out(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

struct Result {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    int32_t code = 0;
    std::vector<uint8_t> block;
};

// Serves two kinds of call from the engine. For EdfCodeAllocResult it returns the memory the
// result is to be written into, which r.block owns. Otherwise it records the end of the job: code
// 0 with a non-null arg, or a negative code; other calls are ignored.
void* Collect(void* arg, int32_t w, int32_t h, uint64_t cookie, int32_t code)
{
    auto& r = *reinterpret_cast<Result*>(uintptr_t(cookie));
    const std::lock_guard lock(r.mutex);
    if (code == EdfCodeAllocResult) {
        r.block.assign(size_t(EdfResultBlockBytes(w, h)), 0);
        return r.block.data();
    }
    if ((code == 0 && arg) || code < 0) {
        r.done = true;
        r.code = code;
    }
    return nullptr;
}

TEST(EdfFuseTool, FusesAFolderAsTheEngineDoes)
{
    const Folder folder("fuse");
    std::vector<std::u16string> names;
    for (int i = 0; i < 3; ++i) {
        const fs::path p = folder.in() / ("frame" + std::to_string(i) + ".png");
        cv::imwrite(p.string(), Picture(90, 60, i));
        names.push_back(p.u16string());
    }
    // A file that is no image must not make the folder fail.
    std::ofstream(folder.in() / "readme.txt") << "not an image\n";
    const fs::path out = folder.out("fused.png");
    const ToolRun run =
        RunTool({"--quiet", "--method", "stack", folder.in().string(), "-o", out.string()});
    ASSERT_EQ(run.status, 0) << run.errors;
    const cv::Mat fused = cv::imread(out.string(), cv::IMREAD_COLOR);
    ASSERT_EQ(fused.cols, 90);
    ASSERT_EQ(fused.rows, 60);

    // The same files through the engine's files driver.
    std::vector<const void*> items;
    // Only pointers are stored, so names has to outlive the job and stay unmodified.
    for (const auto& n : names)
        items.push_back(n.c_str());
    Result r;
    EdfRunFileJob(items.data(), items.size(), EdfMethodPyramidStack, EdfDefaultStackParams, Collect,
                  uint64_t(reinterpret_cast<uintptr_t>(&r)), EdfJobEnvironment{});
    ASSERT_EQ(r.code, 0);
    cv::Mat expected(60, 90, CV_8UC3);
    const int64_t stride = EdfStride24(90);
    // Pixels start after 40 bytes and the rows are stored bottom first: picture row 0 comes from
    // stored row 59. Only the 270 pixel bytes of a row are copied, leaving out any padding within
    // the stride.
    for (int y = 0; y < 60; ++y)
        std::memcpy(expected.ptr(y), r.block.data() + 40 + (59 - y) * stride, 90 * 3);
    // The largest single difference must be zero, so the pictures match byte for byte.
    EXPECT_EQ(cv::norm(fused, expected, cv::NORM_INF), 0.0);
}

TEST(EdfFuseTool, AnImageOfAnotherSizeIsNamedAndNothingIsWritten)
{
    const Folder folder("size");
    cv::imwrite((folder.in() / "a.png").string(), Picture(64, 48, 1));
    cv::imwrite((folder.in() / "b.png").string(), Picture(64, 40, 2));
    const fs::path out = folder.out("fused.png");
    const ToolRun run = RunTool({"--quiet", folder.in().string(), "-o", out.string()});
    // A failure of the job itself exits with 2, a refused command line with 1.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("b.png"), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(std::distance(fs::directory_iterator(out.parent_path()), fs::directory_iterator{}),
              1); // only the input folder: no temporary file left behind
}

TEST(EdfFuseTool, BadCommandLinesAreRefusedWithUsage)
{
    const Folder folder("usage");
    cv::imwrite((folder.in() / "a.png").string(), Picture(32, 32, 1));
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{folder.in().string()}, "no output"},
        {{"-o", folder.out("x.png").string()}, "no input"},
        {{"--method", "blur", folder.in().string(), "-o", "x.png"}, "unknown method"},
        {{"--params", "1,2,3", folder.in().string(), "-o", "x.png"}, "six integers"},
        {{"--align", "7", folder.in().string(), "-o", "x.png"}, "--align"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.status, 1) << c.says;
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find("usage:"), std::string::npos);
    }
}

} // namespace
