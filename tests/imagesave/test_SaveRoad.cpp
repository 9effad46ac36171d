// The save road's logic: file-type lists and names, default extensions, the result codes of a save,
// titles and closing decisions.
#include "browser/files/FitsSaveInfo.h"
#include "browser/files/MetadataList.h"
#include "browser/files/MetadataServices.h"
#include "image/SaveState.h"
#include "imagesave/ImageSaveRoad.h"
#include "imagesave/SaveFilters.h"
#include "platform/i18n/I18n.h"
#include "platform/imgora/ImgoraFormats.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "view/DocumentTitle.h"
#include "view/FrameLayout.h"
#include "view/ViewServices.h"

#include "tests/FileSizeLimit.h"
#include "tests/view/GuiAppEnvironment.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fitsio.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

const auto* const kSaveRoadApp = ::testing::AddGlobalTestEnvironment(new GuiApp);

// A profile of its own and the message boxes recorded, per test.
class SaveRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
    }
    void SetUp() override
    {
        store = std::make_unique<RegistryStore>(dir.path() + QStringLiteral("/registry"));
        profile = std::make_unique<RegistryProfile>(*store, QStringLiteral("Software\\T\\T\\T"));
        ViewServices& s = TheViewServices();
        s = ViewServices{};
        s.profile = profile.get();
        s.messageBox = [this](const QString& text, uint32_t, QWidget*) {
            shown << text;
            return MsgBox::IdOk;
        };
    }
    void TearDown() override { TheViewServices() = ViewServices{}; }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<RegistryProfile> profile;
    QStringList shown;
};

PackedDibPtr Block24()
{
    PackedDibPtr dib = AllocateDib(5, 3, 24);
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 15; ++i)
            DibStoredRow(dib.get(), row)[i] = uint8_t(17 * row + i);
    return dib;
}

} // namespace

TEST_F(SaveRoad, FileTypeListsFollowTheLibraryAndTheEdition)
{
    PackedDibPtr rgb = Block24();
    const auto micro = SaveAsFilters(rgb.get(), 0, false, "All", "Any");
    QStringList texts;
    for (const FileFilter& f : micro)
        texts << f.text;
    EXPECT_EQ(texts.front(), QStringLiteral("JPEG (*.jpg;*.jpeg;*.jpe)"));
    EXPECT_TRUE(texts.contains(QStringLiteral("TFT (*.tft)")));
    EXPECT_EQ(texts.back(), QStringLiteral("Any (*.*)"));
    EXPECT_TRUE(texts[texts.size() - 2].startsWith(QStringLiteral("All (*.jpg;")));

    // ".tft" keeps 24 bits or less; the astronomy edition adds FITS.
    PackedDibPtr deep = AllocateDib(2, 2, 48);
    const auto astro = SaveAsFilters(deep.get(), 0, true, "All", "Any");
    QStringList astroTexts;
    for (const FileFilter& f : astro)
        astroTexts << f.text;
    EXPECT_FALSE(astroTexts.contains(QStringLiteral("TFT (*.tft)")));
    // Nor in the microscope edition, measurements or not: its reader refuses 48 bits.
    for (uint32_t blobSize : {0u, 500u}) {
        QStringList microTexts;
        for (const FileFilter& f : SaveAsFilters(deep.get(), blobSize, false, "All", "Any"))
            microTexts << f.text;
        EXPECT_FALSE(microTexts.contains(QStringLiteral("TFT (*.tft)"))) << blobSize;
        EXPECT_TRUE(microTexts.contains(QStringLiteral("PNG (*.png)"))) << blobSize;
    }
    EXPECT_TRUE(astroTexts.contains(QStringLiteral("FITS (*.fit;*.fits)")));
    // A compressed image in the microscope edition has no all-supported entry.
    PackedDibPtr odd = Block24();
    odd->header.biCompression = 1;
    EXPECT_EQ(SaveAsFilters(odd.get(), 0, false, "All", "Any").back().text,
              QStringLiteral("Any (*.*)"));

    // The astronomy edition offers no ".tft" for a picture the format would hold either.
    QStringList astroRgb;
    for (const FileFilter& f : SaveAsFilters(rgb.get(), 0, true, "All", "Any"))
        astroRgb << f.text;
    EXPECT_FALSE(astroRgb.contains(QStringLiteral("TFT (*.tft)")));
    EXPECT_TRUE(astroRgb.contains(QStringLiteral("FITS (*.fit;*.fits)")));
    // A raw grab in the microscope edition: DNG and FITS, as the raw save message names them.
    QStringList rawTexts;
    for (const FileFilter& f : SaveAsFilters(odd.get(), 0, false, "All", "Any"))
        rawTexts << f.text;
    EXPECT_EQ(rawTexts, (QStringList{QStringLiteral("DNG (*.dng)"),
                                     QStringLiteral("FITS (*.fit;*.fits)"),
                                     QStringLiteral("Any (*.*)")}));

    const auto open = OpenFilters(true, "All", "Any");
    EXPECT_EQ(open[open.size() - 3].patterns, QStringLiteral("*.fit;*.fits"));
    EXPECT_EQ(QtFilterText(open[open.size() - 3]), QStringLiteral("FITS (*.fit *.fits)"));
}

