// The user's metadata in saved images: an opened picture saved as JPEG or TIFF carries the
// enabled copyright, observer and site of the program's metadata list, read back by exiv2 and
// libtiff as other programs read them.
#include "browser/files/MetadataList.h"
#include "browser/files/MetadataServices.h"
#include "imagesave/ImageSaveRoad.h"
#include "platform/imgora/Imgora.h"
#include "view/ViewServices.h"

#include "tests/view/GuiAppEnvironment.h"

#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>
#include <opencv2/imgcodecs.hpp>
#include <tiffio.h>

#include <QTemporaryDir>

#include <cstring>
#include <mutex>
#include <string>

namespace {

const auto* const kSaveMetadataApp = ::testing::AddGlobalTestEnvironment(new GuiApp);

struct LibraryFree {
    void operator()(PackedDib* p) const { Imgora_Free(p); }
};

// The copyright of the example, stored as the profile stores it: a=b;c$d.
constexpr char16_t kProfileText[] =
    u"copyright=en=1;copyright=val=a$3b$2c$1d;observer=en=1;observer=val=Ann Ober;"
    u"latitude=en=1;latitude=val=47.5S;longitude=en=1;longitude=val=8.25E;";

class SaveMetadata : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ViewServices& s = TheViewServices();
        s = ViewServices{};
        s.messageBox = [](const QString& text, uint32_t, QWidget*) {
            ADD_FAILURE() << "message: " << text.toStdString();
            return MsgBox::IdOk;
        };
        InstallMetadataListServices(s);
        Fill(kProfileText);
        // A picture another program wrote, opened as an image window opens it.
        png = dir.filePath("photo.png").toStdString();
        ASSERT_TRUE(cv::imwrite(png, cv::Mat(24, 32, CV_8UC3, cv::Scalar(30, 90, 200))));
    }
    void TearDown() override
    {
        TheViewServices() = ViewServices{};
        Fill(u"");
    }
    static void Fill(const char16_t* profileText)
    {
        std::lock_guard<std::mutex> guard(MetadataListLock());
        MetadataList& list = TheMetadataList();
        list = MetadataList{};
        list.InitDefaults(false);
        list.LoadSaved(profileText);
    }
    // Opens the PNG and saves it under name through the save road; the path written.
    std::string SaveOpenedAs(const char* name, void (*edit)(ImageSaveInfo&) = nullptr)
    {
        ImageSaveInfo info{};
        const std::u16string source = QString::fromStdString(png).toStdU16String();
        std::unique_ptr<PackedDib, LibraryFree> image(Imgora_Open(source.c_str(), &info));
        EXPECT_TRUE(image);
        if (!image)
            return {};
        if (edit)
            edit(info);
        QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_EQ(SaveImageToPath(path, image.get(), &info, false, true, false, false, {}),
                  SaveResult::ImageSaved);
        return path.toStdString();
    }
    static Exiv2::ExifData Exif(const std::string& path)
    {
        auto image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        return image->exifData();
    }
    static std::string Exif(const Exiv2::ExifData& exif, const char* key)
    {
        const auto it = exif.findKey(Exiv2::ExifKey(key));
        return it == exif.end() ? std::string("<none>") : it->toString();
    }
    static std::string TiffText(const std::string& path, ttag_t tag)
    {
        TIFF* tiff = TIFFOpen(path.c_str(), "r");
        if (!tiff)
            return "<unreadable>";
        char* text = nullptr;
        const std::string value = TIFFGetField(tiff, tag, &text) == 1 && text ? text : "<none>";
        TIFFClose(tiff);
        return value;
    }

    QTemporaryDir dir;
    std::string png;
};

} // namespace

TEST_F(SaveMetadata, OpenedImageSavedAsJpegAndTiffCarriesTheUsersFields)
{
    const std::string jpg = SaveOpenedAs("photo.jpg");
    const Exiv2::ExifData exif = Exif(jpg);
    EXPECT_EQ(Exif(exif, "Exif.Image.Copyright"), "a=b;c$d");
    EXPECT_EQ(Exif(exif, "Exif.Image.Artist"), "Ann Ober");
    EXPECT_EQ(Exif(exif, "Exif.GPSInfo.GPSLatitudeRef"), "S");
    EXPECT_EQ(Exif(exif, "Exif.GPSInfo.GPSLatitude"), "47/1 30/1 0/100");
    EXPECT_EQ(Exif(exif, "Exif.GPSInfo.GPSLongitudeRef"), "E");
    EXPECT_EQ(Exif(exif, "Exif.GPSInfo.GPSLongitude"), "8/1 15/1 0/100");

    const std::string tif = SaveOpenedAs("photo.tif");
    EXPECT_EQ(TiffText(tif, TIFFTAG_COPYRIGHT), "a=b;c$d");
    EXPECT_EQ(TiffText(tif, TIFFTAG_ARTIST), "Ann Ober");
}

