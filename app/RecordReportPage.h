// Report pages of images stored in database records: the picture with its measurement shapes
// drawn in and the measurement list's rows, as an image window reports its own image.
#pragma once

#include "browser/reports/ReportData.h"

#include <QByteArray>
#include <QImage>

#include <optional>

class RegistryProfile;

struct RecordReportPage {
    QImage image;
    ReportTable table;
};

// Decodes a stored image file together with the measurements saved in it, by its format as
// its file name gives it (as the file opens in an image window). Without measurements (or when
// withMeasurements is false, as in the astronomy edition) the picture is the file's and the
// table has no rows. The shapes' labels take the export font settings of the profile (null:
// the defaults). Nullopt when the bytes are no image.
std::optional<RecordReportPage> MakeRecordReportPage(const QString& fileName,
                                                     const QByteArray& bytes, bool withMeasurements,
                                                     const RegistryProfile* profile);
