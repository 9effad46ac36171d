// Run-time binding of the camera SDK and the network-camera library.
#include "app/CameraSdkBinding.h"
#include "app/VarnestApi.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace {

// Binds shared libraries at run time and checks what each attempt leaves behind: which function
// pointers are set, which stay null, and the message after a failed load. The library paths come
// from macros set outside this code, and the tests split them into name and folder as each call
// needs.
QString Fixture(const char* path)
{
    return QString::fromUtf8(path);
}

} // namespace

TEST(CameraSdkBinding, BindsUnderTheLibrarysOwnPrefix)
{
    CameraSdkBinding sdk;
    QString message;
    const QFileInfo lib(Fixture(FAKE_SDK_A));
    ASSERT_TRUE(BindCameraSdk(lib.fileName(), lib.absolutePath(), sdk, message));
    EXPECT_NE(sdk.deBayerV2, nullptr);
    EXPECT_NE(sdk.readUart, nullptr);
    EXPECT_NE(sdk.writeUart, nullptr);
    EXPECT_EQ(sdk.awbOnce, nullptr);
    EXPECT_EQ(sdk.defaultAeMaxExpTimeMs, 123); // microseconds to whole milliseconds
    EXPECT_EQ(sdk.defaultAeMaxGain, 310);
}

TEST(CameraSdkBinding, MissingFunctionsStayNullAndDefaultsApply)
{
    CameraSdkBinding sdk;
    QString message;
    const QFileInfo lib(Fixture(FAKE_SDK_B));
    // Here the name is a full path and the folder is empty; the test above passes them apart. Both
    // forms must load.
    ASSERT_TRUE(BindCameraSdk(lib.absoluteFilePath(), QString(), sdk, message));
    EXPECT_NE(sdk.deBayerV2, nullptr);
    EXPECT_EQ(sdk.readUart, nullptr);
    EXPECT_EQ(sdk.getDefAE, nullptr);
    EXPECT_NE(sdk.getPrivateFlag, nullptr);
    // Without getDefAE there is nothing to ask for the exposure limits, so 350 and 500 apply.
    EXPECT_EQ(sdk.defaultAeMaxExpTimeMs, 350);
    EXPECT_EQ(sdk.defaultAeMaxGain, 500);
}

TEST(CameraSdkBinding, MissingLibraryGivesTheFatalMessage)
{
    CameraSdkBinding sdk;
    QString message;
    EXPECT_FALSE(BindCameraSdk("libnosuchsdk.so", "/nonexistent", sdk, message));
    EXPECT_EQ(message, "libnosuchsdk.so is missing.");
    // After a failed load, looking up a function gives null.
    EXPECT_EQ(BindSdkFunction(sdk.library, "deBayerV2", "Pelmora"), nullptr);
}

TEST(VarnestApi, LoadsWithoutOptionalFunctions)
{
    VarnestApi api;
    QString message;
    const QFileInfo lib(Fixture(FAKE_VARNEST));
    ASSERT_TRUE(BindVarnest(lib.fileName(), lib.absolutePath(), api, message));
    EXPECT_NE(api.Open, nullptr);
    EXPECT_NE(api.Step, nullptr);
    // A missing optional function leaves its pointer null and the binding still succeeds, so
    // callers must test the pointer.
    EXPECT_EQ(api.get_Codec, nullptr);

    VarnestApi missing;
    EXPECT_FALSE(BindVarnest("libnovarnest.so", QString(), missing, message));
    EXPECT_EQ(message, "libnovarnest.so is missing.");
}
