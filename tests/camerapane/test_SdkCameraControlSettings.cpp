// The settings export, EEPROM read and production date of an SDK camera through the camera
// interface the pane uses, against the emulated cameras of the real SDK.
#include "camerapane/SdkCameraControl.h"
#include "platform/tesvik/SdkDeviceRecord.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef PELMORA_LIBRARY_PATH
namespace {

// Returns the whole file byte for byte. A file that cannot be opened gives an empty string, so the
// content checks of the caller fail rather than this function.
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test its own settings directory and the SDK library loaded at run time. SetUp
// resolves the open and close calls, OpenFirst uses them to get a camera handle, and the test
// wraps that handle in an SdkCameraControl. The test closes the camera itself.
class SdkSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array.
        char pattern[] = "/tmp/sdk-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // The environment is set before dlopen, so that even code the library runs while loading
        // sees the test's directory and the emulated camera.
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        setenv("PELMORA_SYSTEM_SETTINGS", "/nonexistent/pelmora-test.key", 1);
        setenv("PELMORA_EMULATE", "A", 1);
        // The library is not unloaded in TearDown. Within one process, later tests get the same
        // loaded copy, with whatever global state it holds.
        library = dlopen(PELMORA_LIBRARY_PATH, RTLD_NOW);
        ASSERT_NE(library, nullptr) << dlerror();
        // The exported names begin with a prefix that the library itself reports, so each lookup
        // builds its name from it.
        auto prefixFn = reinterpret_cast<const char* (*)()>(dlsym(library, "DllPrefix"));
        ASSERT_NE(prefixFn, nullptr);
        const std::string prefix = prefixFn();
        // dlsym knows no types: the cast must match the export's real signature, or the call
        // passes wrong arguments.
        open = reinterpret_cast<void* (*)(const char16_t*)>(
            dlsym(library, (prefix + "_Open").c_str()));
        close = reinterpret_cast<void (*)(void*)>(dlsym(library, (prefix + "_Close").c_str()));
        ASSERT_NE(open, nullptr);
        ASSERT_NE(close, nullptr);
    }
    void TearDown() override
    {
        // The error_code form does not throw, so a failed clean-up does not fail the test.
        // TearDown also runs when an assertion has ended SetUp early.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // The first emulated camera with the option text after its id.
    void* OpenFirst(const std::u16string& options)
    {
        const std::string prefix =
            reinterpret_cast<const char* (*)()>(dlsym(library, "DllPrefix"))();
        auto enumerate = reinterpret_cast<uint32_t (*)(SdkDeviceRecord*)>(
            dlsym(library, (prefix + "_EnumV2").c_str()));
        // The enumeration call receives no length, so the buffer has room for SdkMaxDevices
        // records.
        std::vector<SdkDeviceRecord> records(SdkMaxDevices);
        if (!enumerate || enumerate(records.data()) == 0)
            return nullptr;
        return open((std::u16string(records[0].id) + options).c_str());
    }

    std::filesystem::path dir;
    void* library = nullptr;
    void* (*open)(const char16_t*) = nullptr;
    void (*close)(void*) = nullptr;
};

} // namespace

