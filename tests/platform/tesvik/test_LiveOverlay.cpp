// The capture library's overlay state: watermark moves and turns relative to where it is, the
// marker settings kept in a file between runs (and a damaged file ignored).
#include "platform/tesvik/LiveOverlay.h"
#include "platform/tesvik/TesvikSource.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct OverlayTempDir {
    fs::path path = fs::temp_directory_path() / ("tesvik-overlay-" + std::to_string(::getpid()));
    OverlayTempDir() { fs::create_directories(path); }
    ~OverlayTempDir() { fs::remove_all(path); }
};

// A 32-bit watermark bitmap: the 40-byte header and w x h opaque white pixels.
std::vector<uint8_t> WatermarkBitmap(int32_t w, int32_t h)
{
    std::vector<uint8_t> bytes(40 + size_t(w) * 4 * size_t(h), 0xFF);
    const uint32_t size = 40, compression = 0, image = 0;
    const uint16_t planes = 1, bits = 32;
    std::memcpy(bytes.data(), &size, 4);
    std::memcpy(bytes.data() + 4, &w, 4);
    std::memcpy(bytes.data() + 8, &h, 4);
    std::memcpy(bytes.data() + 12, &planes, 2);
    std::memcpy(bytes.data() + 14, &bits, 2);
    std::memcpy(bytes.data() + 16, &compression, 4);
    std::memcpy(bytes.data() + 20, &image, 4);
    std::memset(bytes.data() + 24, 0, 16);
    return bytes;
}

// Three 64×48 frames in a file: a source to put a watermark on.
bool WriteClip(const fs::path& file)
{
    cv::VideoWriter writer(file.string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10,
                           cv::Size(64, 48));
    if (!writer.isOpened())
        return false;
    for (int i = 0; i < 3; ++i)
        writer.write(cv::Mat(48, 64, CV_8UC3, cv::Scalar(i * 40, 0, 0)));
    return true;
}

int32_t X(int64_t packed)
{
    return int32_t(packed & 0xFFFFFFFF);
}

int32_t Y(int64_t packed)
{
    return int32_t(packed >> 32);
}

} // namespace

TEST(LiveOverlay, WatermarkMovesAndTurnsFromWhereItIs)
{
    OverlayTempDir dir;
    const fs::path file = dir.path / "clip.avi";
    ASSERT_TRUE(WriteClip(file));
    const std::u16string path = file.u16string();
    const TesvikHandle h = tesvik_file(0, 1, path.c_str());
    ASSERT_NE(h, 0u);

    // Without a watermark there is nothing to move.
    EXPECT_EQ(tesvik_water_can(h), 0);
    EXPECT_EQ(tesvik_water_move(h, 5, 5), 0);

    const std::vector<uint8_t> bitmap = WatermarkBitmap(4, 2);
    const WatermarkSource source{nullptr, bitmap.data()};
    ASSERT_EQ(tesvik_set_water(h, &source, 64, 48, nullptr), 0);
    EXPECT_NE(tesvik_water_can(h), 0);

    // Moves add up; (0, 0) reads the offset; x and y keep their signs.
    int64_t at = tesvik_water_move(h, 5, -3);
    EXPECT_EQ(X(at), 5);
    EXPECT_EQ(Y(at), -3);
    at = tesvik_water_move(h, 10, 1);
    EXPECT_EQ(X(at), 15);
    EXPECT_EQ(Y(at), -2);
    EXPECT_EQ(tesvik_water_move(h, 0, 0), at);
    // The way back to zero the live window's command takes.
    at = tesvik_water_move(h, -X(at), -Y(at));
    EXPECT_EQ(at, 0);
    // Never farther than one picture size either way.
    at = tesvik_water_move(h, 1000, -1000);
    EXPECT_EQ(X(at), 64);
    EXPECT_EQ(Y(at), -48);

    // Angles in thousandths of a degree wrap around a full turn both ways.
    EXPECT_EQ(tesvik_water_rotate(h, 350000), 350000);
    EXPECT_EQ(tesvik_water_rotate(h, 20000), 10000);
    EXPECT_EQ(tesvik_water_rotate(h, -30000), 340000);
    EXPECT_EQ(tesvik_water_rotate(h, -tesvik_water_rotate(h, 0)), 0);

    TesvikOverlay overlay;
    ASSERT_TRUE(tesvik_get_overlay(h, &overlay));
    EXPECT_EQ(overlay.waterX, 64);
    EXPECT_EQ(overlay.waterY, -48);

    // A new watermark starts at the top left, unturned.
    tesvik_water_rotate(h, 5000);
    ASSERT_EQ(tesvik_set_water(h, &source, 64, 48, nullptr), 0);
    EXPECT_EQ(tesvik_water_move(h, 0, 0), 0);
    EXPECT_EQ(tesvik_water_rotate(h, 0), 0);
    // Removing it disables the moves again.
    ASSERT_EQ(tesvik_set_water(h, nullptr, 64, 48, nullptr), 0);
    EXPECT_EQ(tesvik_water_can(h), 0);
    tesvik_free(h);
}