TEST_F(SaveRoad, TypeChoiceAndNames)
{
    const std::vector<FileFilter> list = {
        {"JPEG (*.jpg;*.jpeg)", "*.jpg;*.jpeg"},
        {"PNG (*.png)", "*.png"},
        {"TIFF (*.tif;*.tiff)", "*.tif;*.tiff"},
        {"FITS (*.fit;*.fits)", "*.fit;*.fits"},
        {"All (*.*)", "*.*"},
    };
    const int matched = 4;
    EXPECT_EQ(SelectFilterForExtension(list, matched, "TIF"), 3); // case ignored
    EXPECT_EQ(SelectFilterForExtension(list, matched, "gif"), 0);
    EXPECT_EQ(InitialFilterIndex(list, matched, "cells.TIF", "", ""), 3);
    EXPECT_EQ(InitialFilterIndex(list, matched, "cells", "", ""), 1);
    EXPECT_EQ(InitialFilterIndex(list, matched, "cells", "", "png"), 2);
    EXPECT_EQ(InitialFilterIndex(list, matched, "cells", "jpeg", "png"), 1);

    EXPECT_EQ(NameForFilter("cells.jpg", list[1]), QStringLiteral("cells.png"));
    EXPECT_EQ(NameForFilter("cells.jpeg", list[0]), QStringLiteral("cells.jpeg"));
    EXPECT_EQ(NameForFilter("cells", list[2]), QStringLiteral("cells.tif"));
    EXPECT_EQ(NameForFilter("/data/x/cells.png", list[0]), QStringLiteral("cells.jpg"));
    EXPECT_EQ(NameForFilter("cells.png", list[4]), QStringLiteral("cells.png"));

    EXPECT_EQ(FormatOfFilter(list, matched, 2, false), ImgoraPng);
    EXPECT_EQ(FormatOfFilter(list, matched, 4, true), FitsFormatId);
    EXPECT_EQ(FormatOfFilter(list, matched, 4, false), 0);
    EXPECT_EQ(FormatOfFilter(list, matched, 5, false), 0);

    // The proposed name: measurements that the format cannot hold move it to the default
    // save extension; ".dng" loses its extension.
    profile->writeString("titleext", "save", "tft");
    EXPECT_EQ(SaveAsInitialPath("/data/cells.jpg", 500), QStringLiteral("/data/cells.tft"));
    EXPECT_EQ(SaveAsInitialPath("/data/cells.tft", 500), QStringLiteral("/data/cells.tft"));
    EXPECT_EQ(SaveAsInitialPath("/data/raw.dng", 0), QStringLiteral("/data/raw"));
    EXPECT_EQ(SaveAsInitialPath("0001", 0), QStringLiteral("0001"));
}

