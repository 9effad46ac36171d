// Tests of the shared library as a caller sees it: loaded by name, every export bound by name.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Every function the library exports.
const char* const kExports[] = {
    "DllAppName",
    "DllAwbOnce",
    "DllCamName",
    "DllCompany",
    "DllDumpStack",
    "DllEnumCamera",
    "DllEnumV2",
    "DllGetDefAE",
    "DllGigeEnable",
    "DllMmgrName",
    "DllOpen",
    "DllPrefix",
    "DllPullImageWithRowPitchV2",
    "DllReplug",
    "DllST4Connect",
    "DllST4PlusGuide",
    "DllST4PlusGuideState",
    "DllStartPullModeWithCallback",
    "DllVenReq",
    "DllVersion",
    "DllgetName",
    "DllgetPrivateFlag",
    "DllputName",
    "DllputPrivateFlag",
    "HandleST4PlusGuide",
    "HandleST4PlusGuideState",
    "Pelmora_AbbOnce",
    "Pelmora_AbbOnePush",
    "Pelmora_AwbInit",
    "Pelmora_AwbOnce",
    "Pelmora_AwbOnePush",
    "Pelmora_Close",
    "Pelmora_DfcExport",
    "Pelmora_DfcImport",
    "Pelmora_DfcOnce",
    "Pelmora_DfcOnePush",
    "Pelmora_Enum",
    "Pelmora_EnumV2",
    "Pelmora_EnumWithName",
    "Pelmora_FfcExport",
    "Pelmora_FfcImport",
    "Pelmora_FfcOnce",
    "Pelmora_FfcOnePush",
    "Pelmora_Flush",
    "Pelmora_GetHistogram",
    "Pelmora_IoControl",
    "Pelmora_LevelRangeAuto",
    "Pelmora_Open",
    "Pelmora_OpenByIndex",
    "Pelmora_Pause",
    "Pelmora_PullImage",
    "Pelmora_PullImageV2",
    "Pelmora_PullImageV3",
    "Pelmora_PullImageWithRowPitch",
    "Pelmora_PullImageWithRowPitchV2",
    "Pelmora_PullStillImage",
    "Pelmora_PullStillImageV2",
    "Pelmora_PullStillImageWithRowPitch",
    "Pelmora_PullStillImageWithRowPitchV2",
    "Pelmora_Replug",
    "Pelmora_ST4PlusGuide",
    "Pelmora_ST4PlusGuideState",
    "Pelmora_Snap",
    "Pelmora_SnapN",
    "Pelmora_SnapR",
    "Pelmora_StartPullModeWithCallback",
    "Pelmora_StartPullModeWithWndMsg",
    "Pelmora_StartPushMode",
    "Pelmora_StartPushModeV2",
    "Pelmora_StartPushModeV3",
    "Pelmora_StartPushModeV4",
    "Pelmora_Stop",
    "Pelmora_Trigger",
    "Pelmora_Update",
    "Pelmora_Version",
    "Pelmora_calc_ClarityFactor",
    "Pelmora_calc_ClarityFactorV2",
    "Pelmora_deBayer",
    "Pelmora_deBayerV2",
    "Pelmora_feed_Pipe",
    "Pelmora_get_ABBAuxRect",
    "Pelmora_get_AEAuxRect",
    "Pelmora_get_AWBAuxRect",
    "Pelmora_get_AfParam",
    "Pelmora_get_AutoExpoEnable",
    "Pelmora_get_AutoExpoTarget",
    "Pelmora_get_BlackBalance",
    "Pelmora_get_Brightness",
    "Pelmora_get_Chrome",
    "Pelmora_get_Contrast",
    "Pelmora_get_ExpTimeRange",
    "Pelmora_get_ExpoAGain",
    "Pelmora_get_ExpoAGainRange",
    "Pelmora_get_ExpoTime",
    "Pelmora_get_FanMaxSpeed",
    "Pelmora_get_Field",
    "Pelmora_get_FinalSize",
    "Pelmora_get_FpgaVersion",
    "Pelmora_get_FrameRate",
    "Pelmora_get_FwVersion",
    "Pelmora_get_Gamma",
    "Pelmora_get_HFlip",
    "Pelmora_get_HZ",
    "Pelmora_get_Hue",
    "Pelmora_get_HwVersion",
    "Pelmora_get_LevelRange",
    "Pelmora_get_LevelRangeV2",
    "Pelmora_get_MaxAutoExpoTimeAGain",
    "Pelmora_get_MaxBitDepth",
    "Pelmora_get_MaxSpeed",
    "Pelmora_get_MinAutoExpoTimeAGain",
    "Pelmora_get_Mode",
    "Pelmora_get_Model",
    "Pelmora_get_MonoMode",
    "Pelmora_get_Name",
    "Pelmora_get_Negative",
    "Pelmora_get_Option",
    "Pelmora_get_PixelSize",
    "Pelmora_get_ProcessMode",
    "Pelmora_get_ProductionDate",
    "Pelmora_get_RawFormat",
    "Pelmora_get_RealExpoTime",
    "Pelmora_get_RealTime",
    "Pelmora_get_Resolution",
    "Pelmora_get_ResolutionNumber",
    "Pelmora_get_ResolutionRatio",
    "Pelmora_get_Revision",
    "Pelmora_get_Roi",
    "Pelmora_get_RoiMode",
    "Pelmora_get_Saturation",
    "Pelmora_get_SerialNumber",
    "Pelmora_get_Size",
    "Pelmora_get_Speed",
    "Pelmora_get_StillResolution",
    "Pelmora_get_StillResolutionNumber",
    "Pelmora_get_TempTint",
    "Pelmora_get_Temperature",
    "Pelmora_get_VFlip",
    "Pelmora_get_VignetAmountInt",
    "Pelmora_get_VignetEnable",
    "Pelmora_get_VignetMidPointInt",
    "Pelmora_get_WhiteBalanceGain",
    "Pelmora_get_eSize",
    "Pelmora_put_ABBAuxRect",
    "Pelmora_put_AEAuxRect",
    "Pelmora_put_AWBAuxRect",
    "Pelmora_put_AutoExpoEnable",
    "Pelmora_put_AutoExpoTarget",
    "Pelmora_put_BlackBalance",
    "Pelmora_put_Brightness",
    "Pelmora_put_Chrome",
    "Pelmora_put_ChromeCallback",
    "Pelmora_put_ColorMatrix",
    "Pelmora_put_Contrast",
    "Pelmora_put_Curve",
    "Pelmora_put_Demosaic",
    "Pelmora_put_ExpoAGain",
    "Pelmora_put_ExpoCallback",
    "Pelmora_put_ExpoTime",
    "Pelmora_put_Gamma",
    "Pelmora_put_HFlip",
    "Pelmora_put_HZ",
    "Pelmora_put_Hue",
    "Pelmora_put_InitWBGain",
    "Pelmora_put_LEDState",
    "Pelmora_put_LevelRange",
    "Pelmora_put_LevelRangeV2",
    "Pelmora_put_Linear",
    "Pelmora_put_MaxAutoExpoTimeAGain",
    "Pelmora_put_MinAutoExpoTimeAGain",
    "Pelmora_put_Mode",
    "Pelmora_put_Name",
    "Pelmora_put_Negative",
    "Pelmora_put_Option",
    "Pelmora_put_ProcessMode",
    "Pelmora_put_RealTime",
    "Pelmora_put_Roi",
    "Pelmora_put_RoiMode",
    "Pelmora_put_Saturation",
    "Pelmora_put_Size",
    "Pelmora_put_Speed",
    "Pelmora_put_TempTint",
    "Pelmora_put_TempTintInit",
    "Pelmora_put_Temperature",
    "Pelmora_put_VFlip",
    "Pelmora_put_VignetAmountInt",
    "Pelmora_put_VignetEnable",
    "Pelmora_put_VignetMidPointInt",
    "Pelmora_put_WhiteBalanceGain",
    "Pelmora_put_eSize",
    "Pelmora_query_Model",
    "Pelmora_query_Name",
    "Pelmora_read_EEPROM",
    "Pelmora_read_Pipe",
    "Pelmora_read_UART",
    "Pelmora_set_Name",
    "Pelmora_write_EEPROM",
    "Pelmora_write_Pipe",
    "Pelmora_write_UART",
};

