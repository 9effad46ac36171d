// FITS writing from a save record.
#include "browser/files/FitsSaveInfo.h"

#include "browser/files/FitsFile.h"
#include "browser/files/FitsHeader.h"
#include "image/UserMetadata.h"

#include <fitsio.h>

#include <cmath>

#include <bit>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

template <size_t N> std::string Text(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

// The record keeps its times as the local clock showed them; FITS readers take DATE-OBS and DATE
// as UTC. A text that is no such time stays as it is.
std::string UtcOfLocalTime(const std::string& local)
{
    std::tm tm{};
    char tail = 0;
    if (std::sscanf(local.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &tm.tm_year, &tm.tm_mon,
                    &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &tail) != 6)
        return local;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    tm.tm_isdst = -1; // the zone's rules say whether summer time held then
    const std::time_t t = std::mktime(&tm);
    std::tm utc{};
    if (t == std::time_t(-1) || !gmtime_r(&t, &utc))
        return local;
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    return text;
}

} // namespace

FitsHeaderValues FitsValuesOfSaveInfo(const ImageSaveInfo& info, bool captured)
{
    FitsHeaderValues values;
    const uint32_t num = info.exposureNum, den = info.exposureDen;
    values.exposureSeconds = captured && num >= 1 && den >= 1 ? double(num) / double(den) : 0.0;
    values.gain = info.gain;
    values.model = Text(info.model);
    values.pixelWidth = std::bit_cast<float>(uint32_t(info.pixelSizeX));
    values.pixelHeight = std::bit_cast<float>(uint32_t(info.pixelSizeY));
    values.binning = int32_t(info.binning);
    values.observationDate = UtcOfLocalTime(Text(info.dateTimeOrg));
    values.fileDate = UtcOfLocalTime(Text(info.dateTimeDig));
    values.objectName = Text(info.object);
    values.sensorTemperature = Text(info.ccdTemperature);
    values.imageType = Text(info.imageType);
    values.timestampMicroseconds = int64_t(uint64_t(info.timestamp));
    values.sequenceNumber = info.frameNumber;
    values.observer = Text(info.observer);
    values.comment = Text(info.comment);
    values.description = Text(info.description);
    // Each coordinate only as the record has it: a latitude alone names no meridian.
    if (HasLatitude(info))
        values.latitude = double(info.latitude) / 1e6;
    if (HasLongitude(info))
        values.longitude = double(info.longitude) / 1e6;
    return values;
}

void ReadFitsSaveFields(const std::u16string& path, ImageSaveInfo& info)
{
    const FitsPtr f = OpenFitsForReading(path);
    if (!f)
        return;
    FitsHeaderValues values;
    ReadFitsUserKeywords(f.get(), values);
    // A compressed picture keeps its keywords in the extension behind the empty primary array.
    int status = 0;
    int axes = 0;
    int type = 0;
    if (fits_get_img_dim(f.get(), &axes, &status) == 0 && axes == 0 &&
        fits_movabs_hdu(f.get(), 2, &type, &status) == 0 && type == IMAGE_HDU)
        ReadFitsUserKeywords(f.get(), values);
    fits_clear_errmsg();
    CopyUtf8Text(info.observer, QString::fromStdString(values.observer));
    CopyUtf8Text(info.comment, QString::fromStdString(values.comment));
    CopyUtf8Text(info.description, QString::fromStdString(values.description));
    // Each coordinate the file names, within the globe, as it names it.
    const auto inRange = [](const std::optional<double>& degrees, double most) {
        return degrees && std::isfinite(*degrees) && std::fabs(*degrees) <= most;
    };
    if (inRange(values.latitude, 90.0)) {
        info.latitude = int32_t(std::lround(*values.latitude * 1e6));
        info.siteGiven |= SiteLatitudeGiven;
    }
    if (inRange(values.longitude, 180.0)) {
        info.longitude = int32_t(std::lround(*values.longitude * 1e6));
        info.siteGiven |= SiteLongitudeGiven;
    }
}

int32_t WriteFitsWithSaveInfo(const QString& path, const PackedDib* image,
                              const ImageSaveInfo& info, bool captured, bool rawBayer)
{
    const FitsHeaderValues values = FitsValuesOfSaveInfo(info, captured);
    const std::u16string wide = path.toStdU16String();
    return rawBayer ? SaveFitsBayer(wide, reinterpret_cast<const RawFrame*>(image), captured,
                                    values, int32_t(info.saveOption4), info.saveOption5 != 0)
                    : SaveFitsImage(wide, image, captured, values, int32_t(info.saveOption4),
                                    info.saveOption5 != 0, info.mono != 0);
}