TEST_F(SaveRoad, DefaultExtensionsAndMeasurementFormats)
{
    EXPECT_TRUE(CanSaveInFormat("a.tft", 70000));
    EXPECT_FALSE(CanSaveInFormat("a.png", 10));
    EXPECT_TRUE(CanSaveFile("a.TFT", 0));
    EXPECT_FALSE(CanSaveFile("a.jpg", 1));

    // Microscope edition: the last save's extension when it holds the blob, else the
    // program's, else ".jpg".
    EXPECT_EQ(GetDefaultImageExtension(0, true), QStringLiteral(".jpg"));
    profile->writeString("titleext", "save", "png");
    EXPECT_EQ(GetDefaultImageExtension(0, true), QStringLiteral(".jpg"));
    profile->writeString("titleext", "save", "tft");
    EXPECT_EQ(GetDefaultImageExtension(100, true), QStringLiteral(".tft"));
    profile->writeString("titleext", "ext", "tft");
    EXPECT_EQ(GetDefaultImageExtension(100, false), QStringLiteral(".tft"));
    TheViewServices().astronomy = true;
    profile->writeString("titleext", "ext", "bmp");
    EXPECT_EQ(GetDefaultImageExtension(0, false), QStringLiteral(".png"));
}

TEST_F(SaveRoad, SaveResultsAndMessages)
{
    PackedDibPtr image = Block24();
    std::vector<uint8_t> blob(100, 5);
    SaveRoadHooks hooks;
    int warnings = 0;
    int answer = 1;
    hooks.formatWarning = [&](uint32_t size) {
        EXPECT_EQ(size, 100u);
        ++warnings;
        return answer;
    };
    std::vector<QString> fits;
    hooks.writeFits = [&](const QString& p, const PackedDib*, const ImageSaveInfo&, bool, bool) {
        fits.push_back(p);
        return true;
    };

    // Image alone.
    ImageSaveInfo info{};
    QString p = path("a.png");
    EXPECT_EQ(SaveImageToPath(p, image.get(), &info, false, true, false, false, hooks),
              SaveResult::ImageSaved);
    EXPECT_FALSE(cv::imread(p.toStdString()).empty());

    // Measurements into ".tft": both saved.
    info.measureBlob = blob.data();
    info.measureBlobSize = uint32_t(blob.size());
    p = path("a.tft");
    EXPECT_EQ(SaveImageToPath(p, image.get(), &info, false, true, false, false, hooks),
              SaveResult::ImageSaved | SaveResult::MeasurementsSaved);
    EXPECT_EQ(warnings, 0);

    // A format without them: the warning decides.
    p = path("b.png");
    answer = 3;
    EXPECT_EQ(SaveImageToPath(p, image.get(), &info, false, true, false, false, hooks),
              SaveResult::Reselect);
    answer = 2;
    EXPECT_EQ(SaveImageToPath(p, image.get(), &info, false, true, false, false, hooks),
              SaveResult::Cancelled);
    EXPECT_FALSE(QFile::exists(p));
    answer = 1;
    EXPECT_EQ(SaveImageToPath(p, image.get(), &info, false, true, false, false, hooks),
              SaveResult::ImageSaved);
    EXPECT_EQ(warnings, 3);
    // Not reminded when the user said so.
    profile->writeInt("Settings", "RemindSaveNotSft", 0);
    EXPECT_EQ(SaveImageToPath(p, image.get(), &info, false, true, false, false, hooks),
              SaveResult::ImageSaved);
    EXPECT_EQ(warnings, 3);

    // FITS paths go to the FITS writer; ".fit" only in the astronomy edition.
    ImageSaveInfo plain{};
    p = path("c.fits");
    EXPECT_EQ(SaveImageToPath(p, image.get(), &plain, false, true, false, false, hooks),
              SaveResult::ImageSaved);
    p = path("c.fit");
    EXPECT_EQ(SaveImageToPath(p, image.get(), &plain, false, true, false, false, hooks),
              SaveResult::Failed); // no image-file format of that name
    TheViewServices().astronomy = true;
    EXPECT_EQ(SaveImageToPath(p, image.get(), &plain, false, true, false, false, hooks),
              SaveResult::ImageSaved);
    EXPECT_EQ(fits.size(), 2u);

    // A failure names the file and the reason.
    shown.clear();
    p = path("no/such/folder/d.png");
    EXPECT_EQ(SaveImageToPath(p, image.get(), &plain, false, true, false, false, hooks),
              SaveResult::Failed);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("The file ") + p))
        << shown[0].toStdString() << "\n"
        << p.toStdString();
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("No such file or directory")))
        << shown[0].toStdString();

    // A FITS file the disk cannot take: the reason is the system's (here the file size limit
    // standing in for a full disk).
    {
        SaveRoadHooks real = hooks;
        real.writeFits = [](const QString& target, const PackedDib* picture,
                            const ImageSaveInfo& record, bool captured, bool rawBayer) {
            return WriteFitsWithSaveInfo(target, picture, record, captured, rawBayer) == 0;
        };
        PackedDibPtr large = AllocateDib(400, 300, 24);
        shown.clear();
        p = path("e.fits");
        {
            const FileSizeLimit limit(8192);
            EXPECT_EQ(SaveImageToPath(p, large.get(), &plain, false, true, false, false, real),
                      SaveResult::Failed);
        }
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))))
            << shown[0].toStdString();
    }

    // A capture's message names the file the disk refused (its folder tells which disk), with
    // the system's reason, for every format.
    for (const char* name : {"capture.fits", "capture.png", "capture.tif"}) {
        SCOPED_TRACE(name);
        SaveRoadHooks real = hooks;
        real.writeFits = [](const QString& target, const PackedDib* picture,
                            const ImageSaveInfo& record, bool captured, bool rawBayer) {
            return WriteFitsWithSaveInfo(target, picture, record, captured, rawBayer) == 0;
        };
        // Noise: no compression brings it under the limit.
        PackedDibPtr large = AllocateDib(400, 300, 24);
        uint32_t seed = 12345;
        for (int y = 0; y < 300; ++y)
            for (int i = 0; i < 1200; ++i) {
                seed = seed * 1664525u + 1013904223u;
                DibStoredRow(large.get(), y)[i] = uint8_t(seed >> 24);
            }
        QDir().mkpath(path("full disk"));
        shown.clear();
        p = path("full disk") + QLatin1Char('/') + QLatin1String(name);
        ImageSaveInfo record{};
        {
            const FileSizeLimit limit(8192);
            EXPECT_EQ(SaveImageToPath(p, large.get(), &record, true, true, false, true, real),
                      SaveResult::Failed);
        }
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0], i18n_string(QStringLiteral("ids_savefilefail3")) +
                                QStringLiteral("\r\n") + p + QStringLiteral(": ") +
                                QString::fromLocal8Bit(std::strerror(EFBIG)));
    }

    // A capture road adds the default extension to a bare name.
    TheViewServices().astronomy = false;
    profile->writeString("titleext", "ext", "png");
    p = path("capture");
    EXPECT_EQ(SaveImageToPath(p, image.get(), &plain, true, false, false, true, hooks),
              SaveResult::ImageSaved);
    EXPECT_EQ(p, path("capture.png"));
}

