// The path a running recording reports is the file's own: a recording into a folder whose name
// is not UTF-8 names that folder by its bytes, so the status bar's free space and file size are
// asked of the real folder.
#include "platform/tesvik/Tesvik.h"
#include "platform/tesvik/TesvikLibrary.h"
#include "platform/tesvik/TesvikRecording.h"
#include "platform/win/FileByName.h"
#include "platform/win/FileNameText.h"
#include "tests/platform/tesvik/SdkTestParams.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

void PathBytesIgnorePost(uint64_t, uint32_t, uint64_t, int64_t) {}

} // namespace

#ifdef PELMORA_LIBRARY_PATH
TEST(RecordingPathBytes, ARunningRecordingNamesItsFolderByItsBytes)
{
    const auto home = std::filesystem::temp_directory_path() / "tesvik-path-bytes-test";
    void* sdk = LoadEmulatedSdk(home, "G");
    ASSERT_NE(sdk, nullptr) << dlerror();
    // caps\xe9 (Latin-1 e-acute) and j\xff.ser: neither is UTF-8.
    const std::string folderBytes = home.string() + "/caps\xe9";
    const std::string fileBytes = folderBytes + "/j\xff.ser";
    std::filesystem::create_directories(std::filesystem::path(folderBytes));

    TesvikInitParams params = SdkTestParams();
    tesvik_put_poster(&PathBytesIgnorePost);
    ASSERT_EQ(tesvik_init(&params), 0);
    CaptureDevice* list = tesvik_enum_device();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list[0].id, nullptr);
    const TesvikHandle h = tesvik_device(0, 77, &list[0]);
    tesvik_free_dsvi(list);
    ASSERT_NE(h, 0u);
    std::unique_ptr<void, std::function<void(void*)>> closer(
        reinterpret_cast<void*>(h), [](void* p) {
            tesvik_free(TesvikHandle(reinterpret_cast<uintptr_t>(p)));
            tesvik_fini();
        });
    ASSERT_GE(tesvik_start(h, nullptr), 0);

    const std::u16string text = DecodeFileName(fileBytes);
    ASSERT_EQ(tesvik_start_capture_astro(h, text.c_str(), 0, 0), 0);
    char16_t reported[4096] = {};
    const bool named = tesvik_filepath(h, reported, int32_t(std::size(reported))) != 0;
    tesvik_stop_capture(h);
    ASSERT_TRUE(named);
    EXPECT_EQ(EncodeFileName(reported), fileBytes);
    const QString folder = ParentFolderPath(QString::fromStdU16String(reported));
    EXPECT_EQ(EncodeFileNameQt(folder).toStdString(), folderBytes);
    EXPECT_GT(FreeBytesAt(folder), 0) << "the folder's volume, as the default folder's";
}
#endif
