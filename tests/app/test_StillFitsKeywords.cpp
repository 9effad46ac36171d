// A still of the live window saved as FITS names the camera's binning and pixel size, as the SDK
// gives them for the resolution in force: at the full resolution and at the next one, read back
// with the FITS library.
#include "app/MainFrame.h"
#include "browser/files/FitsSaveInfo.h"
#include "camerapane/wnd/CameraPane.h"
#include "camerapane/wnd/CameraPreviewDlg.h"
#include "image/MetadataCopy.h"
#include "ui/widgets/ThemedControls.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include "QtAppEnvironment.h"
#include "fixtures/EmulatedProgram.h"
#include "fixtures/LiveRoadFixture.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fitsio.h>

#include <dlfcn.h>

#include <cstdint>

namespace {

// Runs during static initialisation, which registers the environment with gtest before the tests
// start; gtest then owns the object and deletes it. The pointer exists only so that the call can
// stand at namespace scope.
const auto* const kStillFitsKeywordsApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// The CFITSIO status travels with the values, so a zero that was never read can be told from one
// that was: the values count only when status is 0.
struct FitsKeywords {
    long xbinning = 0, ybinning = 0;
    double xpixsz = 0, ypixsz = 0;
    int status = 0;
};

FitsKeywords ReadKeywords(const QString& path)
{
    FitsKeywords k;
    fitsfile* f = nullptr;
    const QByteArray name = QFile::encodeName(path);
    // The diskfile variant takes the name literally, without CFITSIO's bracket and filter syntax.
    // On failure there is no open file to close, so the status goes back with the zero defaults.
    if (fits_open_diskfile(&f, name.constData(), READONLY, &k.status))
        return k;
    // CFITSIO calls do nothing once the status they are given is non-zero, so after these four
    // reads it holds the first failure, for instance a missing XBINNING. The type codes must match
    // the field types, long and double.
    fits_read_key(f, TLONG, "XBINNING", &k.xbinning, nullptr, &k.status);
    fits_read_key(f, TLONG, "YBINNING", &k.ybinning, nullptr, &k.status);
    fits_read_key(f, TDOUBLE, "XPIXSZ", &k.xpixsz, nullptr, &k.status);
    fits_read_key(f, TDOUBLE, "YPIXSZ", &k.ypixsz, nullptr, &k.status);
    // The close has a status of its own, so its result cannot mix with that of the reads, which is
    // what the test checks.
    int closeStatus = 0;
    fits_close_file(f, &closeStatus);
    return k;
}

using SdkGetPixelSize = int32_t (*)(void*, uint32_t, float*, float*);
using SdkGetRatio = int32_t (*)(void*, uint32_t, int32_t*, int32_t*);
using SdkResolution = int32_t (*)(void*, uint32_t, int32_t*, int32_t*);

} // namespace

TEST(StillFitsKeywords, AStillNamesTheBinningAndPixelSizeOfTheResolutionInForce)
{
    // Each edition gets its own program, started and ended within the round.
    for (const bool astronomy : {true, false}) {
        SCOPED_TRACE(astronomy ? "astronomy" : "microscope");
        EmulatedProgram program;
        ASSERT_TRUE(StartEmulatedProgram(program, astronomy, "A", {}));
        // What the SDK itself says of the camera's resolutions.
        void* sdk = dlopen(PELMORA_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
        // RTLD_NOLOAD gives a handle only if the library is already in the process. The functions
        // looked up below therefore belong to the copy the running program loaded, and can take
        // its camera handle.
        ASSERT_NE(sdk, nullptr);
        const auto pixelSize =
            reinterpret_cast<SdkGetPixelSize>(dlsym(sdk, "Pelmora_get_PixelSize"));
        const auto ratio = reinterpret_cast<SdkGetRatio>(dlsym(sdk, "Pelmora_get_ResolutionRatio"));
        const auto resolution =
            reinterpret_cast<SdkResolution>(dlsym(sdk, "Pelmora_get_Resolution"));
        ASSERT_TRUE(pixelSize && ratio && resolution);
        CScopeFrame* live = LiveFrame();
        void* camera = live->cameraInterface();
        ASSERT_NE(camera, nullptr);

        for (const uint32_t index : {0u, 1u}) {
            SCOPED_TRACE(index);
            int32_t width = 0, height = 0, num = 0, den = 0;
            float x = 0, y = 0;
            ASSERT_GE(resolution(camera, index, &width, &height), 0);
            ASSERT_GE(ratio(camera, index, &num, &den), 0);
            ASSERT_GE(pixelSize(camera, index, &x, &y), 0);
            // The binning is compared as the integer num / den, so the ratio has to divide evenly:
            // 2/1 gives 2, while 3/2 would be cut to 1 and stops the test here.
            ASSERT_TRUE(num > 0 && den > 0 && num % den == 0) << num << "/" << den;
            // Index 0 needs no choice: the test takes the camera to start at full resolution.
            if (index != 0) {
                // As the user picks it in the camera pane's preview list.
                CCameraPreviewDlg* preview = nullptr;
                // Searches by C++ type with dynamic_cast among all child widgets, so no object
                // name is needed.
                for (QWidget* w : program.app->mainFrame()->cameraPane()->findChildren<QWidget*>())
                    if (auto* p = dynamic_cast<CCameraPreviewDlg*>(w))
                        preview = p;
                ASSERT_NE(preview, nullptr);
                // The list is searched by the resolution index stored as item data, as an item's
                // position need not equal that index.
                const int item = preview->previewList()->findData(int(index));
                ASSERT_GE(item, 0);
                preview->previewList()->setCurrentIndex(item);
                // The change reaches the live view only with a later frame. Without this wait the
                // still could be grabbed at the old size and carry the old binning.
                ASSERT_TRUE(WaitUntil([&] {
                    const auto frame = live->view()->liveFrame();
                    return frame && frame->width == width && frame->height == height;
                }));
            }
            // The values under test take this path: the grab fills the metadata, the conversion
            // carries it into the save info, and the writer turns that into keywords.
            CaptureMetadata metadata{};
            PackedDibPtr still = live->GrabImage(false, 0, &metadata, false);
            ASSERT_TRUE(still);
            ImageSaveInfo info{};
            CaptureMetadataToSaveInfoEx(&info, &metadata);
            const QString path =
                program.install.root.path() + QStringLiteral("/still%1.fits").arg(index);
            ASSERT_EQ(WriteFitsWithSaveInfo(path, still.get(), info, true, false), 0);
            const FitsKeywords k = ReadKeywords(path);
            EXPECT_EQ(k.status, 0);
            // At full resolution 1 is expected whatever the ratio says; at the next one a ratio of
            // 2/1 would mean XBINNING 2.
            EXPECT_EQ(k.xbinning, index == 0 ? 1 : num / den);
            EXPECT_EQ(k.ybinning, k.xbinning);
            // The SDK gives floats and the file is read back as doubles, hence a tolerance instead
            // of equality.
            EXPECT_NEAR(k.xpixsz, x, 1e-4);
            EXPECT_NEAR(k.ypixsz, y, 1e-4);
        }
        EndEmulatedProgram(program);
    }
}
