// Picture placeholders of a package: a picture whose title (else alternative text) is "{{IP}}"
// or "{{IPn}}" gets a report image in its place, scaled to fill the placeholder's box at the
// image's aspect ratio.
#pragma once

#include "browser/reports/OoxmlPackage.h"

#include <QImage>
#include <QSizeF>

#include <libxml/tree.h>

#include <string>

// English Metric Units per point.
inline constexpr double kEmuPerPoint = 12700.0;

// Stores the image as a new PNG part beside sourcePart's media ("<mediaFolder>reportimageN.png"),
// points the picture's blip at it (dropping a linked file and alternative formats of the old
// picture) and returns the fitted size in points; an empty size when nothing was replaced, also
// when progress asked to stop while the picture was encoded (from..to of progress).
QSizeF ReplacePictureImage(OoxmlPackage& package, const std::string& sourcePart,
                           const std::string& mediaFolder, xmlNode* picture, const QImage& image,
                           QSizeF slotPoints, const ReportProgress* progress = nullptr,
                           int from = 0, int to = 0);

// Sets the a:xfrm/a:ext of the picture's shape properties to the size (when present).
void SetPictureTransformSize(xmlNode* picture, QSizeF points);
