// FillCaptureMetadata: common fields, then what the camera kind adds.
#include "video/CaptureMetadataFill.h"

#include "image/UserMetadata.h"

// Fills the capture record in two stages: frame numbers and listed texts for any camera, then
// readings that only an SDK camera supplies. Most fields need their key enabled, while the frame
// stamp and the mono flag are taken regardless. What is disabled or unreadable stays as the caller
// left it.
void FillCaptureMetadata(CaptureMetadata& md, const CaptureMetadataInput& in)
{
    // An unset callback counts as disabled or as empty text; calling an empty std::function would
    // throw.
    auto on = [&](const char* key) { return in.enabled && in.enabled(key); };
    auto text = [&](const char* key) { return in.text ? in.text(key) : QString(); };

    // Both editions list the unique image ID among the capture fields: what the list says is
    // what the picture gets.
    md.imageIdEnabled = on("imageid") ? 1 : 0;
    // Without the flag the timestamp stays zero, and CaptureSaveQueue then writes no time-stamp
    // line.
    if (in.frame && (in.frame->flag & 0x2)) {
        md.timestamp = in.frame->timestamp;
        md.frameNumber = in.frame->sequence;
    }
    const QString stamp = in.now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (on("datetimeorg"))
        CopyUtf8Text(md.dateTimeOrg, stamp);
    if (on("datetimedig"))
        CopyUtf8Text(md.dateTimeDig, stamp);
    if (on("copyright"))
        CopyUtf8Text(md.copyright, text("copyright"));
    if (on("observer"))
        CopyUtf8Text(md.observer, text("observer"));
    if (on("comment"))
        CopyUtf8Text(md.comment, text("comment"));
    if (on("description"))
        CopyUtf8Text(md.description, text("description"));

    if (in.cameraKind != 1)
        return;
    const LiveCameraReadings& cam = in.camera;
    md.mono = cam.mono ? 1 : 0;
    if (on("model"))
        CopyUtf8Text(md.model, cam.model);
    if (on("sn"))
        CopyUtf8Text(md.serialNumber, cam.serialNumber);
    if (on("exptime") && cam.exposureMicroseconds) {
        md.exposureNum = int32_t(*cam.exposureMicroseconds);
        md.exposureDen = 1000000;
    }
    if (on("gain") && cam.gainPercent)
        md.gain = *cam.gainPercent;
    // Both axes must be enabled, as one alone records nothing.
    const bool binning = on("xbinning") && on("ybinning");
    const bool pixelSize = on("xpixsz") && on("ypixsz");
    if ((!binning && !pixelSize) || !cam.resolutionIndex)
        return;
    if (pixelSize && cam.pixelSize) {
        md.pixelSizeX = cam.pixelSize->first;
        md.pixelSizeY = cam.pixelSize->second;
    }
    if (binning) {
        if (*cam.resolutionIndex == 0) {
            md.binning = 1;
        } else if (cam.resolutionRatio) {
            const auto [num, den] = *cam.resolutionRatio;
            // A ratio of 4/2 records 2; 3/2 is not whole and leaves the zero, which the software
            // factor below cannot change.
            if (num > 0 && den > 0 && num % den == 0)
                md.binning = num / den;
        }
        md.binning *= in.softwareBinning;
    }
}