// A library handle closed at the end of the test.
class Library {
public:
    // RTLD_NOW resolves every function symbol during the load, so an undefined one fails here and
    // not at the first call. RTLD_LOCAL keeps the exports out of the symbol lookup of other
    // libraries. A failed load leaves a null handle rather than throwing, which is why the tests
    // assert on handle() and print dlerror().
    explicit Library(const std::string& path)
        : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    // Pointers obtained through bind() must not be called after this, since the code behind them
    // may be unmapped.
    ~Library() {
        if (handle_)
            dlclose(handle_);
    }
    // A copied object would close the same handle a second time.
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    void* handle() const { return handle_; }
    // The cast is unchecked: F has to match the real signature of the export, calling convention
    // and argument types included. An unknown name gives null, so callers test the pointer before
    // calling it.
    template <typename F> F bind(const char* name) const {
        return reinterpret_cast<F>(dlsym(handle_, name));
    }

private:
    void* handle_;
};

// A private copy of the library in a temporary folder, so that log files can
// be put beside it.
class LibraryCopy {
public:
    LibraryCopy() {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and that
        // same string then holds the folder's name.
        std::string tmpl = (std::filesystem::temp_directory_path() / "pelmora-XXXXXX").string();
        dir_ = mkdtemp(tmpl.data()) ? tmpl : std::string();
        // The copy is a different file from the built library, so the loader treats it as a
        // library of its own, with its own globals, even if the built one is still loaded.
        std::filesystem::copy_file(PELMORA_LIBRARY_PATH, dir_ / "libpelmora.so");
    }
    ~LibraryCopy() {
        // The overload with an error code reports a failed removal through ec instead of throwing,
        // which a destructor must not do.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

// Follows the steps of an application: ask for the prefix, build a name from it, bind and call it.
// The table of exports is checked on top of that, and the last lookups check that internal names
// cannot be found.
TEST(PelmoraLibrary, EveryExportBindsByName) {
    // Set before the library is loaded, so that code running during the load already sees it. The
    // final argument 1 replaces a value inherited from the shell.
    setenv("PELMORA_SYSTEM_SETTINGS", "/nonexistent/pelmora-test.key", 1);
    Library lib(PELMORA_LIBRARY_PATH);
    ASSERT_NE(lib.handle(), nullptr) << dlerror();
    auto prefix = lib.bind<const char* (*)()>("DllPrefix");
    ASSERT_NE(prefix, nullptr);
    EXPECT_STREQ(prefix(), "Pelmora");
    // A missing name is recorded without ending the test, so one run lists all the names that do
    // not bind.
    for (const char* name : kExports)
        EXPECT_NE(dlsym(lib.handle(), name), nullptr) << name;

    // Names built from the prefix, as the application binds them.
    const std::string version = std::string(prefix()) + "_Version";
    auto versionFn = lib.bind<const char16_t* (*)()>(version.c_str());
    ASSERT_NE(versionFn, nullptr);
    // Wrapped in a string because comparing the char16_t pointers themselves would compare
    // addresses.
    EXPECT_EQ(std::u16string(versionFn()), u"53.21522.20221011");

    auto getFlags = lib.bind<int32_t (*)()>("DllgetPrivateFlag");
    // Both bits of the mask must be set: a value with 0x2000 but not 0x4000 would fail.
    EXPECT_EQ(getFlags() & 0x6000, 0x6000); // kernels on after load

    // Nothing of the implementation is visible.
    EXPECT_EQ(dlsym(lib.handle(), "_ZN7pelmora12PrivateFlagsEv"), nullptr);
    // dlsym takes the symbol exactly as stored, so C++ functions are looked up by their mangled
    // names. Such a name encodes namespace and parameter types; if the function's signature
    // changes, the text here has to follow, or the check passes merely because the old name is
    // gone.
    EXPECT_EQ(dlsym(lib.handle(), "_ZN7pelmora9LogPrintfEPKcz"), nullptr);
    EXPECT_EQ(dlsym(lib.handle(), "DllMain"), nullptr);
    unsetenv("PELMORA_SYSTEM_SETTINGS");
}

TEST(PelmoraLibrary, NoCameraYet) {
    Library lib(PELMORA_LIBRARY_PATH);
    ASSERT_NE(lib.handle(), nullptr) << dlerror();
    auto enumV2 = lib.bind<uint32_t (*)(void*)>("Pelmora_EnumV2");
    auto open = lib.bind<void* (*)(const char16_t*)>("Pelmora_Open");
    auto putHue = lib.bind<int32_t (*)(void*, int32_t)>("Pelmora_put_Hue");
    // Calling a null function pointer would crash the whole test program, so all three are checked
    // first.
    ASSERT_TRUE(enumV2 && open && putHue);
    EXPECT_EQ(enumV2(nullptr), 0u);
    EXPECT_EQ(open(u""), nullptr);
    // The constant is the Windows code E_INVALIDARG. It is written unsigned and cast, because it
    // exceeds the largest int32_t and the function returns it as a negative number.
    EXPECT_EQ(putHue(nullptr, 0), static_cast<int32_t>(0x80070057u));
}

// The log file is created before the load, the library is loaded and released, and only then is
// the file read. Its presence beside the library is what this test varies to get debug logging,
// and the library is expected to replace the old content, not to append to it.
TEST(PelmoraLibrary, LogFileBesideTheLibrary) {
    LibraryCopy copy;
    // The stream is a temporary, so it is closed at the end of this statement and the text is on
    // disk before the library starts.
    std::ofstream(copy.dir() / "libpelmora.debug.log") << "old";
    setenv("PELMORA_SYSTEM_SETTINGS", "/nonexistent/pelmora-test.key", 1);
    {
        // The inner block ends the library's life before the log is read, so lines written or
        // flushed while it unloads are included.
        Library lib((copy.dir() / "libpelmora.so").string());
        ASSERT_NE(lib.handle(), nullptr) << dlerror();
        auto getFlags = lib.bind<int32_t (*)()>("DllgetPrivateFlag");
        // Three bits are examined and only 0x200 may be set; 0x300 or 0x8200 would fail.
        EXPECT_EQ(getFlags() & 0x8300, 0x200);
    }
    std::ifstream in(copy.dir() / "libpelmora.debug.log");
    // The extra parentheses keep this from being parsed as a function declaration; the empty
    // braces make the end-of-stream iterator.
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.find("old"), std::string::npos);
    // The match starts at the closing bracket, so whatever the log puts in front of it on the line
    // is not compared.
    EXPECT_NE(text.find("]sdk: 53.21522.20221011\n"), std::string::npos) << text;
    EXPECT_NE(text.find("]log: debug\n"), std::string::npos) << text;
    unsetenv("PELMORA_SYSTEM_SETTINGS");
}

// Takes one emulated camera through its name states: present but unnamed, then named, then read
// back. The log is examined afterwards to confirm which camera was created from the setting.
TEST(PelmoraLibrary, EmulatedCamerasAnswerWithoutHardware)
{
    LibraryCopy copy;
    std::ofstream(copy.dir() / "libpelmora.debug.log") << "";
    setenv("PELMORA_SYSTEM_SETTINGS", "/nonexistent/pelmora-test.key", 1);
    // Has to precede the load for the same reason as the settings path: the value must be there
    // whenever the library first looks.
    setenv("PELMORA_EMULATE", "a", 1);
    {
        Library lib((copy.dir() / "libpelmora.so").string());
        ASSERT_NE(lib.handle(), nullptr) << dlerror();
        auto getName = lib.bind<int32_t (*)(const char16_t*, char*)>("Pelmora_get_Name");
        auto putName = lib.bind<int32_t (*)(const char16_t*, const char*)>("Pelmora_put_Name");
        auto replug = lib.bind<int32_t (*)(const char16_t*)>("Pelmora_Replug");
        ASSERT_TRUE(getName && putName && replug);
        char name[64] = {};
        EXPECT_EQ(getName(u"10-4000", name), 1); // S_FALSE: the camera is there, unnamed
        EXPECT_EQ(putName(u"10-4000", "Scope camera"), 0);
        EXPECT_EQ(getName(u"10-4000", name), 0);
        EXPECT_STREQ(name, "Scope camera");
        // This result is not a status code: the known id gives 1 and the unknown one 0, whereas 0
        // from the name calls above means success.
        EXPECT_EQ(replug(u"10-4000"), 1);
        EXPECT_EQ(replug(u"$3-4000"), 0); // no such camera: nothing replugged
    }
    // The environment belongs to the whole process, so without these calls later tests in the same
    // program would load the library with emulation still on.
    unsetenv("PELMORA_EMULATE");
    unsetenv("PELMORA_SYSTEM_SETTINGS");
    std::ifstream in(copy.dir() / "libpelmora.debug.log");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // The count is part of the text, so an additional emulated camera would break the match.
    EXPECT_NE(text.find("]emulate: a, 1 camera(s)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("]CUsb: 10-4000\n"), std::string::npos) << text;
}

} // namespace

// The enabling call only reports that it was accepted; the camera itself is announced through the
// callback, possibly later, so the test counts callbacks and waits for the first.
TEST(PelmoraLibrary, GigeCamerasOfTheEmulateSettingAreFoundOnceEnabled)
{
    setenv("PELMORA_SYSTEM_SETTINGS", "/nonexistent/pelmora-test.key", 1);
    setenv("PELMORA_EMULATE", "gigeG", 1);
    {
        Library lib(PELMORA_LIBRARY_PATH);
        ASSERT_NE(lib.handle(), nullptr) << dlerror();
        auto enable = lib.bind<int32_t (*)(void (*)(void*), void*)>("DllGigeEnable");
        ASSERT_NE(enable, nullptr);
        // Atomic because the callback may run on another thread while this one polls the counter.
        std::atomic<int> found{0};
        // Only a lambda without captures converts to a plain function pointer, so the counter
        // travels through the context argument.
        EXPECT_EQ(
            enable([](void* ctx) { static_cast<std::atomic<int>*>(ctx)->fetch_add(1); }, &found),
            0);
        // Polling ends at the first callback or after three seconds, whichever comes first. The
        // steady clock keeps a change of the system time from stretching or cutting the limit.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (found.load() == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(found.load(), 1);
    }
    unsetenv("PELMORA_EMULATE");
    unsetenv("PELMORA_SYSTEM_SETTINGS");
}
