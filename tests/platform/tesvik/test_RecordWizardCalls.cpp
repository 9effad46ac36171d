// The microscope edition's recording start through the library's calls: unless quick it asks
// the record wizard the program installed (a cancel records nothing), and what the wizard
// settles reaches the file: the file and its container, the frame limit and the MP4 quality,
// read back with FFmpeg's demuxer. Quick starts ask the record chooser instead.
#include "platform/tesvik/CaptureSource.h"
#include "platform/tesvik/RecordFileWriter.h"
#include "platform/tesvik/Tesvik.h"
#include "platform/tesvik/TesvikLibrary.h"
#include "platform/tesvik/TesvikRecording.h"
#include "platform/tesvik/TesvikSource.h"
#include "tests/RealTimeSlack.h"
#include "tests/platform/tesvik/SdkTestParams.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

void WizardCallsIgnorePost(uint64_t, uint32_t, uint64_t, int64_t) {}

// What the scripted wizard answers, and what it was shown.
struct WizardScript {
    bool accept = true;
    std::u16string path;
    uint32_t frames = 0;
    TesvikMp4Options mp4;
    int32_t showRename = 0;
    int32_t replace = 0;
    int calls = 0;
    TesvikMp4Options shownMp4;
    int32_t shownRename = -1;
};
WizardScript TheWizard;
int ChooserCalls = 0;

bool ScriptedWizard(TesvikRecordSetup* setup)
{
    ++TheWizard.calls;
    TheWizard.shownMp4 = setup->mp4;
    TheWizard.shownRename = setup->showRename;
    std::memcpy(setup->path, TheWizard.path.c_str(),
                (TheWizard.path.size() + 1) * sizeof(char16_t));
    setup->frames = TheWizard.frames;
    setup->mp4 = TheWizard.mp4;
    setup->showRename = TheWizard.showRename;
    setup->replace = TheWizard.replace;
    return TheWizard.accept;
}

bool RefusingChooser(int32_t, int32_t*, char16_t*, int32_t, uint32_t*, uint32_t*)
{
    ++ChooserCalls;
    return false;
}

struct Played {
    int pictures = 0;
    double bitsPerSecond = 0;
};

// The file as FFmpeg's demuxer plays it: its pictures and their bits over its duration.
Played Play(const std::filesystem::path& file)
{
    Played out;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0)
        return out;
    if (avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams == 1) {
        const AVRational tb = format->streams[0]->time_base;
        AVPacket* packet = av_packet_alloc();
        int64_t first = INT64_MAX, end = 0;
        uint64_t bytes = 0;
        while (av_read_frame(format, packet) >= 0) {
            if (packet->size > 0) {
                ++out.pictures;
                bytes += uint64_t(packet->size);
                const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
                first = std::min(first, pts);
                end = std::max<int64_t>(end, pts + std::max<int64_t>(packet->duration, 1));
            }
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        const double seconds = double(end - first) * av_q2d(tb);
        if (seconds > 0)
            out.bitsPerSecond = double(bytes) * 8 / seconds;
    }
    avformat_close_input(&format);
    return out;
}

} // namespace

