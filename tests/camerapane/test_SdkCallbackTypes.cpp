// The camera interface hands the panels' callbacks to the SDK unchanged, so each must have the
// exact type the SDK's exported header declares: a missing argument shifts the context pointer
// and the SDK's thread calls into garbage.
#include "camerapane/CameraControl.h"
#include "sdk/api/PelmoraTypes.h"

#include <gtest/gtest.h>

#include <type_traits>

TEST(SdkCallbackTypes, MatchTheSdkDeclarations)
{
    EXPECT_TRUE((std::is_same_v<CameraControl::HistogramCallback, PelmoraHistogramCallback>));
    EXPECT_TRUE((std::is_same_v<CameraControl::NotifyCallback, PelmoraNotifyCallback>));
    EXPECT_TRUE((std::is_same_v<CameraControl::TempTintCallback, PelmoraTempTintCallback>));
    EXPECT_TRUE((std::is_same_v<CameraControl::WbGainCallback, PelmoraWbGainCallback>));
}