TEST_F(SaveMetadata, FieldsSwitchedOffOrAlreadyCarriedAreLeftAsTheyAre)
{
    // Copyright switched off, observer on: only the observer is written.
    Fill(u"copyright=en=0;copyright=val=Lab;observer=en=1;observer=val=Ann;");
    const Exiv2::ExifData off = Exif(SaveOpenedAs("off.jpg"));
    EXPECT_EQ(Exif(off, "Exif.Image.Copyright"), "<none>");
    EXPECT_EQ(Exif(off, "Exif.Image.Artist"), "Ann");

    // A picture that carries its own copyright and site keeps them; the empty fields are filled.
    Fill(kProfileText);
    const std::string own = SaveOpenedAs("own.tif", [](ImageSaveInfo& info) {
        std::strcpy(info.copyright, "Original Owner");
        info.latitude = 12000000;
    });
    EXPECT_EQ(TiffText(own, TIFFTAG_COPYRIGHT), "Original Owner");
    EXPECT_EQ(TiffText(own, TIFFTAG_ARTIST), "Ann Ober");
    const Exiv2::ExifData ownExif = Exif(own);
    EXPECT_EQ(Exif(ownExif, "Exif.GPSInfo.GPSLatitude"), "12/1 0/1 0/100");
    // Its site is a latitude alone: no longitude is made up for it.
    EXPECT_EQ(Exif(ownExif, "Exif.GPSInfo.GPSLongitude"), "<none>");

    // An empty list writes nothing of the user's.
    Fill(u"copyright=en=1;observer=en=1;");
    const Exiv2::ExifData none = Exif(SaveOpenedAs("none.jpg"));
    EXPECT_EQ(Exif(none, "Exif.Image.Copyright"), "<none>");
    EXPECT_EQ(Exif(none, "Exif.Image.Artist"), "<none>");
}

// Only the coordinates the user gave are written: a latitude without a longitude names no
// meridian, and a longitude of 0 that was given is written as such.
TEST_F(SaveMetadata, OnlyTheCoordinatesGivenAreWritten)
{
    const struct {
        const char16_t* profile;
        const char* latitude;
        const char* latitudeRef;
        const char* longitude;
        const char* longitudeRef;
    } cases[] = {
        {u"latitude=en=1;latitude=val=48.5;longitude=en=1;longitude=val=;", "48/1 30/1 0/100", "N",
         "<none>", "<none>"},
        {u"latitude=en=1;latitude=val=;longitude=en=1;longitude=val=11.25W;", "<none>", "<none>",
         "11/1 15/1 0/100", "W"},
        {u"latitude=en=1;latitude=val=51.5;longitude=en=1;longitude=val=0;", "51/1 30/1 0/100", "N",
         "0/1 0/1 0/100", "E"},
        {u"latitude=en=1;latitude=val=48.5;longitude=en=0;longitude=val=8.25E;", "48/1 30/1 0/100",
         "N", "<none>", "<none>"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.profile).toStdString());
        Fill(c.profile);
        for (const char* extension : {"jpg", "tif", "png"}) {
            SCOPED_TRACE(extension);
            const std::string name = "site" + std::to_string(++n) + "." + extension;
            const Exiv2::ExifData exif = Exif(SaveOpenedAs(name.c_str()));
            EXPECT_EQ(Exif(exif, "Exif.GPSInfo.GPSLatitude"), c.latitude);
            EXPECT_EQ(Exif(exif, "Exif.GPSInfo.GPSLatitudeRef"), c.latitudeRef);
            EXPECT_EQ(Exif(exif, "Exif.GPSInfo.GPSLongitude"), c.longitude);
            EXPECT_EQ(Exif(exif, "Exif.GPSInfo.GPSLongitudeRef"), c.longitudeRef);
        }
    }
}
