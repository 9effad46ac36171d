// Image files kept in the database (TBIMGTX): the blob in memory and its moves between files,
// memory and the table.
#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>

class CDb;

struct DbImageBlob {
    std::unique_ptr<uint8_t[]> data; // the file's bytes; null when empty
    uint64_t size = 0;
    uint64_t spare = 0; // the image view's own word; untouched here
    QString id;         // TBIMGTX key: a UUID, lower case, without braces
    QString fileName;   // the file name without its folder

    bool hasData() const { return data && size > 0; }
    void clearData()
    {
        data.reset();
        size = 0;
    }
};

// One value of the record-entry dialog: the value, and for an image column the chosen file's
// bytes and name.
struct DbFieldValue {
    QVariant value;
    DbImageBlob blob;
};

// Reads a whole file into the blob (and its name). A file that cannot be opened shows the
// system's text; a short read or an empty file gives false without a message.
bool ReadFileIntoBlob(DbImageBlob& blob, const QString& path);

// Stores the blob under a new id (set in the blob). Throws DbException: the caller runs it
// inside its own transaction.
void InsertDbBlob(CDb& db, DbImageBlob& blob);
// New bytes for the blob's row; false after showing the error.
bool UpdateDbBlob(CDb& db, const DbImageBlob& blob);
// Fills file name and bytes from the blob's row; a missing row or NULL leaves the blob as it
// was, and an error is shown.
void ReadDbBlob(CDb& db, DbImageBlob& blob);
// An image file chosen for an image column: stores its bytes and turns the value into
// "<id>*<file name>". Throws DbException.
void StoreImageFileCell(CDb& db, DbFieldValue& value);

// The blob's bytes in a new private folder (owner only) under tempRoot, under a file name made
// safe from the cell text (no folders, no leading dot, only plain characters). The caller opens
// it as an image; it is never run. Empty on failure.
QString WriteDbBlobToPrivateFile(const DbImageBlob& blob, const QString& tempRoot,
                                 const QString& cellText);
// The file name WriteDbBlobToPrivateFile uses for a cell text.
QString SanitizedDbFileName(const QString& cellText);
