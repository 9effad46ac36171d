// Image-file library: a save that the system refuses half-way says why, leaves the old file whole
// and leaves no temporary file, for every format.
#include "image/ImageSaveInfo.h"
#include "platform/imgora/Imgora.h"
#include "tests/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Each format, and each ".tft" variant, with the save options that pick it.
struct Format {
    const char* name;
    uint32_t variant;
};
void PrintTo(const Format& f, std::ostream* os)
{
    *os << f.name << " variant " << f.variant;
}

const Format kFormats[] = {
    {"x.png", 0}, {"x.tif", 0}, {"x.jpg", 0}, {"x.bmp", 0},
    {"x.tft", 0}, {"x.tft", 1}, {"x.tft", 2},
};

// 400 x 400 pixels of noise: every format needs well over 64 kB for it.
PackedDibPtr NoiseBlock()
{
    PackedDibPtr dib = AllocateDib(400, 400, 24);
    std::mt19937 rng(7);
    for (int y = 0; y < 400; ++y) {
        uint8_t* row = DibStoredRow(dib.get(), y);
        for (int x = 0; x < 3 * 400; ++x)
            row[x] = uint8_t(rng());
    }
    return dib;
}

std::vector<char> SaveErrorsReadBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> FilesIn(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    return names;
}

// Saves over an existing file in dir; the library's reason, or "" when it succeeded.
std::string SaveOver(const fs::path& dir, const Format& f, const PackedDib* image)
{
    const fs::path target = dir / f.name;
    ImageSaveInfo info{};
    info.saveOption1 = f.variant;
    info.saveOption2 = 95;
    const std::u16string wide = target.u16string();
    if (Imgora_Save(wide.c_str(), image, &info) != 0)
        return {};
    std::u16string text(info.errorText);
    return std::string(text.begin(), text.end());
}

class SaveErrors : public ::testing::TestWithParam<Format> {
protected:
    void SetUp() override
    {
        dir = fs::path(testing::TempDir()) /
              ("imgora-save-errors-" + std::to_string(::getpid()) + "-" +
               std::to_string(GetParam().variant) + "-" + GetParam().name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / GetParam().name, std::ios::binary) << "the old file";
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
};

TEST_P(SaveErrors, PastTheFileSizeLimitTheSaveSaysFileTooLarge)
{
    const PackedDibPtr image = NoiseBlock();
    // The program ignores the signal the kernel sends with EFBIG; so does this test, or the
    // limit would end it.
    std::string reason;
    {
        const FileSizeLimit full(16 * 1024);
        ASSERT_TRUE(full.active());
        reason = SaveOver(dir, GetParam(), image.get());
    }

    EXPECT_EQ(reason, std::strerror(EFBIG));
    const std::vector<char> before = {'t', 'h', 'e', ' ', 'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};
    EXPECT_EQ(SaveErrorsReadBytes(dir / GetParam().name), before);
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{GetParam().name});
    // Without the limit the same save works.
    EXPECT_EQ(SaveOver(dir, GetParam(), image.get()), "");
}

TEST_P(SaveErrors, OnAFullDiskTheSaveSaysNoSpaceLeft)
{
    // A 64 kB memory file system of our own, in a mount namespace of a child process, so that
    // the disk is really full. Without user namespaces (some containers) this cannot be made.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        auto answer = [&](const std::string& text) {
            (void)!::write(pipeFds[1], text.data(), text.size());
            ::_exit(0);
        };
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            answer("skip: no user namespace");
        auto put = [](const char* file, const std::string& text) { std::ofstream(file) << text; };
        put("/proc/self/setgroups", "deny");
        put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
        put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0)
            answer("skip: no tmpfs mount");
        std::ofstream(dir / GetParam().name, std::ios::binary) << "the old file";
        const PackedDibPtr image = NoiseBlock();
        const std::string reason = SaveOver(dir, GetParam(), image.get());
        std::string listing;
        for (const std::string& name : FilesIn(dir))
            listing += "|" + name;
        const std::vector<char> kept = SaveErrorsReadBytes(dir / GetParam().name);
        const bool whole = std::string(kept.begin(), kept.end()) == "the old file";
        answer(reason + listing + (whole ? "|old file whole" : "|old file changed"));
    }
    ::close(pipeFds[1]);
    std::string got;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        got.append(buffer, size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (got.rfind("skip:", 0) == 0)
        GTEST_SKIP() << got;
    EXPECT_EQ(got, std::string(std::strerror(ENOSPC)) + "|" + GetParam().name + "|old file whole");
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, SaveErrors, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<Format>& info) {
                             std::string name = info.param.name;
                             name = name.substr(name.find('.') + 1);
                             return name + std::to_string(info.param.variant);
                         });

} // namespace
