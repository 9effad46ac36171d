// EXIF metadata of image files through exiv2.
#include "platform/imgora/ImgoraExif.h"

#include "image/ImageSaveInfo.h"
#include "platform/imgora/UniqueImageId.h"

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Moves metadata between ImageSaveInfo records and the EXIF block of encoded images. Both readers
// open an image and hand it through ReadFrom to Fill, which copies the usable tags into the
// record. The writer goes the other way: it merges the record into the tags already there, lets
// exiv2 rewrite the file in memory, and replaces the caller's bytes as its last step. The entry
// points that use exiv2 mute its log first, once per process through this function, and turn its
// exceptions into false.
void QuietExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
}

// Cuts text to N - 1 bytes so the terminator fits: a field of 4 takes "abcdef" as "abc". The cut
// counts bytes, so it can fall inside a multi-byte character.
template <size_t N> void PutText(char (&field)[N], const std::string& text)
{
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// The search for the end stops at N, so a field filled to its last byte without a terminator still
// reads within bounds.
template <size_t N> std::string GetText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

// Strips only the end, where fixed-width text is padded with spaces or NULs; leading spaces stay.
std::string Trimmed(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

// False for a missing tag and for one that is blank after trimming. A missing tag leaves out as it
// was, so a caller sharing one string between lookups must use it only after true.
bool Find(const Exiv2::ExifData& exif, const char* key, std::string& out)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() == 0)
        return false;
    out = Trimmed(it->toString());
    return !out.empty();
}

// Degrees x 1000000 from the three rationals and the reference letter.
bool FindCoordinate(const Exiv2::ExifData& exif, const char* key, const char* refKey, char negative,
                    int32_t& out)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() < 3)
        return false;
    double degrees = 0;
    for (int i = 0; i < 3; ++i) {
        const Exiv2::Rational r = it->toRational(i);
        // A zero denominator in one part drops the whole coordinate, before the division below.
        if (r.second == 0)
            return false;
        // The parts are degrees, minutes and seconds, weighted by 1, 1/60 and 1/3600: 48/1 51/1
        // 2952/100 gives 48 + 0.85 + 0.0082 = 48.8582.
        degrees += double(r.first) / double(r.second) / std::pow(60.0, i);
    }
    std::string ref;
    // The rationals carry no sign here; only the reference letter makes the value negative, and
    // without one it stays positive.
    if (Find(exif, refKey, ref) && !ref.empty() && ref[0] == negative)
        degrees = -degrees;
    // Keeps the scaled value within 180000000, which int32_t holds, so the conversion below cannot
    // overflow.
    if (!(std::fabs(degrees) <= 180.0))
        return false;
    out = int32_t(degrees * 1000000.0);
    return true;
}