#ifdef PELMORA_LIBRARY_PATH
TEST(RecordWizardCalls, TheWizardDecidesUnlessQuickAndWhatItSettlesReachesTheFile)
{
    const auto home = std::filesystem::temp_directory_path() / "tesvik-record-wizard-test";
    void* sdk = LoadEmulatedSdk(home, "A");
    ASSERT_NE(sdk, nullptr) << dlerror();
    TesvikInitParams params = SdkTestParams();
    tesvik_put_poster(&WizardCallsIgnorePost);
    ASSERT_EQ(tesvik_init(&params), 0);
    tesvik_put_record_wizard(&ScriptedWizard);
    tesvik_put_record_chooser(&RefusingChooser);
    CaptureDevice* list = tesvik_enum_device();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list[0].id, nullptr);
    const TesvikHandle h = tesvik_device(0, 77, &list[0]);
    tesvik_free_dsvi(list);
    ASSERT_NE(h, 0u);
    std::unique_ptr<void, void (*)(void*)> closer(reinterpret_cast<void*>(h), [](void* p) {
        tesvik_free(TesvikHandle(reinterpret_cast<uintptr_t>(p)));
        tesvik_put_record_wizard(nullptr);
        tesvik_put_record_chooser(nullptr);
        tesvik_fini();
    });
    // A smaller picture keeps the encoding quick.
    auto source = TesvikFindSource(h);
    ASSERT_TRUE(source);
    source->PutPreviewResolution(2);
    ASSERT_GE(tesvik_start(h, nullptr), 0);
    SetMp4EncoderOptions(23, 0);

    // Cancelled: nothing records, no file, the rename flag stays.
    TheWizard = WizardScript{};
    TheWizard.accept = false;
    TheWizard.path = (home / "cancelled.mp4").u16string();
    TheWizard.showRename = 1;
    int32_t rename = 0;
    EXPECT_LT(tesvik_start_capture_micro(h, 0, &rename), 0);
    EXPECT_EQ(TheWizard.calls, 1);
    EXPECT_EQ(TheWizard.shownRename, 0);
    EXPECT_EQ(TheWizard.shownMp4.quality, 23) << "the wizard sees the options in force";
    EXPECT_FALSE(tesvik_fcapturing(h));
    EXPECT_EQ(rename, 0);
    EXPECT_FALSE(std::filesystem::exists(home / "cancelled.mp4"));

    // Quick: the chooser decides, the wizard is not asked.
    TheWizard.calls = 0;
    EXPECT_LT(tesvik_start_capture_micro(h, 1, &rename), 0);
    EXPECT_EQ(ChooserCalls, 1);
    EXPECT_EQ(TheWizard.calls, 0);

    // Two MP4 recordings of eight frames each, at a fine and at a coarse quality; then an AVI.
    const struct {
        const char* name;
        int32_t quality;
    } recordings[] = {{"fine.mp4", 12}, {"coarse.mp4", 40}, {"plain.avi", 40}};
    Played played[3];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(recordings[i].name);
        TheWizard = WizardScript{};
        TheWizard.path = (home / recordings[i].name).u16string();
        TheWizard.frames = 8;
        TheWizard.mp4.quality = recordings[i].quality;
        TheWizard.showRename = 1;
        ASSERT_GE(tesvik_start_capture_micro(h, 0, &rename), 0);
        EXPECT_EQ(rename, 1) << "the wizard changed the rename flag";
        if (i == 1) {
            EXPECT_EQ(TheWizard.shownMp4.quality, 12) << "the last recording's options";
        }
        ASSERT_TRUE(TesvikTestWait([&] { return !tesvik_fcapturing(h); }, 20000))
            << "the frame limit ends the recording";
        tesvik_stop_capture(h);
        played[i] = Play(home / recordings[i].name);
        EXPECT_EQ(played[i].pictures, 8);
    }
    EXPECT_GT(played[0].bitsPerSecond, 2 * played[1].bitsPerSecond)
        << "quality 12 " << played[0].bitsPerSecond << " b/s, quality 40 "
        << played[1].bitsPerSecond << " b/s";
    std::ifstream avi(home / "plain.avi", std::ios::binary);
    char riff[12] = {};
    avi.read(riff, 12);
    EXPECT_EQ(std::string(riff + 8, 4), "AVI ");

    // A name in use: without the user's agreement the old file stays and nothing records; with
    // it, the new recording takes the name, and nothing is left beside it.
    const auto used = home / "used.mp4";
    for (const int32_t replace : {0, 1}) {
        SCOPED_TRACE(replace);
        {
            std::ofstream old(used, std::ios::binary | std::ios::trunc);
            old << "the old file";
        }
        TheWizard = WizardScript{};
        TheWizard.path = used.u16string();
        TheWizard.frames = 8;
        TheWizard.replace = replace;
        ASSERT_GE(tesvik_start_capture_micro(h, 0, &rename), 0);
        ASSERT_TRUE(TesvikTestWait([&] { return !tesvik_fcapturing(h); }, 20000));
        tesvik_stop_capture(h);
        if (replace) {
            EXPECT_EQ(Play(used).pictures, 8);
        } else {
            EXPECT_EQ(std::filesystem::file_size(used), std::string("the old file").size());
        }
        size_t entries = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(home))
            ++entries;
        EXPECT_EQ(entries, 5u) << "the three recordings, used.mp4 and the settings folder";
    }
}
#endif