TEST_F(SdkSettingsTest, ExportWritesJsonOrIniByTheNameAndTheEepromProbeReadsOneByte)
{
    const std::string ini = (dir / "store.ini").string();
    // The path is widened character by character, which is correct for ASCII paths only. The
    // option gives the camera the settings store that the exports below need.
    void* camera = OpenFirst(u";ini=" + std::u16string(ini.begin(), ini.end()));
    ASSERT_NE(camera, nullptr);
    {
        // The inner block destroys the control before close ends the camera handle it was created
        // with.
        const auto control = SdkCameraControl::Create(library, camera);
        ASSERT_NE(control, nullptr);
        // Sets a recognisable temperature, 5000, that must turn up in each exported file.
        ASSERT_EQ(control->put_TempTint(5000, 900), 0);

        struct Case {
            const char* name;
            bool json;
        };
        // Only the last extension decides, in any case of letters: "a.JSON" is written as JSON,
        // "d.json.bak" is not.
        for (const Case c : {Case{"a.JSON", true}, Case{"b.json", true}, Case{"c.txt", false},
                             Case{"d.json.bak", false}, Case{"noext", false}}) {
            const std::string path = (dir / c.name).string();
            EXPECT_EQ(control->ExportSettings(path.c_str()), 0) << c.name;
            const std::string text = ReadText(path);
            if (c.json) {
                // Searching backwards from position 0 can match only there, so this asks whether
                // the text starts with a brace.
                EXPECT_EQ(text.rfind('{', 0), 0u) << c.name << ": " << text;
                EXPECT_NE(text.find("\"WhiteBalanceTemp\": \"5000\""), std::string::npos) << text;
            } else {
                EXPECT_NE(text.find("WhiteBalanceTemp=5000"), std::string::npos)
                    << c.name << ": " << text;
            }
        }
        // An empty name and a null pointer have different codes, the standard HRESULT values for
        // an invalid argument and a null pointer. The cast makes them negative, as failures are.
        EXPECT_EQ(control->ExportSettings(""), int32_t(0x80070057u));
        EXPECT_EQ(control->ExportSettings(nullptr), int32_t(0x80004003u));
        EXPECT_LT(control->ExportSettings((dir / "missing/x.ini").string().c_str()), 0);

        // The emulated camera's serial gives its production date; its EEPROM answers one byte.
        char date[64];
        std::memset(date, 0, sizeof date);
        EXPECT_EQ(control->get_ProductionDate(date), 0);
        EXPECT_EQ(std::strlen(date), 8u) << date;
        EXPECT_EQ(std::string(date).rfind("20", 0), 0u) << date;
        uint8_t byte = 0;
        // Success here is the number of bytes read, 1, and not 0 as for the other calls.
        EXPECT_EQ(control->read_EEPROM(0, &byte, 1), 1);
        EXPECT_EQ(control->ExportSettings("*"), 0);
    }
    close(camera);
}

TEST_F(SdkSettingsTest, CameraWithoutAStoreRefusesBothExports)
{
    void* camera = OpenFirst(u"");
    ASSERT_NE(camera, nullptr);
    {
        const auto control = SdkCameraControl::Create(library, camera);
        ASSERT_NE(control, nullptr);
        // The HRESULT for "not implemented": without the ini option the camera has no store to
        // export.
        const int32_t notImpl = int32_t(0x80004001u);
        EXPECT_EQ(control->ExportSettings((dir / "x.ini").string().c_str()), notImpl);
        EXPECT_EQ(control->ExportSettings("*"), notImpl);
        // The refusal must come before the file is created, so no empty file is left behind.
        EXPECT_FALSE(std::filesystem::exists(dir / "x.ini"));
    }
    close(camera);
}
// The Misc preferences push new auto-exposure limits and the threshold to the open camera; the
// SDK's own getters read them back.
TEST_F(SdkSettingsTest, AutoExposureLimitsAndThresholdReachTheCamera)
{
    void* camera = OpenFirst(u"");
    ASSERT_NE(camera, nullptr);
    {
        const auto control = SdkCameraControl::Create(library, camera);
        ASSERT_NE(control, nullptr);
        const std::string prefix =
            reinterpret_cast<const char* (*)()>(dlsym(library, "DllPrefix"))();
        // The limits are read through the SDK's own export, so a mistake in the control's put call
        // cannot be hidden by a matching one in a getter of the control.
        auto getLimits = reinterpret_cast<int32_t (*)(void*, uint32_t*, uint16_t*)>(
            dlsym(library, (prefix + "_get_MaxAutoExpoTimeAGain").c_str()));
        ASSERT_NE(getLimits, nullptr);
        // The time is in microseconds, 120 ms here; the gain is read back as a 16-bit value.
        ASSERT_EQ(control->put_MaxAutoExpoTimeAGain(120 * 1000, 300), 0);
        uint32_t time = 0;
        uint16_t gain = 0;
        ASSERT_EQ(getLimits(camera, &time, &gain), 0);
        EXPECT_EQ(time, 120000u);
        EXPECT_EQ(gain, 300);

        ASSERT_EQ(control->put_Option(CameraOption::AutoExposureThreshold, 9), 0);
        int32_t threshold = 0;
        ASSERT_EQ(control->get_Option(CameraOption::AutoExposureThreshold, &threshold), 0);
        EXPECT_EQ(threshold, 9);
    }
    close(camera);
}

#endif
