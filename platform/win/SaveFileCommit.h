// Puts a QSaveFile in place only when every byte reached the disk.
#pragma once

#include <QSaveFile>

// QSaveFile buffers its writes: a write that fails in the final flush (a full disk, a file-size
// limit) sets the error, yet commit() still renames the cut file over the old one. The flush is
// made and checked here first; on any error the old file is left as it was.
inline bool CommitWholeFile(QSaveFile& file)
{
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
