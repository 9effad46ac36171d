// A report's picture as a PNG file in memory, made so that a picture of a hundred megapixels
// takes seconds instead of minutes and a stop is seen within a fraction of a second: the rows are
// filtered and deflated in strips, several strips at once, and each strip looks at the progress's
// stop first.
#pragma once

#include "browser/reports/OoxmlPackage.h"

#include <QByteArray>
#include <QImage>

#include <optional>

// The PNG of the image, lossless: grey pictures as grey, pictures with an alpha channel with it,
// deep-colour pictures with 16 bits a sample, everything else as 8-bit RGB. Reports from..to of
// progress while it works. Nothing when progress asked to stop or the image is empty.
std::optional<QByteArray> EncodeReportPng(const QImage& image,
                                          const ReportProgress* progress = nullptr, int from = 0,
                                          int to = 0);
