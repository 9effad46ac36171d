// The image formats offered for automatic saving and the format a chosen label names.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// Labels "ext (description)" of the formats the image-file library writes for captures (in
// the microscope edition only those that keep EXIF fields); then "fit (FITS)" in the
// astronomy edition, or "bmp (BMP)" in the microscope edition when keepBmp is set.
QStringList FillSaveFormatList(bool astronomy, bool keepBmp);
// Cuts a label at its first blank ("tif (TIFF)" -> "tif").
void TrimAtFirstSpace(QString& label);
// The image-file library's format id of a label's extension (one leading dot skipped,
// case ignored); 0 when the library does not know it.
int32_t SaveFormatOfLabel(const QString& label);
