// Changes to records: inserting one with its images, deleting records with their images,
// writing one cell, and the image cells' files.
#pragma once

#include "db/DbImageBlob.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <vector>

class CDb;

// Stores a new record in one transaction: the chosen image files of image columns, the images
// (each gets its id), and the row. values[k] belongs to user column k + 3 (QString for text and
// numbers, bool for bits, QDateTime / QDate for timestamps and dates, the file path for image
// columns). Errors are shown and roll everything back; true when the record was stored.
bool InsertDbRecordValues(CDb& db, std::vector<DbFieldValue>& values,
                          std::vector<DbImageBlob>& images);

// Deletes the records and the blobs they referred to in one transaction: a record that cannot
// be deleted keeps its images. Errors are shown.
bool DeleteDbRecords(CDb& db, const std::vector<int32_t>& ids, const std::vector<QString>& blobIds);

enum class DbCellResult {
    Written,
    NotEditable, // a fixed column, an image column or a kind without an editor
    NotANumber,  // posted as message 1169 with lParam 0
    OutOfRange,  // posted as message 1169 with lParam 1
    Failed,      // the server refused; the error was shown
};

struct DbCellWrite {
    DbCellResult result = DbCellResult::NotEditable;
    QString display; // the cell's new text when written
};

// Writes one value of a record (the in-place editor's value) and gives the text to show.
DbCellWrite UpdateDbCell(CDb& db, size_t columnIndex, int32_t recordId, const QVariant& value);
// One stored value as a decimal field's text; empty when there is no row or it failed.
std::optional<QString> ReadDbCellText(CDb& db, const QString& column, int32_t recordId);

// An image cell's file taken out: its blob deleted and the cell emptied, in one transaction.
bool DeleteDbImageCell(CDb& db, size_t columnIndex, int32_t recordId, const QString& blobId);
// An image cell given another file (value's blob holds it, value's text its path): the new blob
// stored, the old one deleted, the cell written, in one transaction. The new blob id on success.
std::optional<QString> ReplaceDbImageCell(CDb& db, size_t columnIndex, int32_t recordId,
                                          const std::optional<QString>& oldBlobId,
                                          DbFieldValue& value);
