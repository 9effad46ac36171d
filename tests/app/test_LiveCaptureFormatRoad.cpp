// The live window's captures in the format the camera pane chose, with the SDK's emulated model G
// at 3840 x 2160 and 12 bits: a RAW quick save lands as a DNG (FITS in the astronomy edition) and
// the window is free afterwards, a RAW capture goes through Save As as DNG, RGB48 quick saves
// keep 16 bits, and captures carry the Capture page's DPI. Every file is read back by an outside
// reader: libtiff, CFITSIO, the PNG and JPEG headers as their formats lay them out.
#include "app/AutoFileName.h"
#include "app/MainFrame.h"
#include "imagesave/ImageSaveRoad.h"
#include "platform/i18n/I18n.h"
#include "platform/tesvik/Tesvik.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "video/LiveServices.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/SaveDlg.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include "QtAppEnvironment.h"
#include "fixtures/LiveRoadFixture.h"
#include "tests/RawDngRead.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include <dlfcn.h>
#include <fitsio.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

const auto* const kCaptureFormatApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// One road: the emulated model G open in the live window of a shown main frame, with the quick-save
// folder and the automatic names the program installs, and the capture format a test sets.
class CaptureFormatRoad {
public:
    explicit CaptureFormatRoad(const QTemporaryDir& home)
        : m_store(home.filePath(QStringLiteral("registry"))),
          m_profile(m_store, QStringLiteral("Software\\T\\T\\T")),
          m_quick(home.filePath(QStringLiteral("quick")))
    {
        m_started = StartEmulatedRoad(home, "G", PELMORA_LIBRARY_PATH);
        if (!m_started)
            return;
        m_devices = CaptureDeviceRecords();
        MainFrameConfig config = RoadFrameConfig(m_devices);
        config.messages = [this](MessageIcon, const QString& text) { shown << text; };
        m_frame = ShowRoadFrame(std::move(config));
        ViewServices& view = TheViewServices();
        view.profile = &m_profile;
        view.messageBox = [this](const QString& text, uint32_t, QWidget*) {
            shown << text;
            return int(MsgBox::IdOk);
        };
        ViewWriteProfileString(QStringLiteral("QuickSave"), QStringLiteral("Path"), m_quick);
        ViewWriteProfileInt(QStringLiteral("QuickSave"), QStringLiteral("ShowRenameDlg"), 0);
        // The program's namer: time-stamped names to the millisecond.
        naming.nameStyle = 4;
        naming.canSaveFile = [](const QString& path, uint32_t blobSize) {
            return CanSaveFile(path, blobSize);
        };
        naming.defaultExtension = [](uint32_t blobSize) {
            return GetDefaultImageExtension(blobSize, false);
        };
        view.buildAutoSavePath = [this](const QString& folder, const QString& nameSource,
                                        qint64 msecs, uint32_t blobSize, bool deepColour,
                                        uint32_t number, bool raw) {
            naming.astronomy = TheViewServices().astronomy;
            return BuildAutoSavePath(
                naming,
                QuickSaveRequest(folder, nameSource, msecs, blobSize, deepColour, number, raw),
                nullptr);
        };
        TheLiveServices().captureFormatIndex = [this] { return uint32_t(format); };
        // Every metadata field on: the camera's model reaches the files.
        TheLiveServices().metadataEnabled = [](const char*) { return true; };
    }
    ~CaptureFormatRoad()
    {
        m_frame.reset();
        TheLiveServices() = LiveServices{};
        TheViewServices() = ViewServices{};
        tesvik_fini();
        tesvik_put_poster(nullptr);
    }

    // Opens the camera at its full size and deepest bit depth.
    ::testing::AssertionResult Open()
    {
        if (!m_started)
            return ::testing::AssertionFailure() << "the road did not start";
        m_frame->BuildCameraMenu();
        if (!m_frame->cameraMenu() || m_frame->cameraMenu()->actions().isEmpty())
            return ::testing::AssertionFailure() << "no camera in the menu";
        m_frame->cameraMenu()->actions()[0]->trigger();
        if (!WaitForLiveFrames(3))
            return ::testing::AssertionFailure() << "no live frames";
        using PutOption = int32_t (*)(void*, uint32_t, int32_t);
        const auto putOption = reinterpret_cast<PutOption>(
            dlsym(dlopen(PELMORA_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD), "Pelmora_put_Option"));
        if (!putOption || putOption(live()->cameraInterface(), 6, 1) < 0)
            return ::testing::AssertionFailure() << "no 12-bit depth";
        return ::testing::AssertionSuccess();
    }

    CScopeFrame* live() const { return LiveFrame(); }

