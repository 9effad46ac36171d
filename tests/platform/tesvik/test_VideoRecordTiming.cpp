// Video recordings read back with FFmpeg's demuxer: an AVI of a camera plays as long as the
// recording took, whatever pace the frames came at, and an MP4 leaves the error output alone.
#include "platform/tesvik/RecordFileWriter.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TimingTempDir {
    fs::path path;
    TimingTempDir()
    {
        path = fs::temp_directory_path() /
               ("tesvik-timing-" + std::to_string(::getpid()) + "-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(path);
    }
    ~TimingTempDir() { fs::remove_all(path); }
};

TesvikFrame Grey(int32_t w, int32_t h, uint8_t level)
{
    TesvikFrame f;
    f.width = w;
    f.height = h;
    f.stride = TesvikStride24(w);
    f.pixels.assign(size_t(f.stride) * size_t(h), level);
    return f;
}

// Records a camera-paced AVI of 32 x 24 pictures arriving with the gaps given; arrivals gets
// their arrival times.
::testing::AssertionResult RecordCameraAvi(const fs::path& file, const std::vector<int64_t>& gapsUs,
                                           int32_t quality, std::vector<int64_t>& arrivals)
{
    auto writer = OpenVideoWriter(file.string(), RecordContainer::Avi, 32, 24, quality, 0);
    if (!writer)
        return ::testing::AssertionFailure() << "not opened";
    int64_t t = 1700000000000000;
    arrivals = {t};
    for (int64_t gap : gapsUs)
        arrivals.push_back(t += gap);
    for (size_t i = 0; i < arrivals.size(); ++i)
        if (!writer->Write(Grey(32, 24, uint8_t(i * 7)), arrivals[i]))
            return ::testing::AssertionFailure() << "frame " << i << " refused";
    if (!writer->Finish())
        return ::testing::AssertionFailure() << "not completed";
    return ::testing::AssertionSuccess();
}

struct Played {
    double seconds = 0; // end of the last picture on the stream's clock
    int pictures = 0;   // packets that hold a picture
};

// What a player sees: every packet's time stamp on the stream's own clock.
Played Play(const fs::path& file)
{
    Played out;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0)
        return out;
    if (avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams == 1) {
        const AVRational tb = format->streams[0]->time_base;
        AVPacket* packet = av_packet_alloc();
        int64_t end = 0;
        while (av_read_frame(format, packet) >= 0) {
            if (packet->size > 0) {
                ++out.pictures;
                const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
                end = std::max<int64_t>(end, pts + std::max<int64_t>(packet->duration, 1));
            }
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        out.seconds = double(end) * av_q2d(tb);
    }
    avformat_close_input(&format);
    return out;
}

// What FFmpeg's demuxer reports of a file's one stream, as ffprobe shows it.
struct Probed {
    int64_t entries = 0;    // packets read, empty index entries (repeated pictures) included
    int64_t pictures = 0;   // packets that hold a picture
    int64_t frames = 0;     // nb_frames: the frame count the header states
    double duration = 0;    // the stream's duration in seconds
    double averageRate = 0; // avg_frame_rate
    double headerRate = 0;  // r_frame_rate
};

Probed Probe(const fs::path& file)
{
    Probed out;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0)
        return out;
    if (avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams == 1) {
        const AVStream* stream = format->streams[0];
        out.frames = stream->nb_frames;
        out.duration = double(stream->duration) * av_q2d(stream->time_base);
        out.averageRate = av_q2d(stream->avg_frame_rate);
        out.headerRate = av_q2d(stream->r_frame_rate);
        AVPacket* packet = av_packet_alloc();
        while (av_read_frame(format, packet) >= 0) {
            ++out.entries;
            if (packet->size > 0)
                ++out.pictures;
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&format);
    return out;
}

} // namespace

