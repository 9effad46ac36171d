// Writing one queued capture to its file.
#include "video/CaptureJobSave.h"

#include "image/MetadataCopy.h"
#include "imagesave/ImageSaveRoad.h"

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
        // A raw frame carries its raw code in the compression field of its header.
        const bool rawBayer = raw && job.frame->header.biCompression != 0;
        return fits.write(job.path, job.frame.get(), job.saveInfo, rawBayer) == 0;
    }
    job.saveInfo.measureBlob = job.blob.empty() ? nullptr : job.blob.data();
    job.saveInfo.measureBlobSize = uint32_t(job.blob.size());
    // The image-file layer answers non-zero for a written file.
    return SaveImageFile(job.path, job.frame.get(), &job.saveInfo, false) != 0;
}
