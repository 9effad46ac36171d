/*
 * Swaps the image of one picture element inside a package for a report image. The fitted size and
 * the PNG bytes are worked out first; then the relationship, the new part and its content type go
 * into the package, and the picture's XML is pointed at the relationship id. The XML change lives
 * in the caller's tree, so the caller still has to save that part.
 */
#include "browser/reports/OoxmlPictures.h"

#include "browser/reports/OoxmlXml.h"
#include "browser/reports/ReportPlaceholders.h"
#include "browser/reports/ReportPng.h"

#include <cmath>

using namespace ooxml;

QSizeF ReplacePictureImage(OoxmlPackage& package, const std::string& sourcePart,
                           const std::string& mediaFolder, xmlNode* picture, const QImage& image,
                           QSizeF slotPoints, const ReportProgress* progress, int from, int to)
{
    const std::vector<xmlNode*> blips = Descendants(picture, kA, "blip");
    if (blips.empty() || image.isNull())
        return {};
    const QSizeF fitted = FitPictureToSlot(slotPoints, image.size());
    if (fitted.isEmpty())
        return {};
    // Encoding comes before the first change to the package, so a stop here leaves it untouched.
    std::optional<QByteArray> png = EncodeReportPng(image, progress, from, to);
    if (!png)
        return {};
    const std::string partName = package.FreeName(mediaFolder + "reportimage", ".png");
    const QString id = AddRelationship(package, sourcePart, kImageRelType, partName);
    if (id.isEmpty())
        return {};
    package.SetPart(partName, std::move(*png));
    EnsureDefaultContentType(package, "png", "image/png");
    xmlNode* blip = blips.front();
    SetAttr(blip, "embed", id, kR);
    RemoveAttr(blip, "link", kR);
    // Extensions of the old picture (a vector copy of it, say) would be shown instead.
    for (xmlNode* ext : Children(blip, kA, "extLst"))
        RemoveNode(ext);
    SetPictureTransformSize(picture, fitted);
    return fitted;
}

void SetPictureTransformSize(xmlNode* picture, QSizeF points)
{
    for (xmlNode* xfrm : Descendants(picture, kA, "xfrm"))
        if (xmlNode* ext = Child(xfrm, kA, "ext")) {
            // 72 points become 72 * 12700 = 914400 units, stored as whole numbers.
            SetAttr(ext, "cx", QString::number(std::llround(points.width() * kEmuPerPoint)));
            SetAttr(ext, "cy", QString::number(std::llround(points.height() * kEmuPerPoint)));
        }
}
