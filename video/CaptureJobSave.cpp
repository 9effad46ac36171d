// Writing one queued capture to its file.
#include "video/CaptureJobSave.h"

#include "image/MetadataCopy.h"
#include "imagesave/ImageSaveRoad.h"
#include "video/RawDngFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

namespace {

QString TextOf(const char16_t* text, size_t capacity)
{
    size_t n = 0;
    while (n < capacity && text[n])
        ++n;
    return QString::fromUtf16(text, qsizetype(n));
}

} // namespace

bool SaveCaptureJob(CaptureSaveJob& job, const CaptureFitsRoad& fits)
{
    if (!job.frame || job.path.isEmpty())
        return false;
    CaptureMetadataToSaveInfo(&job.saveInfo, &job.metadata);
    const bool raw = job.formatIndex == 1;
    if (fits.astronomy && (raw || PathMatchesExtension(job.path, QStringLiteral("fit")) ||
                           PathMatchesExtension(job.path, QStringLiteral("fits")))) {
        if (!fits.write)
            return false;
        // A FITS header names the camera's gain, binning, pixel size, sensor temperature, object
        // and image type besides what every format records.
        CaptureMetadataToSaveInfoEx(&job.saveInfo, &job.metadata);
        // The record every writer gets: the user's fields are in FITS files too.
        PrepareSaveRecord(job.saveInfo);
        // A raw frame carries its raw code in the compression field of its header.
        const bool rawBayer = raw && job.frame->header.biCompression != 0;
        // The FITS library tells only that a write failed; the system's reason is the error of
        // the write that did.
        errno = 0;
        if (fits.write(job.path, job.frame.get(), job.saveInfo, rawBayer) == 0)
            return true;
        if (errno != 0)
            job.failureReason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (raw && PathMatchesExtension(job.path, QStringLiteral("dng"))) {
        // The image-file library writes developed pictures only; the mosaic goes as it came.
        return WriteRawDngCapture(job.path, job.frame.get(), job.saveInfo, job.failureReason);
    }
    job.saveInfo.measureBlob = job.blob.empty() ? nullptr : job.blob.data();
    job.saveInfo.measureBlobSize = uint32_t(job.blob.size());
    job.saveInfo.errorText[0] = 0;
    // The image-file layer answers non-zero for a written file.
    if (SaveImageFile(job.path, job.frame.get(), &job.saveInfo, false) != 0)
        return true;
    job.failureReason = TextOf(job.saveInfo.errorText, std::size(job.saveInfo.errorText));
    return false;
}