// The header cards of a FITS file as CFITSIO reads them: a keyword's whole text (continued
// over further cards when long), and the commentary cards but the library's own.
struct FitsCards {
    std::map<std::string, std::string> texts;
    std::vector<std::string> comments;
};

FitsCards ReadFitsCards(const QString& path)
{
    FitsCards cards;
    fitsfile* f = nullptr;
    int status = 0;
    if (fits_open_diskfile(&f, QFile::encodeName(path).constData(), READONLY, &status) != 0)
        return cards;
    for (const char* name : {"OBSERVER", "NOTES", "COPYRIGH", "LONGSTRN"}) {
        char* value = nullptr;
        int s = 0;
        if (fits_read_key_longstr(f, name, &value, nullptr, &s) == 0 && value)
            cards.texts[name] = value;
        if (value)
            fits_free_memory(value, &s);
    }
    int count = 0;
    fits_get_hdrspace(f, &count, nullptr, &status);
    for (int i = 1; i <= count; ++i) {
        char card[FLEN_CARD] = {};
        fits_read_record(f, i, card, &status);
        std::string line(card);
        if (line.rfind("COMMENT", 0) == 0 && line.find("Flexible Image Transport") == std::string::npos &&
            line.find("Astrophysics', volume 376") == std::string::npos)
            cards.comments.push_back(line.substr(8));
    }
    fits_close_file(f, &status);
    return cards;
}

