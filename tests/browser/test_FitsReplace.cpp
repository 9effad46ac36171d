// Replacing a FITS file: no name beside the target is let go and taken again, the new file is on
// the disk before it takes the target's place, keeps the old file's permissions, and a failed
// save leaves the old file and nothing else.
#include "browser/files/FitsFile.h"
#include "tests/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// A function-local static is built on first use, so an fsync during start-up finds a ready list.
// The reference lets a test clear it.
std::vector<ino_t>& SyncedFiles()
{
    static std::vector<ino_t> files;
    return files;
}

} // namespace

// Every fsync of this program is seen here first: the file it was given is noted by its inode.
extern "C" int fsync(int fd)
{
    struct stat st {};
    // An inode stays with a file through a rename, so a number noted under a temporary name still
    // matches once that file is the target.
    if (::fstat(fd, &st) == 0)
        SyncedFiles().push_back(st.st_ino);
    // The raw system call does the real sync; calling fsync by name here would recurse into this
    // function.
    return int(::syscall(SYS_fsync, fd));
}

namespace {

namespace fs = std::filesystem;

class FitsReplace : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name keep concurrent runs and the tests of one run in separate
        // directories.
        dir = fs::path(testing::TempDir()) / ("fits-replace-" + std::to_string(::getpid())) /
              testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        target = dir / "m31.fits";
        image = AllocateDib(64, 64, 24);
        // A row holds 3 * 64 = 192 bytes, and the cast wraps at 256: x = 40, y = 0 gives 280,
        // stored as 24.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 3 * 64; ++x)
                DibStoredRow(image.get(), y)[x] = uint8_t(x * 7 + y * 13);
    }
    void TearDown() override { fs::remove_all(dir); }

    int32_t Save() const
    {
        return SaveFitsImage(target.u16string(), image.get(), false, {}, FitsNoCompression, false,
                             false);
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        return names;
    }
    std::string Content() const
    {
        std::ifstream in(target, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir;
    fs::path target;
    PackedDibPtr image;
};

TEST_F(FitsReplace, NoNameBesideTheTargetIsMadeTwice)
{
    std::ofstream(target) << "old";
    // The watch starts after the old file is written, so that creation is not counted. Being
    // non-blocking, read fails once the queue is empty, which ends the loop instead of hanging.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_TO), 0);
    ASSERT_EQ(Save(), 0);
    // A name that is made, let go and made again could be taken by someone else between.
    std::map<std::string, int> made;
    std::vector<std::string> deleted;
    alignas(inotify_event) char buffer[16384];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            // The name is padded with null bytes, so the string stops at the first one; len is 0
            // when an event carries no name.
            const std::string name = e->len ? e->name : "";
            if (e->mask & IN_CREATE)
                ++made[name];
            if (e->mask & IN_DELETE)
                deleted.push_back(name);
            // len includes the padding, so the step lands on the next aligned event.
            p += sizeof(inotify_event) + e->len;
        }
    }
    ::close(watch);
    for (const auto& [name, times] : made)
        EXPECT_EQ(times, 1) << name;
    // Without any creation the loop above would pass having checked nothing.
    EXPECT_FALSE(made.empty());
    EXPECT_EQ(Names(), std::vector<std::string>{"m31.fits"});
    EXPECT_EQ(Content().substr(0, 6), "SIMPLE");
}

TEST_F(FitsReplace, NewFileReachesTheDiskAndKeepsTheOldPermissions)
{
    struct Case {
        const char* what;
        bool existing;
        mode_t mode;
        mode_t expected;
    };
    // Both replacement modes differ from the 0644 expected of a new file, so a save that ignored
    // the old mode would fail.
    const Case cases[] = {{"replaced, group-readable", true, 0640, 0640},
                          {"replaced, shared", true, 0664, 0664},
                          {"new file", false, 0, 0644}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(target);
        if (c.existing) {
            std::ofstream(target) << "old";
            // chmod sets the mode exactly, whereas the mode at creation is cut by the umask.
            ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        }
        // Inode numbers can be reused after a removal, so entries from an earlier case could match
        // falsely.
        SyncedFiles().clear();
        ASSERT_EQ(Save(), 0);
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected);
        EXPECT_NE(std::find(SyncedFiles().begin(), SyncedFiles().end(), st.st_ino),
                  SyncedFiles().end());
        EXPECT_EQ(Names(), std::vector<std::string>{"m31.fits"});
    }
}

TEST_F(FitsReplace, FailedSaveLeavesTheOldFileAndNothingElse)
{
    std::ofstream(target) << "old";
    int32_t status = 0;
    {
        // The pixels alone take 64 * 64 * 3 = 12288 bytes, so writing must fail partway. The inner
        // scope ends the limit object before the checks.
        const FileSizeLimit full(4096); // the image needs 12 kB
        ASSERT_TRUE(full.active());
        status = Save();
    }
    EXPECT_NE(status, 0);
    EXPECT_EQ(Content(), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"m31.fits"});
}

} // namespace