// Works tag by tag and writes a field only when its tag is found. The order matters for the frame
// number, which two tags can set: the later one wins.
void Fill(const Exiv2::ExifData& exif, ImageSaveInfo* info)
{
    std::string text;
    if (Find(exif, "Exif.Photo.DateTimeOriginal", text))
        PutText(info->dateTimeOrg, RecordDateFromExif(text));
    if (Find(exif, "Exif.Photo.DateTimeDigitized", text))
        PutText(info->dateTimeDig, RecordDateFromExif(text));
    if (Find(exif, "Exif.Image.Model", text))
        PutText(info->model, text);
    if (Find(exif, "Exif.Photo.BodySerialNumber", text))
        PutText(info->serialNumber, text);
    if (Find(exif, "Exif.Image.Copyright", text))
        PutText(info->copyright, text);
    if (Find(exif, "Exif.Image.Artist", text))
        PutText(info->observer, text);
    if (Find(exif, "Exif.Image.ImageDescription", text))
        PutText(info->description, text);
    const auto comment = exif.findKey(Exiv2::ExifKey("Exif.Photo.UserComment"));
    if (comment != exif.end()) {
        // The comment value prints with its charset prefix; the plain text follows it.
        const auto* value = dynamic_cast<const Exiv2::CommentValue*>(&comment->value());
        text = Trimmed(value ? value->comment() : comment->toString());
        if (!text.empty())
            PutText(info->comment, text);
    }
    const auto exposure = exif.findKey(Exiv2::ExifKey("Exif.Photo.ExposureTime"));
    if (exposure != exif.end() && exposure->count() > 0) {
        const Exiv2::Rational r = exposure->toRational(0);
        // Both halves must be positive, since a zero in either means no exposure to HasExifFields
        // and AddExifToEncoded.
        if (r.first > 0 && r.second > 0) {
            info->exposureNum = uint32_t(r.first);
            info->exposureDen = uint32_t(r.second);
        }
    }
    int32_t coordinate = 0;
    if (FindCoordinate(exif, "Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLatitudeRef", 'S',
                       coordinate)) {
        info->latitude = coordinate;
        // The bit records that a position was read, so a latitude of 0, on the equator, differs
        // from none given.
        info->siteGiven |= SiteLatitudeGiven;
    }
    if (FindCoordinate(exif, "Exif.GPSInfo.GPSLongitude", "Exif.GPSInfo.GPSLongitudeRef", 'W',
                       coordinate)) {
        info->longitude = coordinate;
        info->siteGiven |= SiteLongitudeGiven;
    }
    // Files of earlier versions kept the frame number as the image's ID.
    if (Find(exif, "Exif.Image.ImageID", text)) {
        unsigned long long number = 0;
        // Text that does not start with a number is ignored. The upper bound also catches "-1",
        // which %llu wraps to the largest 64-bit value.
        if (std::sscanf(text.c_str(), "%llu", &number) == 1 && number <= UINT32_MAX) {
            info->frameNumber = uint32_t(number);
            info->imageIdEnabled = 1;
        }
    }
    // Read after ImageID so that its number replaces the one found there. It does not set
    // imageIdEnabled itself.
    const auto number = exif.findKey(Exiv2::ExifKey("Exif.Image.ImageNumber"));
    if (number != exif.end() && number->count() > 0) {
        const int64_t n = number->toLong(0);
        if (n >= 0 && n <= int64_t(UINT32_MAX))
            info->frameNumber = uint32_t(n);
    }
    if (Find(exif, "Exif.Photo.ImageUniqueID", text)) {
        const std::optional<UniqueImageId> id = ParseUniqueImageId(text);
        // Only a whole ID switches image IDs on; any ID that parses restores the timestamp.
        // AddExifToEncoded relies on this when it stores a bare timestamp for a record without
        // image IDs.
        if (id && id->whole)
            info->imageIdEnabled = 1;
        if (id)
            info->timestamp = id->timestamp;
    }
}

// Takes ownership of the image and frees it on return or exception. exifData is empty until
// readMetadata has run, and an image without EXIF leaves the record untouched. Exceptions pass to
// the callers, which catch them.
bool ReadFrom(Exiv2::Image::AutoPtr image, ImageSaveInfo* info)
{
    if (!image.get())
        return false;
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    if (exif.empty())
        return false;
    Fill(exif, info);
    return true;
}

void PutCoordinate(Exiv2::ExifData& exif, const char* key, const char* refKey, int32_t micro,
                   const char* positive, const char* negative)
{
    // Rounded once to hundredths of a second (a millionth of a degree is 0.36 of them), then
    // split: seconds that round up to 60 carry into the minutes and the degrees.
    const int64_t hundredths = (std::llabs(int64_t(micro)) * 36 + 50) / 100;
    // For -33865143 the line above gives 12191451 hundredths: 33 degrees take 11880000, 51 minutes
    // take 306000, and 5451 remain, written as "33/1 51/1 5451/100".
    const int64_t d = hundredths / 360000;
    const int64_t m = hundredths / 6000 % 60;
    const int64_t s100 = hundredths % 6000;
    char text[64];
    std::snprintf(text, sizeof text, "%lld/1 %lld/1 %lld/100", static_cast<long long>(d),
                  static_cast<long long>(m), static_cast<long long>(s100));
    // The rationals are unsigned, so the sign survives only in this letter, which FindCoordinate
    // reads back.
    exif[refKey] = micro < 0 ? negative : positive;
    Exiv2::URationalValue value;
    value.read(text);
    exif[key] = value;
}

} // namespace