// A busy machine hands frames over unevenly: in pairs, or slowly at first while the camera
// settles. The file keeps each frame once and plays as long as the recording took.
TEST(VideoRecordTiming, UnevenCameraAviKeepsEachFrameOnceAndTheRecordingsDuration)
{
    TimingTempDir dir;
    struct Case {
        const char* name;
        std::vector<int64_t> gapsUs; // between successive frames
    };
    std::vector<int64_t> pairs; // 230 pictures over about 5 s, two at a time
    for (int i = 0; i < 229; ++i)
        pairs.push_back(i % 2 == 0 ? 300 : 43200);
    std::vector<int64_t> slowStart(7, 236000); // eight frames 236 ms apart, then 30 a second
    for (int i = 0; i < 110; ++i)
        slowStart.push_back(33333);
    std::vector<int64_t> slowStartInPairs(7, 236000);
    for (int i = 0; i < 120; ++i)
        slowStartInPairs.push_back(i % 2 == 0 ? 0 : 66000);
    const Case cases[] = {
        {"pairs.avi", pairs},
        {"slow-start.avi", slowStart},
        {"slow-start-pairs.avi", slowStartInPairs},
    };
    for (const Case& c : cases) {
        const fs::path file = dir.path / c.name;
        std::vector<int64_t> arrivals;
        ASSERT_TRUE(RecordCameraAvi(file, c.gapsUs, 90, arrivals)) << c.name;

        const auto n = int64_t(arrivals.size());
        const double took = double(arrivals.back() - arrivals.front()) / 1e6;
        // Each frame lasts the recording's mean gap; the last one too.
        const double gap = took / double(n - 1);
        const Probed p = Probe(file);
        EXPECT_EQ(p.entries, n) << c.name;
        EXPECT_EQ(p.pictures, n) << c.name;
        EXPECT_EQ(p.frames, n) << c.name;
        EXPECT_NEAR(p.duration, took + gap, 0.001) << c.name;
        EXPECT_NEAR(p.averageRate, 1.0 / gap, 0.01) << c.name;
        EXPECT_NEAR(p.headerRate, 1.0 / gap, 0.01) << c.name;
    }
}

// One frame tells no pace: the file plays it for a twenty-fifth of a second.
TEST(VideoRecordTiming, CameraAviOfOneFrameKeepsItsOpeningRate)
{
    TimingTempDir dir;
    const fs::path file = dir.path / "one.avi";
    auto writer = OpenVideoWriter(file.string(), RecordContainer::Avi, 32, 24, 90, 0);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->Write(Grey(32, 24, 80), 1700000000000000));
    ASSERT_TRUE(writer->Finish());
    writer.reset();
    const Probed p = Probe(file);
    EXPECT_EQ(p.entries, 1);
    EXPECT_EQ(p.frames, 1);
    EXPECT_NEAR(p.duration, 0.04, 1e-9);
}

TEST(VideoRecordTiming, CameraAviPlaysAsLongAsTheRecordingTook)
{
    TimingTempDir dir;
    struct Case {
        const char* name;
        std::vector<int64_t> gapsUs; // between successive frames
        int32_t quality;
    };
    const auto repeat = [](int n, int64_t gap) { return std::vector<int64_t>(size_t(n), gap); };
    // The exposure made longer during the recording: the file waits as the camera did.
    std::vector<int64_t> slower = repeat(10, 50000);
    for (int64_t g : repeat(10, 300000))
        slower.push_back(g);
    std::vector<int64_t> jitter;
    for (int i = 0; i < 60; ++i)
        jitter.push_back(i % 3 == 0 ? 50000 : (i % 3 == 1 ? 30000 : 20000));
    const Case cases[] = {
        // 31 frames five a second: 6.2 s from the first frame to the end of the last.
        {"five-a-second.avi", repeat(30, 200000), 90},
        {"uncompressed.avi", repeat(30, 200000), -1},
        {"thirty-a-second.avi", repeat(120, 33333), 90},
        {"dropped-frames.avi",
         {40000, 40000, 400000, 40000, 40000, 40000, 40000, 40000, 40000, 40000, 1000000, 40000},
         90},
        {"slower.avi", slower, 90},
        {"jitter.avi", jitter, 90},
        {"two-frames.avi", {250000}, 90},
    };
    for (const Case& c : cases) {
        const fs::path file = dir.path / c.name;
        std::vector<int64_t> arrivals;
        ASSERT_TRUE(RecordCameraAvi(file, c.gapsUs, c.quality, arrivals)) << c.name;

        // The last frame shows for one gap like the others, so the file lasts from the first
        // arrival to one typical gap after the last.
        const double took = double(arrivals.back() - arrivals.front()) / 1e6;
        const Played played = Play(file);
        EXPECT_EQ(played.pictures, int(arrivals.size())) << c.name;
        EXPECT_GT(played.seconds, took) << c.name;
        EXPECT_LT(played.seconds, took + 0.26) << c.name;
    }
}

TEST(VideoRecordTiming, Mp4RecordingWritesNothingToTheErrorOutput)
{
    TimingTempDir dir;
    const fs::path file = dir.path / "quiet.mp4";
    const fs::path captured = dir.path / "stderr.txt";
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int sink = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(saved, 0);
    ASSERT_GE(sink, 0);
    ::dup2(sink, 2);
    ::close(sink);
    bool written = false;
    {
        auto writer = OpenVideoWriter(file.string(), RecordContainer::Mp4, 64, 48, 0, 0);
        if (writer) {
            written = true;
            for (int i = 0; i < 30; ++i)
                written =
                    writer->Write(Grey(64, 48, uint8_t(i * 8)), int64_t(i) * 40000) && written;
            written = writer->Finish() && written;
        }
    }
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ASSERT_TRUE(written);
    EXPECT_EQ(Play(file).pictures, 30);
    std::ifstream in(captured);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(text, "");
}