    // The camera pane's format choice: the camera streams in it from now on.
    ::testing::AssertionResult SetFormat(int32_t f)
    {
        format = f;
        if (tesvik_put_capture(live()->captureHandle(), f) != 0)
            return ::testing::AssertionFailure() << "format " << f << " refused";
        if (!WaitUntil([&] { return live()->CanGrabImage(); }))
            return ::testing::AssertionFailure() << "no capture possible in format " << f;
        return ::testing::AssertionSuccess();
    }

    // Quick Save on the live window; the new file of the quick-save folder once the window waits
    // no more, or an empty text.
    QString QuickSave()
    {
        const QDir quick(m_quick);
        const QStringList before = quick.entryList(QDir::Files);
        if (!live()->OnCommand(ViewCmd::QuickSave))
            return {};
        QString added;
        WaitUntil(
            [&] {
                for (const QString& name : quick.entryList(QDir::Files))
                    if (!before.contains(name))
                        added = quick.filePath(name);
                return !added.isEmpty() && !live()->stillPending();
            },
            30000);
        return added;
    }

    QStringList shown;
    AutoSaveNaming naming;
    int32_t format = 0;

private:
    RegistryStore m_store;
    RegistryProfile m_profile;
    QString m_quick;
    ::testing::AssertionResult m_started = ::testing::AssertionFailure();
    std::vector<StreamRecord> m_devices;
    std::unique_ptr<CMainFrame> m_frame;
};

struct TiffRead {
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, samples = 0, compression = 0, unit = 0;
    float xResolution = 0;
};

TiffRead ReadTiff(const QString& path)
{
    TiffRead r;
    TIFFSetWarningHandler(nullptr);
    TIFF* t = TIFFOpen(path.toStdString().c_str(), "r");
    if (!t)
        return r;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &r.width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &r.height);
    TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &r.bits);
    TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &r.samples);
    TIFFGetField(t, TIFFTAG_COMPRESSION, &r.compression);
    TIFFGetField(t, TIFFTAG_XRESOLUTION, &r.xResolution);
    TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &r.unit);
    TIFFClose(t);
    return r;
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

uint32_t Big32(const QByteArray& b, qsizetype at)
{
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint8_t(b[at + 3]);
}

// What a PNG's chunks say: the bit depth of its header, its pHYs (pixels per unit across and
// the unit, 1 the metre) and the type of the first deflate block of its image data (0 stored).
struct PngRead {
    int bitDepth = 0;
    uint32_t perUnitX = 0;
    int unit = -1;
    int firstBlockType = -1;
};

PngRead ReadPng(const QByteArray& b)
{
    PngRead r;
    QByteArray idat;
    for (qsizetype at = 8; at + 12 <= b.size();) {
        const uint32_t length = Big32(b, at);
        const QByteArray type = b.mid(at + 4, 4);
        if (at + 12 + qsizetype(length) > b.size())
            break;
        const QByteArray data = b.mid(at + 8, qsizetype(length));
        if (type == "IHDR" && length >= 9)
            r.bitDepth = uint8_t(data[8]);
        else if (type == "pHYs" && length == 9) {
            r.perUnitX = Big32(data, 0);
            r.unit = uint8_t(data[8]);
        } else if (type == "IDAT")
            idat += data;
        at += 12 + qsizetype(length);
    }
    if (idat.size() >= 3)
        r.firstBlockType = (uint8_t(idat[2]) >> 1) & 3;
    return r;
}

// The JFIF header of a JPEG: its density unit (1 dots per inch) and density across; -1 without.
std::pair<int, int> JfifDensity(const QByteArray& b)
{
    if (b.size() < 20 || uint8_t(b[2]) != 0xFF || uint8_t(b[3]) != 0xE0 || b.mid(6, 5) != QByteArray("JFIF", 5))
        return {-1, -1};
    return {uint8_t(b[13]), uint8_t(b[14]) << 8 | uint8_t(b[15])};
}

// Whether every row of a mosaic holds the camera's samples: some light, none past the 12 bits.
::testing::AssertionResult TwelveBitMosaic(const std::vector<std::vector<uint16_t>>& rows)
{
    for (size_t y = 0; y < rows.size(); ++y) {
        uint16_t top = 0;
        for (uint16_t v : rows[y])
            top = std::max(top, v);
        if (top == 0 || top > 4095)
            return ::testing::AssertionFailure() << "row " << y << " peaks at " << top;
    }
    return ::testing::AssertionSuccess();
}