// All six numbers must parse, otherwise the result is empty; null gives empty too. Text after the
// seconds is dropped. The scan widths limit the output to 19 characters, well within the buffer.
// Ranges are not checked, so month 13 passes through.
std::string ExifDateFromRecord(const char* recordDate)
{
    int y, mo, d, h, mi, s;
    if (!recordDate ||
        std::sscanf(recordDate, "%4d-%2d-%2dT%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6)
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
    return text;
}

// The reverse of ExifDateFromRecord, under the same six-number rule. A date field of blanks and
// colons yields empty text.
std::string RecordDateFromExif(const std::string& exifDate)
{
    int y, mo, d, h, mi, s;
    if (std::sscanf(exifDate.c_str(), "%4d:%2d:%2d %2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6)
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", y, mo, d, h, mi, s);
    return text;
}

// If exiv2 throws midway through Fill, the result is false but fields set before that keep their
// new values.
bool ReadExifFromFile(const std::string& path, ImageSaveInfo* info)
{
    if (!info)
        return false;
    QuietExiv2();
    try {
        return ReadFrom(Exiv2::ImageFactory::open(path), info);
    } catch (const std::exception&) {
        return false;
    }
}

bool ReadExifFromMemory(const uint8_t* bytes, size_t size, ImageSaveInfo* info)
{
    // exiv2 takes the length as a long, so a larger size must be refused before the cast below.
    if (!info || !bytes || size == 0 || size > size_t(LONG_MAX))
        return false;
    QuietExiv2();
    try {
        return ReadFrom(Exiv2::ImageFactory::open(bytes, long(size)), info);
    } catch (const std::exception&) {
        return false;
    }
}

// The tests follow the conditions in AddExifToEncoded, so a field added there needs its test here.
// frameNumber is not tested, because it is written only together with imageIdEnabled.
bool HasExifFields(const ImageSaveInfo& info)
{
    return info.dateTimeOrg[0] || info.dateTimeDig[0] || info.model[0] || info.serialNumber[0] ||
           info.copyright[0] || info.observer[0] || info.comment[0] || info.description[0] ||
           (info.exposureNum && info.exposureDen) || HasLatitude(info) || HasLongitude(info) ||
           info.imageIdEnabled || info.timestamp;
}

bool AddExifToEncoded(std::vector<uint8_t>& bytes, const ImageSaveInfo& info)
{
    if (bytes.empty() || bytes.size() > size_t(LONG_MAX))
        return false;
    QuietExiv2();
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(bytes.data(), long(bytes.size()));
        if (!image.get())
            return false;
        // Loads the existing metadata first, so that tags the record does not set survive the
        // rewrite.
        image->readMetadata();
        Exiv2::ExifData exif = image->exifData();
        // An empty value leaves the file's own tag in place instead of blanking it.
        auto text = [&](const char* key, const std::string& value) {
            if (!value.empty())
                exif[key] = value;
        };
        text("Exif.Photo.DateTimeOriginal", ExifDateFromRecord(info.dateTimeOrg));
        text("Exif.Photo.DateTimeDigitized", ExifDateFromRecord(info.dateTimeDig));
        text("Exif.Image.Model", GetText(info.model));
        text("Exif.Photo.BodySerialNumber", GetText(info.serialNumber));
        text("Exif.Image.Copyright", GetText(info.copyright));
        text("Exif.Image.Artist", GetText(info.observer));
        text("Exif.Image.ImageDescription", GetText(info.description));
        // exiv2 takes the character set of a user comment from this prefix; Fill gets the text
        // back without it through comment().
        if (info.comment[0])
            exif["Exif.Photo.UserComment"] = "charset=Ascii " + GetText(info.comment);
        if (info.exposureNum && info.exposureDen)
            exif["Exif.Photo.ExposureTime"] = Exiv2::URational(info.exposureNum, info.exposureDen);
        // Each coordinate only as given: a latitude alone names no meridian.
        if (HasLatitude(info))
            PutCoordinate(exif, "Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLatitudeRef",
                          info.latitude, "N", "S");
        if (HasLongitude(info))
            PutCoordinate(exif, "Exif.GPSInfo.GPSLongitude", "Exif.GPSInfo.GPSLongitudeRef",
                          info.longitude, "E", "W");
        const uint64_t stamp = info.timestamp; // packed field: read by value
        // With image IDs on, a left-over ImageID tag is erased, because Fill would read it as a
        // frame number. With them off, only a non-zero timestamp is stored.
        if (info.imageIdEnabled) {
            // Each picture written gets an ID of its own; the frame's number goes beside it.
            if (const auto old = exif.findKey(Exiv2::ExifKey("Exif.Image.ImageID"));
                old != exif.end())
                exif.erase(old);
            exif["Exif.Photo.ImageUniqueID"] = NewUniqueImageId(stamp);
            exif["Exif.Image.ImageNumber"] = uint32_t(info.frameNumber);
        } else if (stamp) {
            exif["Exif.Photo.ImageUniqueID"] = TimestampImageId(stamp);
        }
        image->setExifData(exif);
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        const long size = io.size();
        // Reading continues from the current position, so without the seek the rewritten file
        // would not be read from its start.
        if (size <= 0 || io.seek(0, Exiv2::BasicIo::beg) != 0)
            return false;
        Exiv2::DataBuf data = io.read(size);
        if (data.size_ != size)
            return false;
        // The only change to bytes, made once the whole result is in data; each failure return
        // above leaves the caller's file as it was.
        bytes.assign(data.pData_, data.pData_ + data.size_);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