// A watermark set on one source is on the next source opened in the run, where it was placed
// (the marker settings are, too); removing it removes it for later sources as well.
TEST(LiveOverlay, ASourceOpenedLaterShowsTheWatermark)
{
    OverlayTempDir dir;
    const fs::path file = dir.path / "clip.avi";
    ASSERT_TRUE(WriteClip(file));
    const std::u16string path = file.u16string();
    const std::vector<uint8_t> bitmap = WatermarkBitmap(4, 2);
    const WatermarkSource source{nullptr, bitmap.data()};
    const TesvikHandle first = tesvik_file(0, 1, path.c_str());
    ASSERT_NE(first, 0u);
    ASSERT_EQ(tesvik_set_water(first, &source, 64, 48, nullptr), 0);
    tesvik_water_move(first, 5, 6);
    tesvik_water_rotate(first, 1000);
    tesvik_free(first);

    const TesvikHandle again = tesvik_file(0, 1, path.c_str());
    ASSERT_NE(again, 0u);
    EXPECT_NE(tesvik_water_can(again), 0);
    TesvikOverlay overlay;
    ASSERT_TRUE(tesvik_get_overlay(again, &overlay));
    EXPECT_EQ(overlay.waterBitmap, bitmap);
    EXPECT_EQ(overlay.waterX, 5);
    EXPECT_EQ(overlay.waterY, 6);
    EXPECT_EQ(overlay.waterAngle, 1000);
    ASSERT_EQ(tesvik_set_water(again, nullptr, 64, 48, nullptr), 0);
    tesvik_free(again);

    const TesvikHandle later = tesvik_file(0, 1, path.c_str());
    ASSERT_NE(later, 0u);
    EXPECT_EQ(tesvik_water_can(later), 0);
    tesvik_free(later);
}

TEST(LiveOverlay, MarkerSettingsAreKeptBetweenRuns)
{
    OverlayTempDir dir;
    const std::string store = (dir.path / "cfg" / "videooverlay.bin").string();
    TesvikKeepMarkerSettings(store);
    const MarkerGeoSettings geo{2, 0x00FF00, 1, 30, 40, 50, 60, -7, 9, 45000};
    const MarkerTextSettings txt{3, 5, 1, 2, 4, 1, 1, 0x0000FF, 2, 0xFF0000, 1, 0x00FFFF};
    marker_set_geo(&geo);
    marker_set_txt(&txt);
    marker_set_captureafter(1);
    ASSERT_TRUE(fs::exists(store));
    EXPECT_EQ(fs::file_size(store), 4u + 40u + 48u + 4u);

    // Changes made while nothing is kept do not reach the file; reading it again brings back
    // what was stored.
    TesvikKeepMarkerSettings({});
    const MarkerGeoSettings other{5, 0, 0, 1, 1, 1, 1, 0, 0, 0};
    marker_set_geo(&other);
    marker_set_captureafter(0);
    TesvikKeepMarkerSettings(store);
    MarkerGeoSettings readGeo{};
    MarkerTextSettings readTxt{};
    marker_get_geo(&readGeo);
    marker_get_txt(&readTxt);
    EXPECT_EQ(std::memcmp(&readGeo, &geo, sizeof geo), 0);
    EXPECT_EQ(std::memcmp(&readTxt, &txt, sizeof txt), 0);
    EXPECT_EQ(marker_get_captureafter(), 1);

    // A cut or foreign file is ignored: the settings in hand stay.
    TesvikKeepMarkerSettings({});
    marker_set_geo(&other);
    for (const std::string& content : {std::string("OVL1short"), std::string(96, 'x')}) {
        std::ofstream(store, std::ios::binary | std::ios::trunc) << content;
        TesvikKeepMarkerSettings(store);
        marker_get_geo(&readGeo);
        EXPECT_EQ(readGeo.kind, 5) << content.size();
        TesvikKeepMarkerSettings({});
    }
}

TEST(LiveOverlay, SettingsFileLivesInTheProductsConfigurationFolder)
{
    const std::string saved = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(TesvikMarkerSettingsPath(u"Maker", u"Product"),
              "/tmp/cfg/Maker/Product/videooverlay.bin");
    // Names from outside stay one level each.
    EXPECT_EQ(TesvikMarkerSettingsPath(u"..", u"a/b"), "/tmp/cfg/_/a_b/videooverlay.bin");
    EXPECT_EQ(TesvikMarkerSettingsPath(u"", u"Product"), "");
    if (saved.empty())
        ::unsetenv("XDG_CONFIG_HOME");
    else
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}
