// Tests of the exported wrappers over a recording camera object: checks, conversions, forwarding,
// QueryInterface.
#include "sdk/api/CameraObject.h"
#include "sdk/api/Log.h"
#include "sdk/api/PelmoraExports.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/camera/CameraRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pelmora;

namespace {

// A camera object whose slots record what reached them.
struct FakeCamera {
    // Must stay the first member, because Of turns the handle back into the object with a plain
    // cast.
    PelmoraObjectHeader header{};
    // Starts as a copy of the default table, so a slot not replaced below gives the library's
    // default answer, such as HrNotImpl for put_Hue.
    IPelmoraVtbl table = DefaultCameraTable();
    // Left out of the header until AddStillImage runs, which lets a test see the camera both
    // without and with the companion interface.
    IPelmoraStillImageVtbl stillTable{};
    std::vector<std::string> calls;
    int32_t lastInt = 0;
    uint16_t lastPeriod = 0;
    int guideRunning = 0;
    // The callbacks are kept as plain pointers so that tests can compare addresses. The member
    // order must match the braced list in the start slot, which fills the struct by position.
    struct StartArgs {
        void *v1, *v2, *v4, *internal, *provider, *ctx, *ev, *evCtx, *window;
        uint32_t message;
    } start{};

    FakeCamera()
    {
        header.main.vtbl = &table;
        // The exports answer only handles the library knows; this object lives on the stack.
        RegisterHandle(handle(), nullptr);
        table.put_AutoExpoEnable = [](IPelmora* h, int32_t mode) {
            Of(h).calls.push_back("put_AutoExpoEnable");
            Of(h).lastInt = mode;
            return HrOk;
        };
        table.put_LEDState = [](IPelmora* h, uint16_t, uint16_t, uint16_t period) {
            Of(h).lastPeriod = period;
            return HrOk;
        };
        // Returns the raw 1 or 0, leaving the conversion to an HRESULT to the wrapper.
        table.ST4PlusGuideState = [](IPelmora* h) -> HRESULT { return Of(h).guideRunning; };
        // Notes whether a destination came through and reports a fixed 640 x 480. It writes to
        // info unchecked, so the wrapper has to supply one even when its caller gave none.
        table.PullImageV2 = [](IPelmora* h, void* buffer, int32_t, int32_t,
                               PelmoraFrameInfoV2* info) {
            Of(h).calls.push_back(buffer ? "pull copy" : "pull peek");
            info->width = 640;
            info->height = 480;
            return HrOk;
        };
        // Fails on purpose, so that an HrOk from Pelmora_Stop can only come from the wrapper.
        table.Stop = [](IPelmora*) { return HrFail; };
        table.start = [](IPelmora* h, PelmoraPushCallbackV1 v1, PelmoraPushCallbackV2 v2,
                         PelmoraPushCallbackV4 v4, PelmoraInternalFrameCallback in,
                         PelmoraBufferProvider bp, void* ctx, PelmoraEventCallback ev, void* evCtx,
                         void* window, uint32_t message, int32_t) {
            // Replaces the whole record, so a pointer left from an earlier start cannot satisfy a
            // later check.
            Of(h).start = {reinterpret_cast<void*>(v1),
                           reinterpret_cast<void*>(v2),
                           reinterpret_cast<void*>(v4),
                           reinterpret_cast<void*>(in),
                           reinterpret_cast<void*>(bp),
                           ctx,
                           reinterpret_cast<void*>(ev),
                           evCtx,
                           window,
                           message};
            return HrOk;
        };
    }
    ~FakeCamera() { DestroyCamera(handle()); }
    // A copy's header would still point to the first object's table, and its own address would not
    // be registered as a handle.
    FakeCamera(const FakeCamera&) = delete;
    FakeCamera& operator=(const FakeCamera&) = delete;
    IPelmora* handle() { return &header.main; }
    // Valid while main is the first member of the header and the header the first member here; the
    // assertion after the struct checks the second half.
    static FakeCamera& Of(IPelmora* h) { return *reinterpret_cast<FakeCamera*>(h); }
    void AddStillImage()
    {
        using U = CompanionUnknown<IPelmoraStillImage, offsetof(PelmoraObjectHeader, stillImage)>;
        // The offset in U lets these shared functions step back from the companion pointer to the
        // main object, which is how a query on the companion can return the main handle.
        stillTable.QueryInterface = U::QueryInterface;
        stillTable.AddRef = U::AddRef;
        stillTable.Release = U::Release;
        stillTable.get_StillResolutionNumber = [](IPelmoraStillImage*) -> HRESULT { return 3; };
        // Setting this pointer is what makes the companion available; while it is null,
        // QueryInterface answers HrNoInterface.
        header.stillImage.vtbl = &stillTable;
    }
};
static_assert(offsetof(FakeCamera, header) == 0);

std::vector<std::string> g_exportLines;
void CaptureExportLine(const char* line)
{
    g_exportLines.emplace_back(line);
}

void Cb1(const void*, const PelmoraBitmapInfoHeader*, int32_t, void*) {}
void Cb4(const void*, const PelmoraFrameInfo*, int32_t, void*) {}
void Ev(uint32_t, void*) {}

TEST(Wrappers, AutoExposureModeIsCheckedBeforeTheCamera)
{
    FakeCamera cam;
    EXPECT_EQ(Pelmora_put_AutoExpoEnable(cam.handle(), 3), HrInvalidArg);
    EXPECT_EQ(Pelmora_put_AutoExpoEnable(cam.handle(), -1), HrInvalidArg);
    // An empty list shows that the wrapper refused both modes itself, without calling the slot.
    EXPECT_TRUE(cam.calls.empty());
    EXPECT_EQ(Pelmora_put_AutoExpoEnable(cam.handle(), 2), HrOk);
    EXPECT_EQ(cam.lastInt, 2);
}

TEST(Wrappers, BlinkingLedPeriod)
{
    // In state 2 a period of 100 is raised to 500, while 800 passes unchanged. In state 1 the same
    // 100 is forwarded as it is, so the minimum belongs to the blinking state.
    const struct {
        uint16_t state, period, forwarded;
    } cases[] = {{2, 100, 500}, {1, 100, 100}, {2, 800, 800}, {0, 0, 0}};
    for (const auto& c : cases) {
        FakeCamera cam;
        Pelmora_put_LEDState(cam.handle(), 0, c.state, c.period);
        EXPECT_EQ(cam.lastPeriod, c.forwarded) << c.state << "/" << c.period;
    }
}

TEST(Wrappers, GuideStateAsHresult)
{
    FakeCamera cam;
    // The meaning turns round in the conversion: a running guide, 1 from the slot, becomes HrOk,
    // which is 0, and an idle one becomes HrFalse, which is 1.
    cam.guideRunning = 1;
    EXPECT_EQ(Pelmora_ST4PlusGuideState(cam.handle()), HrOk);
    cam.guideRunning = 0;
    EXPECT_EQ(HandleST4PlusGuideState(cam.handle()), HrFalse);
}

TEST(Wrappers, PullImageSizeOnlyAndMissingDestination)
{
    FakeCamera cam;
    int32_t w = 0, h = 0;
    // A null buffer with both size pointers is a size query and reaches the camera as a pull
    // without destination.
    EXPECT_EQ(Pelmora_PullImage(cam.handle(), nullptr, 24, &w, &h), HrOk);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(cam.calls, std::vector<std::string>{"pull peek"});
    EXPECT_EQ(Pelmora_PullImage(cam.handle(), nullptr, 24, &w, nullptr), HrInvalidArg);
    EXPECT_EQ(Pelmora_PullImageV2(cam.handle(), nullptr, 24, nullptr), HrInvalidArg);
    // Still the one call from the size query: a null buffer with an incomplete set of outputs was
    // refused before the slot.
    EXPECT_EQ(cam.calls.size(), 1u);
}

TEST(Wrappers, StartArguments)
{
    FakeCamera cam;
    int ctx = 0, evCtx = 0;
    ASSERT_EQ(Pelmora_StartPushModeV4(cam.handle(), Cb4, &ctx, Ev, &evCtx), HrOk);
    EXPECT_EQ(cam.start.v4, reinterpret_cast<void*>(Cb4));
    EXPECT_EQ(cam.start.v1, nullptr);
    EXPECT_EQ(cam.start.ctx, &ctx);
    EXPECT_EQ(cam.start.ev, reinterpret_cast<void*>(Ev));
    EXPECT_EQ(cam.start.evCtx, &evCtx);

    // The caller's callback is null, yet its context must still arrive.
    ASSERT_EQ(Pelmora_StartPullModeWithCallback(cam.handle(), nullptr, &ctx), HrOk);
    EXPECT_NE(cam.start.ev, nullptr); // pull mode always has an event callback
    EXPECT_EQ(cam.start.evCtx, &ctx);

    EXPECT_EQ(Pelmora_StartPushMode(cam.handle(), nullptr, &ctx), HrInvalidArg);
    EXPECT_EQ(Pelmora_StartPushMode(nullptr, Cb1, &ctx), HrInvalidArg);
    int window = 0;
    // Message 0 is refused even with a valid window.
    EXPECT_EQ(Pelmora_StartPullModeWithWndMsg(cam.handle(), &window, 0), HrInvalidArg);
    ASSERT_EQ(Pelmora_StartPullModeWithWndMsg(cam.handle(), &window, 1100), HrOk);
    EXPECT_EQ(cam.start.window, &window);
    EXPECT_EQ(cam.start.message, 1100u);
    EXPECT_EQ(cam.start.ev, nullptr);
}

TEST(Wrappers, NullHandles)
{
    EXPECT_EQ(Pelmora_put_Hue(nullptr, 1), HrInvalidArg);
    EXPECT_EQ(Pelmora_get_Hue(nullptr, nullptr), HrInvalidArg);
    EXPECT_EQ(Pelmora_get_SerialNumber(nullptr, nullptr), HrInvalidArg);
    EXPECT_EQ(Pelmora_Stop(nullptr), HrInvalidArg);
    EXPECT_EQ(Pelmora_query_Model(nullptr), nullptr);
    Pelmora_Close(nullptr);
    // Unlike the calls above, the process mode pair accepts a null handle. The 7 below makes it
    // visible that the getter really writes its 0.
    EXPECT_EQ(Pelmora_put_ProcessMode(nullptr, 1), HrOk);
    int32_t mode = 7;
    EXPECT_EQ(Pelmora_get_ProcessMode(nullptr, &mode), HrOk);
    EXPECT_EQ(mode, 0);
}

TEST(Wrappers, ResultsTheWrapperReplaces)
{
    FakeCamera cam;
    EXPECT_EQ(Pelmora_Stop(cam.handle()), HrOk);
    EXPECT_EQ(Pelmora_put_Demosaic(cam.handle(), nullptr, nullptr), HrOk);
    EXPECT_EQ(Pelmora_put_RoiMode(cam.handle(), 0, 0, 0), HrNotImpl);
    EXPECT_EQ(Pelmora_get_RawFormat(cam.handle(), nullptr, nullptr), HrInvalidArg);
    EXPECT_EQ(Pelmora_put_Hue(cam.handle(), 5), HrNotImpl); // the default table
}

TEST(Wrappers, TraceComesBeforeTheCheck)
{
    const uint32_t flags = PrivateFlags();
    SetPrivateFlags(Flag::DebugLog);
    SetDebugOutputSink(CaptureExportLine);
    g_exportLines.clear();
    Pelmora_put_Hue(nullptr, -12);
    Pelmora_get_Hue(nullptr, nullptr);
    // Two calls but one line: the setter is traced and the getter is not. Both had a null handle,
    // so the line must have been written before the handle check.
    ASSERT_EQ(g_exportLines.size(), 1u);
    // "(nil)" is how glibc prints a null pointer with %p, so this text depends on the C library.
    EXPECT_NE(g_exportLines[0].find("]Pelmora_put_Hue: arg = ((nil), -12)\n"), std::string::npos)
        << g_exportLines[0];
    g_exportLines.clear();
    // With the error flag alone, the same refused call must leave no trace line.
    SetPrivateFlags(Flag::ErrorLog);
    Pelmora_put_Hue(nullptr, 1);
    EXPECT_TRUE(g_exportLines.empty());
    SetDebugOutputSink(nullptr);
    SetPrivateFlags(flags);
}

TEST(QueryInterface, MainAndCompanions)
{
    FakeCamera cam;
    void* out = &cam;
    EXPECT_EQ(cam.table.QueryInterface(cam.handle(), &IID_IUnknown, &out), HrOk);
    EXPECT_EQ(out, cam.handle());
    EXPECT_EQ(cam.table.QueryInterface(cam.handle(), &IID_IPelmora, &out), HrOk);
    EXPECT_EQ(out, cam.handle());
    const PelmoraGuid other = {1, 2, 3, {4}};
    // Set to something other than null again, so that the check below proves a refused query
    // clears the output.
    out = &cam;
    EXPECT_EQ(cam.table.QueryInterface(cam.handle(), &other, &out), HrNoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(cam.table.QueryInterface(cam.handle(), &IID_IUnknown, nullptr), HrPointer);
    // Two in both directions: the numbers do not follow a real count, which would have dropped to
    // 1 on release.
    EXPECT_EQ(cam.table.AddRef(cam.handle()), 2u);
    EXPECT_EQ(cam.table.Release(cam.handle()), 2u);

    // Without the still-image table the companion export answers E_NOTIMPL.
    EXPECT_EQ(cam.table.QueryInterface(cam.handle(), &IID_IPelmoraStillImage, &out), HrNoInterface);
    EXPECT_EQ(Pelmora_get_StillResolutionNumber(cam.handle()), HrNotImpl);
    cam.AddStillImage();
    EXPECT_EQ(Pelmora_get_StillResolutionNumber(cam.handle()), 3);
    ASSERT_EQ(cam.table.QueryInterface(cam.handle(), &IID_IPelmoraStillImage, &out), HrOk);
    auto* still = static_cast<IPelmoraStillImage*>(out);
    // The companion pointer is the address of the member inside the header, not the main handle,
    // so the two must not be cast into each other.
    EXPECT_EQ(still, &cam.header.stillImage);
    void* back = nullptr;
    EXPECT_EQ(still->vtbl->QueryInterface(still, &IID_IPelmora, &back), HrOk);
    EXPECT_EQ(back, cam.handle());
    EXPECT_EQ(Pelmora_get_FwVersion(cam.handle(), nullptr), HrNotImpl);
}

TEST(LibraryExports, IdentityAndDefaults)
{
    EXPECT_STREQ(DllPrefix(), "Pelmora");
    EXPECT_STREQ(DllVersion(), "53.21522.20221011");
    EXPECT_EQ(std::u16string(Pelmora_Version()), u"53.21522.20221011");
    int32_t t = 0;
    uint16_t g = 0;
    EXPECT_EQ(DllGetDefAE(&t, &g), 0);
    EXPECT_EQ(t, 350000);
    EXPECT_EQ(g, 500);
    EXPECT_EQ(DllGetDefAE(nullptr, nullptr), 0);
    EXPECT_EQ(Pelmora_EnumV2(nullptr), 0u);
    EXPECT_EQ(Pelmora_Open(nullptr), nullptr);
    EXPECT_EQ(Pelmora_Replug(u""), HrInvalidArg);
    // A null id and an empty id are told apart: HrPointer for the first, HrInvalidArg for the
    // second.
    EXPECT_EQ(Pelmora_Update(nullptr, u"f", nullptr, nullptr), HrPointer);
    EXPECT_EQ(Pelmora_Update(u"", u"f", nullptr, nullptr), HrInvalidArg);
    EXPECT_EQ(Pelmora_put_Name(u"0-1234", std::string(64, 'n').c_str()), HrInvalidArg);
    EXPECT_EQ(Pelmora_get_Model(0x1234, 0x1), nullptr);
}

TEST(LibraryExports, ClarityAndBayerGoToThePipeline)
{
    // A grey 8-bit ramp of 10 x 10: the measure over the centred 2 x 2 window
    // is positive, a window reaching outside the image is refused.
    std::vector<uint8_t> image(12 * 10);
    // The values wrap at 256, for example 37 * 7 = 259 is stored as 3. Rows are 12 bytes apart: 10
    // pixels padded to a multiple of 4.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 7);
    EXPECT_GT(Pelmora_calc_ClarityFactor(image.data(), 8, 10, 10), 0.0);
    // Starting at 9 with a width of 2, the window would need column 10, while the last one is 9.
    // -1.0 is the answer for a refused window.
    EXPECT_EQ(Pelmora_calc_ClarityFactorV2(image.data(), 8, 10, 10, 9, 9, 2, 2), -1.0);
    EXPECT_EQ(Pelmora_calc_ClarityFactorV2(image.data(), 8, 10, 10, -1, 0, 2, 2), -1.0);

    // A flat RGGB mosaic demosaics to a flat colour image.
    const uint8_t mosaic[4 * 4] = {200, 100, 200, 100, 100, 50, 100, 50,
                                   200, 100, 200, 100, 100, 50, 100, 50};
    uint8_t out[4 * 12] = {};
    Pelmora_deBayerV2(0x42474752 /* RGGB */, 4, 4, mosaic, out, 8, 24);
    // Pixel (1, 1) sits on a blue site of the mosaic, so its red of 200 has to come from
    // neighbours. Output bytes run blue, green, red, and 4 pixels of 3 bytes fill the 12-byte row.
    EXPECT_EQ(out[1 * 12 + 3 * 1 + 2], 200); // red of an inner pixel
    EXPECT_EQ(out[1 * 12 + 3 * 1 + 0], 50);  // blue
}

TEST(LibraryExports, GreyFramesExpand)
{
    const uint8_t grey8[3] = {10, 20, 30};
    uint8_t out24[2 * 12] = {};
    Pelmora_deBayerV2(0x4F4E4F4D /* MONO */, 3, 2,
                      std::vector<uint8_t>{10, 20, 30, 40, 50, 60}.data(), out24, 8, 24);
    EXPECT_EQ(out24[0], 10);
    EXPECT_EQ(out24[8], 30);
    EXPECT_EQ(out24[12], 40); // second row at the padded stride of 12
    EXPECT_EQ(out24[9], 0);   // padding untouched
    const uint16_t grey12[2] = {0x0FFF, 0x0100};
    uint8_t out32[8] = {};
    Pelmora_deBayerV2(0x59595959 /* YYYY */, 2, 1, grey12, out32, 12, 32);
    // 12-bit samples lose their low 4 bits on the way to 8: 0x0FFF becomes 0xFF and 0x0100 becomes
    // 0x10. The fourth byte of each pixel stays 0.
    EXPECT_EQ(out32[0], 0xFF);
    EXPECT_EQ(out32[3], 0);
    EXPECT_EQ(out32[4], 0x10);
    uint16_t out48[3] = {};
    Pelmora_deBayerV2(0x4F4E4F4D, 1, 1, grey12, out48, 12, 48);
    // At 48 bits a sample keeps its 12-bit value and is not scaled up to 16.
    EXPECT_EQ(out48[2], 0x0FFF);
    // For a combination of depths that is not supported, the untouched buffer is the sign of
    // refusal this test relies on.
    uint8_t untouched[12] = {};
    Pelmora_deBayerV2(0x4F4E4F4D, 3, 1, grey8, untouched, 8, 48); // 48 bits needs deep input
    Pelmora_deBayerV2(0x4F4E4F4D, 3, 1, grey8, untouched, 16, 24);
    for (uint8_t b : untouched)
        EXPECT_EQ(b, 0);
}

} // namespace