// The same mosaic shifted to the top of 16 bits, as the FITS stretch of the preferences (on by
// default) writes it: every sample a multiple of 16, each row lit.
::testing::AssertionResult StretchedTwelveBitMosaic(const std::vector<std::vector<uint16_t>>& rows)
{
    for (size_t y = 0; y < rows.size(); ++y) {
        uint16_t top = 0;
        for (uint16_t v : rows[y]) {
            if (v % 16 != 0)
                return ::testing::AssertionFailure() << "row " << y << " holds " << v;
            top = std::max(top, v);
        }
        if (top == 0)
            return ::testing::AssertionFailure() << "row " << y << " is dark";
    }
    return ::testing::AssertionSuccess();
}

// The rows of a 16-bit FITS image as CFITSIO reads them, first row first.
std::vector<std::vector<uint16_t>> FitsRows(const QString& path, long width, long height)
{
    std::vector<std::vector<uint16_t>> rows;
    fitsfile* f = nullptr;
    int status = 0;
    if (fits_open_file(&f, path.toStdString().c_str(), READONLY, &status) != 0)
        return rows;
    std::vector<uint16_t> all(size_t(width) * size_t(height));
    long first[2] = {1, 1};
    fits_read_pix(f, TUSHORT, first, LONGLONG(all.size()), nullptr, all.data(), nullptr, &status);
    fits_close_file(f, &status);
    if (status != 0)
        return rows;
    for (long y = 0; y < height; ++y)
        rows.emplace_back(all.begin() + y * width, all.begin() + (y + 1) * width);
    return rows;
}

} // namespace

// RAW on model G (12 bits, full size): Quick Save writes the camera's mosaic as a DNG (the
// microscope edition) or FITS (the astronomy edition), and the window is free afterwards, back to
// RGB24 too; the capture command takes the mosaic through Save As as DNG. Before, the still never
// came: no file, no message, and every capture command stayed grey.
TEST(LiveCaptureFormats, RawQuickSaveAndCaptureWriteTheMosaic)
{
    QTemporaryDir home;
    CaptureFormatRoad road(home);
    ASSERT_TRUE(road.Open());
    ASSERT_TRUE(road.SetFormat(1));

    const QString dng = road.QuickSave();
    ASSERT_FALSE(dng.isEmpty()) << road.shown.join('|').toStdString();
    EXPECT_TRUE(dng.endsWith(QStringLiteral(".dng"))) << dng.toStdString();
    rawdng::DngRead r = rawdng::ReadDng(dng.toStdString());
    EXPECT_EQ(r.version, (std::vector<uint8_t>{1, 4, 0, 0}));
    EXPECT_EQ(r.width, 3840u);
    EXPECT_EQ(r.height, 2160u);
    EXPECT_EQ(r.bits, 16);
    EXPECT_EQ(r.white, 4095u);
    EXPECT_EQ(r.photometric, 32803); // a colour filter array
    EXPECT_EQ(r.cfa.size(), 4u);
    EXPECT_EQ(r.model, "Zeplo-G");
    EXPECT_TRUE(TwelveBitMosaic(r.rows));
    EXPECT_TRUE(road.shown.isEmpty()) << road.shown.join('|').toStdString();
    EXPECT_FALSE(road.live()->stillPending());
    EXPECT_TRUE(WaitUntil([&] { return road.live()->CanGrabImage(); }));

    // The capture command: the mosaic goes to Save As, which offers DNG.
    const QString chosen = home.filePath(QStringLiteral("raw2.dng"));
    QStringList offered;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (auto* dialog = dynamic_cast<CSaveDlg*>(QApplication::activeModalWidget())) {
            offered = dialog->nameFilters();
            dialog->setTypedName(chosen);
            dialog->accept();
        }
    });
    user.start();
    road.live()->Capture();
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(chosen) && !road.live()->stillPending(); },
                          30000));
    user.stop();
    EXPECT_TRUE(offered.contains(QStringLiteral("DNG (*.dng)"))) << offered.join('|').toStdString();
    r = rawdng::ReadDng(chosen.toStdString());
    EXPECT_EQ(r.width, 3840u);
    EXPECT_EQ(r.bits, 16);
    EXPECT_EQ(r.white, 4095u);
    EXPECT_TRUE(TwelveBitMosaic(r.rows));

    // The astronomy edition keeps the mosaic as FITS, stretched to 16 bits as the preferences
    // say by default.
    TheViewServices().astronomy = true;
    const QString fit = road.QuickSave();
    TheViewServices().astronomy = false;
    ASSERT_FALSE(fit.isEmpty()) << road.shown.join('|').toStdString();
    EXPECT_TRUE(fit.endsWith(QStringLiteral(".fit"))) << fit.toStdString();
    fitsfile* f = nullptr;
    int status = 0;
    ASSERT_EQ(fits_open_file(&f, fit.toStdString().c_str(), READONLY, &status), 0);
    int bitpix = 0, axes = 0;
    long size[2] = {0, 0};
    char pattern[FLEN_VALUE] = {};
    fits_get_img_param(f, 2, &bitpix, &axes, size, &status);
    fits_read_key_str(f, "BAYERPAT", pattern, nullptr, &status);
    fits_close_file(f, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(axes, 2);
    EXPECT_EQ(size[0], 3840);
    EXPECT_EQ(size[1], 2160);
    EXPECT_EQ(bitpix, 16);
    EXPECT_EQ(std::strlen(pattern), 4u) << pattern;
    EXPECT_TRUE(StretchedTwelveBitMosaic(FitsRows(fit, 3840, 2160)));

    // Back to RGB24: the camera streams pictures again.
    EXPECT_TRUE(road.SetFormat(0));
    EXPECT_TRUE(road.shown.isEmpty()) << road.shown.join('|').toStdString();
}

