// FillCaptureMetadata: common fields, then what the camera kind adds.
#include "video/CaptureMetadataFill.h"

#include <cstring>

namespace {

template <size_t N> void CopyText(char (&field)[N], const QString& text)
{
    // Cut on a character boundary so the field stays valid UTF-8 and terminated.
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() > qsizetype(N - 1)) {
        qsizetype cut = qsizetype(N - 1);
        // Step back to the first byte of the character the cut falls into.
        while (cut > 0 && (uint8_t(utf8[cut]) & 0xC0) == 0x80)
            --cut;
        utf8.truncate(cut);
    }
    std::memset(field, 0, N);
    std::memcpy(field, utf8.constData(), size_t(utf8.size()));
}

} // namespace

void FillCaptureMetadata(CaptureMetadata& md, const CaptureMetadataInput& in)
{
    auto on = [&](const char* key) { return in.enabled && in.enabled(key); };
    auto text = [&](const char* key) { return in.text ? in.text(key) : QString(); };

    if (in.microscope)
        md.imageIdEnabled = on("imageid") ? 1 : 0;
    if (in.frame && (in.frame->flag & 0x2)) {
        md.timestamp = in.frame->timestamp;
        md.frameNumber = in.frame->sequence;
    }
    const QString stamp = in.now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (on("datetimeorg"))
        CopyText(md.dateTimeOrg, stamp);
    if (on("datetimedig"))
        CopyText(md.dateTimeDig, stamp);
    if (on("copyright"))
        CopyText(md.copyright, text("copyright"));
    if (on("observer"))
        CopyText(md.observer, text("observer"));
    if (on("comment"))
        CopyText(md.comment, text("comment"));
    if (on("description"))
        CopyText(md.description, text("description"));

    if (in.cameraKind != 1)
        return;
    const LiveCameraReadings& cam = in.camera;
    md.mono = cam.mono ? 1 : 0;
    if (on("model"))
        CopyText(md.model, cam.model);
    if (on("sn"))
        CopyText(md.serialNumber, cam.serialNumber);
    if (on("exptime") && cam.exposureMicroseconds) {
        md.exposureNum = int32_t(*cam.exposureMicroseconds);
        md.exposureDen = 1000000;
    }
    if (on("gain") && cam.gainPercent)
        md.gain = *cam.gainPercent;
}
