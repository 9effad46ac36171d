// Writing one queued capture to its file.
#include "video/CaptureJobSave.h"

#include "view/ImageSaveRoad.h"
#include "view/MetadataCopy.h"

bool SaveCaptureJob(CaptureSaveJob& job)
{
    if (!job.frame || job.path.isEmpty())
        return false;
    CaptureMetadataToSaveInfo(&job.saveInfo, &job.metadata);
    job.saveInfo.measureBlob = job.blob.empty() ? nullptr : job.blob.data();
    job.saveInfo.measureBlobSize = uint32_t(job.blob.size());
    // The image-file layer answers non-zero for a written file.
    return SaveImageFile(job.path, job.frame.get(), &job.saveInfo, false) != 0;
}