// Preferences > Metadata: what the user set goes into FITS files as into every other file,
// whether the picture was captured or opened from a file, and comes back when the file opens.
TEST_F(SaveRoad, FitsFilesCarryTheUsersFieldsAndGiveThemBack)
{
    const std::string longDescription(120, 'd');
    std::string description;
    const auto setList = [&](bool astronomy) {
        std::lock_guard<std::mutex> guard(MetadataListLock());
        MetadataList& list = TheMetadataList();
        list = MetadataList{};
        list.InitDefaults(astronomy);
        list.Find(u"copyright").value = u"Lab of Optics";
        list.Find(u"observer").value = u"Ann Observer";
        list.Find(u"comment").value = u"Seen at dawn";
        list.Find(u"description").value = QString::fromStdString(description).toStdU16String();
    };
    InstallMetadataListServices(TheViewServices());
    SaveRoadHooks hooks;
    hooks.writeFits = [](const QString& target, const PackedDib* picture,
                         const ImageSaveInfo& record, bool captured, bool rawBayer) {
        return WriteFitsWithSaveInfo(target, picture, record, captured, rawBayer) == 0;
    };
    const PackedDibPtr image = Block24();
    const struct {
        const char* name;
        bool astronomy;
        bool captured;
        const char* ownObserver;
        bool longText;
    } cases[] = {
        {"opened.fits", false, false, nullptr, true},
        {"opened.fit", true, false, nullptr, true},
        {"captured.fits", true, true, nullptr, true},
        {"own.fit", true, false, "Own Observer", true},
        {"short.fits", true, true, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        description = c.longText ? longDescription : "A short note";
        setList(c.astronomy);
        TheViewServices().astronomy = c.astronomy;
        ImageSaveInfo record{};
        if (c.ownObserver)
            std::strcpy(record.observer, c.ownObserver);
        QString p = path(c.name);
        ASSERT_EQ(SaveImageToPath(p, image.get(), &record, c.captured, true, false, false, hooks),
                  SaveResult::ImageSaved);
        const FitsCards cards = ReadFitsCards(p);
        const std::string observer = c.ownObserver ? c.ownObserver : "Ann Observer";
        EXPECT_EQ(cards.texts.count("OBSERVER") ? cards.texts.at("OBSERVER") : "", observer);
        EXPECT_EQ(cards.texts.count("NOTES") ? cards.texts.at("NOTES") : "", description);
        // A description that runs over a card has the header announce continued texts; a
        // header with none keeps the keyword out.
        EXPECT_EQ(cards.texts.count("LONGSTRN") ? cards.texts.at("LONGSTRN") : "",
                  c.longText ? "OGIP 1.0" : "");
        ASSERT_EQ(cards.comments.size(), 1u);
        EXPECT_EQ(cards.comments[0].substr(0, 12), "Seen at dawn");

        ImageSaveInfo back{};
        ReadFitsSaveFields(p.toStdU16String(), back);
        EXPECT_STREQ(back.observer, observer.c_str());
        EXPECT_STREQ(back.comment, "Seen at dawn");
        EXPECT_STREQ(back.description, description.c_str());
    }
    TheViewServices().astronomy = false;
}

TEST(DocumentNames, TitlesAndUrls)
{
    EXPECT_TRUE(IsUrlPath("https://example.org/a.png"));
    EXPECT_TRUE(IsUrlPath("ftp://host/x"));
    EXPECT_FALSE(IsUrlPath("/home/me/a.png"));
    EXPECT_FALSE(IsUrlPath("C:\\a.png"));
    EXPECT_FALSE(IsUrlPath("a://b")); // one letter is a drive, not a scheme

    EXPECT_EQ(DocumentTitle("https://host/img/cell%20one.png?size=2&x=1", true, false),
              QStringLiteral("cell one.png"));
    EXPECT_EQ(DocumentTitle("/data/run 3/cells.tif", false, true), QStringLiteral("cells.tif*"));
    EXPECT_EQ(DocumentTitle("0001", false, false), QStringLiteral("0001"));
    EXPECT_EQ(AutoDocumentName(7), QStringLiteral("0007"));
}

TEST(FrameLayout, RulersViewAndSlider)
{
    FrameLayoutInput in;
    in.client = {800, 600};
    FrameLayout out = ComputeFrameLayout(in);
    EXPECT_EQ(out.horizontalRuler, QRect(0, 0, 800, 20));
    EXPECT_EQ(out.verticalRuler, QRect(0, 20, 20, 580));
    EXPECT_EQ(out.view, QRect(20, 20, 780, 580));
    EXPECT_TRUE(out.slider.isEmpty());

    // A SER window: the slider under the vertical ruler's column, from x = T.
    in.slider = true;
    out = ComputeFrameLayout(in);
    EXPECT_EQ(out.slider, QRect(20, 580, 780, 20));
    EXPECT_EQ(out.view, QRect(20, 20, 780, 560));

    // A playback window with toolbar and status text.
    in.toolbar = true;
    in.toolbarSize = {100, 30};
    in.status = true;
    out = ComputeFrameLayout(in);
    EXPECT_EQ(out.toolbar, QRect(20, 570, 100, 30));
    EXPECT_EQ(out.status, QRect(120, 570, 680, 30));
    EXPECT_EQ(out.slider, QRect(120, 575, 680, 20));
    EXPECT_EQ(out.view, QRect(20, 20, 780, 550));
}

TEST(SaveState, NeedsSavingAndClosingDecisions)
{
    const struct {
        ViewSaveState state;
        bool astronomy;
        bool expected;
    } cases[] = {
        {{true, true, false, true, 0}, false, true},
        {{false, true, true, false, 3}, false, false}, // no image
        {{true, false, true, false, 0}, false, true},  // new image with measurements
        {{true, false, true, true, 0}, false, false},  // loaded, marked, but no layer
        {{true, false, true, true, 1}, false, true},
        {{true, false, true, false, 2}, true, false}, // astronomy: measurements never count
        {{true, true, false, true, 0}, true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NeedsSaving(c.state, c.astronomy), c.expected);

    EXPECT_EQ(DecideAfterPrompt(true, 1), AfterPrompt::CloseFirstAndRepeat);
    EXPECT_EQ(DecideAfterPrompt(true, 2), AfterPrompt::CloseFirstAndRepeat);
    EXPECT_EQ(DecideAfterPrompt(true, 3), AfterPrompt::Stop);
    for (int32_t answer : {0, 4, 5, 6})
        EXPECT_EQ(DecideAfterPrompt(true, answer), AfterPrompt::CloseAll) << answer;
    EXPECT_EQ(DecideAfterPrompt(false, 6), AfterPrompt::CloseSaved);
    EXPECT_EQ(DecideAfterPrompt(false, 3), AfterPrompt::Stop);
    EXPECT_EQ(DecideAfterPrompt(false, 1), AfterPrompt::Repeat);
}

// A record no save dialog has set options in (a quick save, a capture) takes the preferences'
// save options, not zeros: a 12-bit raw frame goes to FITS stretched to 16 bits (sample 3080
// read back by CFITSIO as 3080 x 16) as Settings\FitsStretch says by default, plain when the
// setting says no or when the save dialog chose no stretch; a ".tft" of such a record is the
// compressed variant of Settings\TftCompress (default 1), not the plain one that starts with
// the bitmap signature "BM".
TEST_F(SaveRoad, RecordsWithoutChosenOptionsTakeThePreferencesOptions)
{
    const auto rawFrame = [] {
        PackedDibPtr raw = AllocateDib(4, 2, 8);
        const size_t bytes = 4 * 2 * 2;
        auto* block = static_cast<PackedDib*>(std::calloc(1, sizeof(BitmapInfoHeader) + bytes));
        PackedDibPtr frame(block);
        frame->header = raw->header;
        frame->header.biBitCount = 12;
        frame->header.biCompression = 0x59595959; // "YYYY": mono samples
        frame->header.biSizeImage = uint32_t(bytes);
        uint16_t samples[8] = {0, 100, 3080, 7, 1, 2, 3, 4};
        std::memcpy(reinterpret_cast<uint8_t*>(block) + sizeof(BitmapInfoHeader), samples, bytes);
        return frame;
    };
    const auto readFits = [](const QString& p, long& maximum, bool& depthKey) {
        fitsfile* f = nullptr;
        int status = 0;
        if (fits_open_diskfile(&f, QFile::encodeName(p).constData(), READONLY, &status) != 0)
            return false;
        std::vector<long> data(8);
        int anyNull = 0;
        fits_read_img(f, TLONG, 1, 8, nullptr, data.data(), &anyNull, &status);
        maximum = *std::max_element(data.begin(), data.end());
        long depth = 0;
        int keyStatus = 0;
        depthKey = fits_read_key(f, TLONG, "BITDEPTH", &depth, nullptr, &keyStatus) == 0;
        fits_close_file(f, &status);
        return status == 0;
    };
    SaveRoadHooks hooks;
    hooks.writeFits = [](const QString& p, const PackedDib* image, const ImageSaveInfo& info,
                         bool captured, bool rawBayer) {
        return WriteFitsWithSaveInfo(p, image, info, captured, rawBayer) == 0;
    };
    TheViewServices().astronomy = true;
    const struct {
        const char* what;
        int stretchSetting; // -1: never set
        bool dialogChose;   // the save dialog set the options, stretch off
        long maximum;
        bool depthKey;
    } cases[] = {
        {"quick save, default preferences", -1, false, 3080 * 16, false},
        {"quick save, stretch off in the preferences", 0, false, 3080, true},
        {"save dialog chose no stretch", 1, true, 3080, true},
    };
    for (const auto& c : cases) {
        if (c.stretchSetting >= 0)
            profile->writeInt("Settings", "FitsStretch", c.stretchSetting);
        PackedDibPtr frame = rawFrame();
        ImageSaveInfo info{};
        if (c.dialogChose) {
            info.saveOption3 = 1;
            info.saveOption5 = 0;
        }
        QString p = path("raw.fits");
        QFile::remove(p);
        ASSERT_EQ(SaveImageToPath(p, frame.get(), &info, true, true, true, true, hooks),
                  SaveResult::ImageSaved)
            << c.what;
        long maximum = 0;
        bool depthKey = false;
        ASSERT_TRUE(readFits(p, maximum, depthKey)) << c.what;
        EXPECT_EQ(maximum, c.maximum) << c.what;
        EXPECT_EQ(depthKey, c.depthKey) << c.what;
    }

    TheViewServices().astronomy = false;
    for (const int variant : {-1, 0}) {
        if (variant >= 0)
            profile->writeInt("Settings", "TftCompress", variant);
        PackedDibPtr image = Block24();
        ImageSaveInfo info{};
        QString p = path("quick.tft");
        QFile::remove(p);
        ASSERT_NE(SaveImageToPath(p, image.get(), &info, true, true, false, true, hooks) &
                      SaveResult::ImageSaved,
                  0)
            << variant;
        QFile file(p);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.read(2) == "BM", variant == 0) << variant;
    }
}