// RGB48 on model G: Quick Save keeps the 12 bits as 16-bit samples, in TIFF when the quick-save
// format is JPEG (LZW-compressed, the TIFF default), in PNG when PNG is chosen (deflated). Before,
// the still was taken in 24 bits: an 8-bit TIFF or JPEG.
TEST(LiveCaptureFormats, DeepColourQuickSaveKeepsSixteenBits)
{
    QTemporaryDir home;
    CaptureFormatRoad road(home);
    ASSERT_TRUE(road.Open());
    ASSERT_TRUE(road.SetFormat(2));

    road.naming.extension = QStringLiteral("jpg");
    const QString tif = road.QuickSave();
    ASSERT_FALSE(tif.isEmpty()) << road.shown.join('|').toStdString();
    EXPECT_TRUE(tif.endsWith(QStringLiteral(".tif"))) << tif.toStdString();
    const TiffRead t = ReadTiff(tif);
    EXPECT_EQ(t.width, 3840u);
    EXPECT_EQ(t.height, 2160u);
    EXPECT_EQ(t.bits, 16);
    EXPECT_EQ(t.samples, 3);
    EXPECT_EQ(t.compression, COMPRESSION_LZW);

    road.naming.extension = QStringLiteral("png");
    TheViewServices().astronomy = true;
    const QString png = road.QuickSave();
    TheViewServices().astronomy = false;
    ASSERT_FALSE(png.isEmpty()) << road.shown.join('|').toStdString();
    EXPECT_TRUE(png.endsWith(QStringLiteral(".png"))) << png.toStdString();
    const PngRead p = ReadPng(FileBytes(png));
    EXPECT_EQ(p.bitDepth, 16);
    EXPECT_GT(p.firstBlockType, 0) << "stored zlib blocks";
    EXPECT_TRUE(road.shown.isEmpty()) << road.shown.join('|').toStdString();
}

// The Capture page's DPI of 300 in quick-saved captures: 11811 pixels per metre in a PNG's pHYs,
// 300 pixels per inch in a TIFF, a JFIF density of 300 dots per inch in a JPEG. Before, the DPI
// went into the header as pixels per metre: 300 per metre, 7.6 DPI.
TEST(LiveCaptureFormats, CapturesCarryTheCapturePagesDpi)
{
    QTemporaryDir home;
    CaptureFormatRoad road(home);
    ASSERT_TRUE(road.Open());
    ASSERT_TRUE(road.SetFormat(0));
    ViewWriteProfileInt(QStringLiteral("Settings"), QStringLiteral("CaptureDPI"), 300);

    road.naming.extension = QStringLiteral("png");
    const QString png = road.QuickSave();
    ASSERT_FALSE(png.isEmpty());
    const PngRead p = ReadPng(FileBytes(png));
    EXPECT_EQ(p.unit, 1);
    EXPECT_EQ(p.perUnitX, 11811u);
    EXPECT_GT(p.firstBlockType, 0) << "stored zlib blocks";

    road.naming.extension = QStringLiteral("tif");
    const QString tif = road.QuickSave();
    ASSERT_FALSE(tif.isEmpty());
    const TiffRead t = ReadTiff(tif);
    EXPECT_EQ(t.unit, RESUNIT_INCH);
    EXPECT_FLOAT_EQ(t.xResolution, 300.0f);
    EXPECT_EQ(t.compression, COMPRESSION_LZW);

    road.naming.extension = QStringLiteral("jpg");
    const QString jpg = road.QuickSave();
    ASSERT_FALSE(jpg.isEmpty());
    EXPECT_EQ(JfifDensity(FileBytes(jpg)), std::make_pair(1, 300));
    EXPECT_TRUE(road.shown.isEmpty()) << road.shown.join('|').toStdString();
}
