// Puts a QSaveFile in place only when every byte reached the disk.
#pragma once

#include <QSaveFile>

#include <cerrno>
#include <cstring>

// QSaveFile buffers its writes: a write that fails in the final flush (a full disk, a file-size
// limit) sets the error, yet commit() still renames the cut file over the old one. The flush is
// made and checked here first; on any error the old file is left as it was, and the reason (the
// system's text of the failed write, which cancelling would replace) goes to error.
inline bool CommitWholeFile(QSaveFile& file, QString* error = nullptr)
{
    errno = 0;
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        // The file's own text of a failed flush is often only "Unknown error".
        const int code = errno;
        if (error)
            *error = code != 0 ? QString::fromLocal8Bit(std::strerror(code)) : file.errorString();
        file.cancelWriting();
        return false;
    }
    if (file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}
