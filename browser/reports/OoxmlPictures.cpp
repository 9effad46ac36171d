#include "browser/reports/OoxmlPictures.h"

#include "browser/reports/OoxmlXml.h"
#include "browser/reports/ReportPlaceholders.h"

#include <QBuffer>

#include <cmath>

using namespace ooxml;

namespace {

QByteArray PngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

} // namespace

QSizeF ReplacePictureImage(OoxmlPackage& package, const std::string& sourcePart,
                           const std::string& mediaFolder, xmlNode* picture, const QImage& image,
                           QSizeF slotPoints)
{
    const std::vector<xmlNode*> blips = Descendants(picture, kA, "blip");
    if (blips.empty() || image.isNull())
        return {};
    const QSizeF fitted = FitPictureToSlot(slotPoints, image.size());
    const QByteArray png = PngBytes(image);
    if (fitted.isEmpty() || png.isEmpty())
        return {};
    const std::string partName = package.FreeName(mediaFolder + "reportimage", ".png");
    const QString id = AddRelationship(package, sourcePart, kImageRelType, partName);
    if (id.isEmpty())
        return {};
    package.SetPart(partName, png);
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
            SetAttr(ext, "cx", QString::number(std::llround(points.width() * kEmuPerPoint)));
            SetAttr(ext, "cy", QString::number(std::llround(points.height() * kEmuPerPoint)));
        }
}
