// A SER recording of an SDK camera keeps the camera's own samples: the emulated monochrome
// camera, streaming RAW for the program, recorded through the library's calls reads back sample
// for sample against the raw frames the SDK handed over, at its 12-bit depth and labelled mono;
// recorded while the program takes 24-bit pictures, the file is the same kind.
#include "platform/tesvik/CaptureSource.h"
#include "platform/tesvik/Tesvik.h"
#include "platform/tesvik/TesvikLibrary.h"
#include "platform/tesvik/TesvikRecording.h"
#include "platform/tesvik/TesvikSource.h"
#include "tests/platform/tesvik/FileBytes.h"
#include "tests/platform/tesvik/SdkTestParams.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

void SerIgnorePost(uint64_t, uint32_t, uint64_t, int64_t) {}

std::vector<uint8_t> ReadSerBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

template <typename T> T SerAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    T v{};
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

} // namespace

#ifdef PELMORA_LIBRARY_PATH
TEST(SerRawRecording, MonoCameraReadsBackSampleForSampleAtItsDepth)
{
    const auto home = std::filesystem::temp_directory_path() / "tesvik-ser-raw-test";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("PELMORA_SYSTEM_SETTINGS", "/nonexistent/pelmora-test.key", 1);
    setenv("PELMORA_EMULATE", "gigeM", 1);
    void* sdk = dlopen(PELMORA_LIBRARY_PATH, RTLD_NOW);
    ASSERT_NE(sdk, nullptr) << dlerror();
    using PutExpo = int32_t (*)(void*, uint32_t);
    using PutESize = int32_t (*)(void*, uint32_t);
    const auto putExpo = reinterpret_cast<PutExpo>(dlsym(sdk, "Pelmora_put_ExpoTime"));
    const auto putAuto = reinterpret_cast<PutESize>(dlsym(sdk, "Pelmora_put_AutoExpoEnable"));
    ASSERT_TRUE(putExpo && putAuto);

    TesvikInitParams params = SdkTestParams();
    tesvik_put_poster(&SerIgnorePost);
    ASSERT_EQ(tesvik_init(&params), 0);

    // The GigE camera shows once discovery answered.
    TesvikHandle h = 0;
    for (int i = 0; i < 50 && h == 0; ++i) {
        CaptureDevice* list = tesvik_enum_device();
        for (CaptureDevice* d = list; d && d->id; ++d)
            if (d->kind == 1 && h == 0)
                h = tesvik_device(0, 77, d);
        tesvik_free_dsvi(list);
        if (h == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_NE(h, 0u) << "the monochrome camera is listed";
    auto source = TesvikFindSource(h);
    ASSERT_TRUE(source);
    void* camera = source->Interface();
    ASSERT_NE(camera, nullptr);
    // The smaller resolution and a steady exposure keep the file a few hundred megabytes.
    ASSERT_TRUE(source->PutPreviewResolution(1));
    putAuto(camera, 0);
    putExpo(camera, 100000);
    ASSERT_GE(tesvik_start(h, nullptr), 0);
    // RAW for the program: the frames the window is made from are the ones recorded.
    ASSERT_EQ(tesvik_put_capture(h, 1), 0);
    for (int i = 0; i < 500 && !tesvik_can_grab(h, 1); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    const char* secondsText = std::getenv("ORB_SER_RECORD_SECONDS");
    const uint32_t seconds = secondsText ? uint32_t(std::atoi(secondsText)) : 3;
    const auto file = home / "mono.ser";
    const std::u16string file16(file.u16string());
    // The newest frame before the recording is not one of it.
    const TesvikFramePtr earlier = source->CaptureFrame();
    ASSERT_EQ(tesvik_start_capture_astro(h, file16.c_str(), seconds, 0), 0);
    // The raw frames the SDK handed over while the file was written, by sequence number.
    std::map<uint32_t, TesvikFramePtr> taken;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds + 20);
    while (tesvik_fcapturing(h) && std::chrono::steady_clock::now() < end) {
        if (TesvikFramePtr f = source->CaptureFrame(); f && f != earlier && taken.size() < 24)
            taken.emplace(f->sequence, f);
        std::this_thread::sleep_for(std::chrono::milliseconds(seconds * 1000 / 20 + 1));
    }
    EXPECT_FALSE(tesvik_fcapturing(h)) << "the time limit ends the recording";
    tesvik_stop_capture(h);
    EXPECT_EQ(source->CaptureFormat(), 1) << "the program's own format stays";

    // 24-bit pictures for the program: the file holds the camera's samples all the same.
    ASSERT_EQ(tesvik_put_capture(h, 0), 0);
    const auto pictures = home / "mono-pictures.ser";
    ASSERT_EQ(tesvik_start_capture_astro(h, pictures.u16string().c_str(), 0, 4), 0);
    const auto end24 = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (tesvik_fcapturing(h) && std::chrono::steady_clock::now() < end24)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    tesvik_stop_capture(h);
    EXPECT_EQ(source->CaptureFormat(), 0);
    {
        const std::vector<uint8_t> header = ReadFileBytes(pictures);
        ASSERT_GE(header.size(), 178u);
        EXPECT_EQ(At<int32_t>(header, 18), 0) << "mono";
        EXPECT_EQ(At<int32_t>(header, 34), 12) << "the camera's depth";
        EXPECT_EQ(At<int32_t>(header, 38), 4) << "four frames";
    }
    tesvik_stop(h, 0);
    tesvik_free(h);

    ASSERT_FALSE(taken.empty());
    const TesvikFrame& first = *taken.begin()->second;
    EXPECT_EQ(first.fourcc, 0x59595959u); // YYYY
    EXPECT_EQ(first.bitCount, 16);
    EXPECT_EQ(first.bitDepth, 12u);
    const std::vector<uint8_t> bytes = ReadSerBytes(file);
    ASSERT_GE(bytes.size(), 178u);
    EXPECT_EQ(SerAt<int32_t>(bytes, 18), 0) << "mono";
    EXPECT_EQ(SerAt<int32_t>(bytes, 34), 12) << "the camera's depth";
    const int32_t w = SerAt<int32_t>(bytes, 26), ht = SerAt<int32_t>(bytes, 30);
    const int32_t count = SerAt<int32_t>(bytes, 38);
    EXPECT_EQ(w, first.width);
    EXPECT_EQ(ht, first.height);
    const size_t frameBytes = size_t(w) * size_t(ht) * 2;
    ASSERT_GT(count, 0);
    ASSERT_EQ(bytes.size(), 178 + size_t(count) * (frameBytes + 8));
    printf("%d frames of %dx%d in %u s, %zu raw frames compared\n", count, w, ht, seconds,
           taken.size());

    // Every raw frame taken during the recording is in the file, sample for sample.
    size_t found = 0;
    uint16_t top = 0;
    for (const auto& [sequence, f] : taken) {
        bool match = false;
        for (int32_t k = 0; k < count && !match; ++k) {
            const uint8_t* stored = bytes.data() + 178 + size_t(k) * frameBytes;
            match = true;
            for (int32_t y = 0; y < ht && match; ++y)
                match = std::memcmp(stored + size_t(y) * size_t(w) * 2,
                                    f->row(f->topDown ? y : ht - 1 - y), size_t(w) * 2) == 0;
        }
        found += match ? 1 : 0;
        for (size_t i = 0; i + 1 < f->pixels.size(); i += 2)
            top = std::max<uint16_t>(top, uint16_t(f->pixels[i] | f->pixels[i + 1] << 8));
    }
    EXPECT_EQ(found, taken.size());
    EXPECT_GT(top, 255) << "samples beyond 8 bits";
    EXPECT_LT(top, 4096) << "within 12 bits";
    tesvik_fini();
    tesvik_put_poster(nullptr);
    std::filesystem::remove_all(home);
}
#endif
