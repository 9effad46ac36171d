// A network camera's interface over the library's calls, and what its device record tells the
// pane: flips and grey picture by parameter or by the library's own calls, capability words.
#include "camerapane/NetworkCameraControl.h"
#include "camerapane/NetworkCameraRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The library's calls on one camera, recording what reaches them.
struct FakeLibrary {
    NetworkDeviceRecord record{};
    std::vector<std::string> calls;
    int answer = 0; // what every call answers (negative: failure)
};
FakeLibrary* Lib = nullptr;

void Note(const std::string& call)
{
    Lib->calls.push_back(call);
}

NetworkParameterCalls Calls()
{
    NetworkParameterCalls c;
    c.get_Para = [](void*, uint32_t id, int* v) {
        Note("get_Para " + std::to_string(id));
        *v = 1;
        return Lib->answer;
    };
    c.put_Para = [](void*, uint32_t id, int v) {
        Note("put_Para " + std::to_string(id) + " " + std::to_string(v));
        return Lib->answer;
    };
    c.get_Device = [](void*) -> const void* { return &Lib->record; };
    c.put_HFlip = [](void*, int v) {
        Note("put_HFlip " + std::to_string(v));
        return Lib->answer;
    };
    c.put_VFlip = [](void*, int v) {
        Note("put_VFlip " + std::to_string(v));
        return Lib->answer;
    };
    c.put_Chrome = [](void*, int v) {
        Note("put_Chrome " + std::to_string(v));
        return Lib->answer;
    };
    return c;
}

class NetworkControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        Lib = &lib;
        for (NetworkParamEntry& e : lib.record.params)
            e = NetworkParamEntry{1, 0, 0, 0};
    }
    void TearDown() override { Lib = nullptr; }
    FakeLibrary lib;
    int handle = 0;
};

} // namespace

TEST_F(NetworkControl, FlipsAndGreyByParameterOrByTheLibrarysCalls)
{
    auto control = NetworkCameraControl::Create(Calls(), &handle);
    ASSERT_NE(control, nullptr);
    control->put_HFlip(1);
    control->put_VFlip(1);
    control->put_Chrome(1);
    lib.record.params[37].disabled = 0;
    lib.record.params[36].disabled = 0;
    lib.record.params[38].disabled = 0;
    control->put_HFlip(0);
    control->put_VFlip(0);
    control->put_Chrome(0);
    EXPECT_EQ(lib.calls,
              (std::vector<std::string>{"put_HFlip 1", "put_VFlip 1", "put_Chrome 1",
                                        "put_Para 37 0", "put_Para 36 0", "put_Para 38 0"}));
}

TEST_F(NetworkControl, LibraryFailuresBecomeFailures)
{
    auto control = NetworkCameraControl::Create(Calls(), &handle);
    lib.answer = -1;
    int32_t v = 7;
    EXPECT_LT(control->get_Para(1, &v), 0);
    EXPECT_EQ(v, 7); // nothing is written on failure
    EXPECT_LT(control->put_Para(1, 5), 0);
    // Without the parameter calls or a handle there is no interface.
    EXPECT_EQ(NetworkCameraControl::Create(NetworkParameterCalls{}, &handle), nullptr);
    EXPECT_EQ(NetworkCameraControl::Create(Calls(), nullptr), nullptr);
}

TEST(NetworkRecord, WordsAndEntriesAtTheirOffsets)
{
    // The record laid out by hand: flag word at 644, entry k at 648 + 16 k.
    NetworkInfo info{};
    const auto put = [&info](size_t at, uint32_t v) { std::memcpy(info.data() + at, &v, 4); };
    put(644, 0x8040);
    put(648 + 16 * 4 + 4, 2000);  // temperature minimum
    put(648 + 16 * 4 + 12, 6503); // temperature default
    put(888, 1);                  // bit rate not adjustable
    put(1032, 0);                 // codec adjustable
    put(1288, 1);                 // no light source
    put(648 + 16 * 63, 1);        // the last entry
    EXPECT_EQ(NetworkFlagWord(info), 0x8040u);
    const NetworkParamEntry t = NetworkEntryOf(info, 4);
    EXPECT_EQ(t.disabled, 0);
    EXPECT_EQ(t.minimum, 2000);
    EXPECT_EQ(t.defaultValue, 6503);
    EXPECT_FALSE(NetworkParamEnabled(info, 63));
    EXPECT_FALSE(NetworkParamEnabled(info, 64)); // no entry: not adjustable
    EXPECT_EQ(NetworkWordAt(info, 1670), 0u);    // past the end
    CameraCapabilities caps = CameraCapabilities::None();
    ApplyNetworkRecord(info, caps);
    EXPECT_FALSE(caps.supportBps);
    EXPECT_TRUE(caps.supportCodec);
    EXPECT_FALSE(caps.supportLightSource);
    EXPECT_TRUE(caps.supportAFDM); // 0x8000 wins over plain autofocus
    EXPECT_FALSE(caps.supportAF);
}
