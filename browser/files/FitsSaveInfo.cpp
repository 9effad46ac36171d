// FITS writing from a save record.
#include "browser/files/FitsSaveInfo.h"

#include "browser/files/FitsFile.h"

#include <bit>
#include <cstring>
#include <string>

namespace {

template <size_t N> std::string Text(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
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
    values.observationDate = Text(info.dateTimeOrg);
    values.fileDate = Text(info.dateTimeDig);
    values.objectName = Text(info.object);
    values.sensorTemperature = Text(info.ccdTemperature);
    values.imageType = Text(info.imageType);
    values.timestampMicroseconds = int64_t(uint64_t(info.timestamp));
    values.sequenceNumber = info.frameNumber;
    return values;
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
