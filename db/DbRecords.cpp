// Record insertion, deletion, cell writes and image-cell changes, each in one transaction.
#include "db/DbRecords.h"

#include "db/Db.h"
#include "db/DbFieldFormat.h"
#include "db/DbLiterals.h"
#include "db/DbLog.h"
#include "db/DbReconnect.h"
#include "db/DbSqlText.h"
#include "db/DbUi.h"
#include "db/OdbcStatement.h"
#include "platform/i18n/I18n.h"

#include <QDateTime>
#include <QStringList>

namespace {

// Writes records and their image blobs: inserting and deleting records, changing one cell, and
// removing or replacing a cell's image. A value becomes SQL by its column's kind, with the value
// bound and the column's name placed in the text through DbColumnReference. Changes run through
// RunDbOperation, which may run its lambda twice, so what a run alters is saved outside and
// restored at its start. Where blobs and records change together, a DbTransaction begins and
// commits inside the lambda. A database error in a change is shown here, and the caller gets
// false, no value or a failed result.
QString InsertHead(DbmsKind dbms)
{
    // The INSERT names no columns, so the values must follow the table's order: id, time, image
    // ids, then the user columns. SQL Server gets no id because an identity column is left out of
    // such a list. The parenthesis stays open for the caller to close.
    switch (dbms) {
    case DbmsKind::SqlServer:
        return QStringLiteral("INSERT INTO TBMAINZY VALUES (GETDATE()");
    case DbmsKind::PostgreSql:
        return QStringLiteral("INSERT INTO TBMAINZY VALUES (NEXTVAL('SMAINXL'), NOW()");
    case DbmsKind::Oracle:
        return QStringLiteral("INSERT INTO TBMAINZY VALUES (SMAINXL.NEXTVAL, SYSDATE");
    case DbmsKind::Db2:
        return QStringLiteral("INSERT INTO TBMAINZY VALUES (DEFAULT, CURRENT TIMESTAMP");
    case DbmsKind::Sqlite:
        // The file's clock is the user's: local time, as the time range is read.
        return QStringLiteral("INSERT INTO TBMAINZY VALUES (NULL, datetime('now', 'localtime')");
    default:
        return QStringLiteral("INSERT INTO TBMAINZY VALUES (NULL, NOW()");
    }
}

// Gives a refused value the path of a server error: thrown inside the operation, it skips the
// commit and is shown by the caller's catch.
DbException Refused(const char* key)
{
    return DbException::Message(i18n_string(QString::fromLatin1(key)));
}

// ", <value>" of one field of a new record, bound in the column's terms.
SqlStatement InsertValue(const DbColumn& column, const QVariant& value, DbmsKind dbms)
{
    const QString text = value.toString();
    switch (column.kind) {
    case DbValueKind::SmallInt:
    case DbValueKind::Int:
    case DbValueKind::BigInt: {
        int64_t v = 0;
        // Empty text is not parsed and is stored as 0, the value v starts with.
        if (!text.isEmpty() && !ParseDbInt64Whole(text, v))
            throw Refused("ids_integerinvalid");
        int64_t low = 0, high = 0;
        if (DbIntRange(column.kind, low, high) && (v < low || v > high))
            throw DbException::Message(DbIntRangeMessage(column.kind));
        return SqlStatement(QStringLiteral(", ?"), {DbParam::Int(v)});
    }
    case DbValueKind::Double:
    case DbValueKind::Decimal: {
        double v = 0;
        const QString t = text.isEmpty() ? QStringLiteral("0") : text.trimmed();
        // A decimal is parsed only as a check and then goes on as text, so it does not take on a
        // double's rounding: 0.1 has no exact double.
        if (!ParseDbDoubleWhole(t, v))
            throw Refused("ids_inputv");
        if (column.kind == DbValueKind::Decimal)
            return SqlStatement(QStringLiteral(", ")) + DbDecimalValue(t, column.scale, dbms);
        return SqlStatement(QStringLiteral(", ?"), {DbParam::Real(v)});
    }
    case DbValueKind::Timestamp:
        return SqlStatement(QStringLiteral(", ")) +
               DbTimestampLiteral(DbTimestampText(value.toDateTime()), dbms);
    case DbValueKind::Date:
        return SqlStatement(QStringLiteral(", ")) + DbDateLiteral(DbDateText(value.toDate()), dbms);
    case DbValueKind::Bit:
        return SqlStatement(QStringLiteral(", ?"), {DbParam::Flag(value.toBool())});
    // Texts and image cells both end here; an image file's path has been replaced by its stored
    // key before this runs.
    default:
        return SqlStatement(QStringLiteral(", ?"), {DbParam::String(text)});
    }
}

// Makes one mark for each parameter: three give "(?, ?, ?)". An empty vector would give "()",
// which standard SQL does not accept after IN, so callers test for that first.
SqlStatement InList(const QString& head, std::vector<DbParam> params)
{
    QStringList marks;
    for (size_t i = 0; i < params.size(); ++i)
        marks << QStringLiteral("?");
    return SqlStatement(head + QLatin1Char('(') + marks.join(QStringLiteral(", ")) +
                            QLatin1Char(')'),
                        std::move(params));
}

// Null for the fixed leading columns and for an index past the end, which keeps the cell functions
// off the record's id and time. The pointer goes into db.columns and is valid only while that list
// is unchanged.
const DbColumn* UserColumn(const CDb& db, size_t index)
{
    if (index < size_t(DbFirstUserColumn) || index >= db.columns.size())
        return nullptr;
    return &db.columns[index];
}

} // namespace

bool InsertDbRecordValues(CDb& db, std::vector<DbFieldValue>& values,
                          std::vector<DbImageBlob>& images)
{
    // The comparison comes before the subtraction because the sizes are unsigned: with too few
    // columns the difference would wrap to a huge number.
    const size_t userColumns =
        db.columns.size() > size_t(DbFirstUserColumn) ? db.columns.size() - DbFirstUserColumn : 0;
    // A missing or extra value would shift the ones after it, as the INSERT goes by position. This
    // refusal is only logged; the user sees no message.
    if (values.size() != userColumns) {
        qCWarning(lcDb) << "a new record needs" << userColumns << "values, got" << values.size();
        return false;
    }
    DbWaitCursor wait;
    // A second run after a lost connection starts from the values as they were given (storing
    // an image file's cell replaces its path by the stored image's key).
    std::vector<QVariant> given;
    for (const DbFieldValue& v : values)
        given.push_back(v.value);
    try {
        RunDbOperation(db, [&] {
            for (size_t k = 0; k < values.size(); ++k)
                values[k].value = given[k];
            // Begun inside the operation, so a second run has its own transaction on the new
            // connection.
            DbTransaction transaction(db.connection());
            // Image files are stored before the INSERT is built, because it binds the cell texts
            // this step leaves in values.
            for (size_t k = 0; k < values.size(); ++k)
                if (db.columns[k + DbFirstUserColumn].kind == DbValueKind::Image &&
                    !values[k].value.toString().isEmpty())
                    StoreImageFileCell(db, values[k]);
            QStringList ids;
            for (DbImageBlob& image : images) {
                // The id is read only after the insert. Joined with ";", the ids take the form
                // that FillPage counts and TakeRecordBlobIds splits.
                InsertDbBlob(db, image);
                ids << image.id;
            }
            SqlStatement insert(InsertHead(db.kind));
            // Bound even without images: the empty text holds the column's place in the list.
            insert +=
                SqlStatement(QStringLiteral(", ?"), {DbParam::String(ids.join(QLatin1Char(';')))});
            for (size_t k = 0; k < values.size(); ++k)
                insert += InsertValue(db.columns[k + DbFirstUserColumn], values[k].value, db.kind);
            insert += QStringLiteral(")");
            db.ExecuteSQL(insert);
            // Committed last, so a failure in a later step does not leave blobs without their
            // record.
            transaction.commit();
        });
        return true;
    } catch (const DbException& e) {
        ReportDbError(DbAction::InsertRecord, e);
        return false;
    }
}

bool DeleteDbRecords(CDb& db, const std::vector<int32_t>& ids, const std::vector<QString>& blobIds)
{
    // Nothing to delete counts as success, and the list for the IN below is never empty.
    if (ids.empty())
        return true;
    std::vector<DbParam> recordParams;
    for (int32_t id : ids)
        recordParams.push_back(DbParam::Int(id));
    std::vector<DbParam> blobParams;
    // Splitting an id text such as "a;" gives an empty part, which names no blob.
    for (const QString& id : blobIds)
        if (!id.isEmpty())
            blobParams.push_back(DbParam::String(id));
    DbWaitCursor wait;
    try {
        RunDbOperation(db, [&] {
            DbTransaction transaction(db.connection());
            // InList takes its vector by value, so the parameters are copied and a second run
            // still finds them whole.
            db.ExecuteSQL(
                InList(QStringLiteral("DELETE FROM TBMAINZY WHERE CID IN "), recordParams));
            if (!blobParams.empty())
                db.ExecuteSQL(
                    InList(QStringLiteral("DELETE FROM TBIMGTX WHERE CID IN "), blobParams));
            transaction.commit();
        });
        return true;
    } catch (const DbException& e) {
        ReportDbError(DbAction::DeleteRecords, e);
        return false;
    }
}

// No value means that the record is gone or the read failed, and the error is not shown. A null
// cell gives empty text, so the two cases stay apart.
std::optional<QString> ReadDbCellText(CDb& db, const QString& column, int32_t recordId)
{
    try {
        OdbcStatement stmt(db.connection());
        stmt.execute(SqlStatement(QStringLiteral("SELECT %1 FROM TBMAINZY WHERE CID = ?")
                                      .arg(DbColumnReference(column, db.kind)),
                                  {DbParam::Int(recordId)}));
        if (!stmt.fetch())
            return std::nullopt;
        return stmt.getText(0).value_or(QString());
    } catch (const DbException&) {
        return std::nullopt;
    }
}

// Turns the value into a bound SET expression and a display text by the column's kind, then runs
// the update. The result becomes Written only after that; a value refused earlier returns its
// reason without touching the database.
DbCellWrite UpdateDbCell(CDb& db, size_t columnIndex, int32_t recordId, const QVariant& value)
{
    DbCellWrite out;
    const DbColumn* column = UserColumn(db, columnIndex);
    if (!column)
        return out;
    const QString target =
        QStringLiteral("UPDATE TBMAINZY SET %1 = ").arg(DbColumnReference(column->name, db.kind));
    // Kept apart from target and set because "?" marks are bound in the order they stand: the new
    // value first, the record's id last.
    const SqlStatement where(QStringLiteral(" WHERE CID = ?"), {DbParam::Int(recordId)});
    SqlStatement set;
    QString text = value.toString().trimmed();
    switch (column->kind) {
    case DbValueKind::Decimal:
    case DbValueKind::Double: {
        // Typed into the grid as the user reads it; the database gets its own form.
        if (!text.isEmpty()) {
            const std::optional<QString> stored = TypedDbNumberText(text);
            if (!stored) {
                out.result = DbCellResult::NotANumber;
                return out;
            }
            text = *stored;
        }
        // An emptied number cell is stored as 0, not as null.
        if (text.isEmpty())
            text = QStringLiteral("0");
        double v = 0;
        ParseDbDoubleWhole(text, v); // the text was read above
        set = column->kind == DbValueKind::Decimal
                  ? DbDecimalValue(text, column->scale, db.kind)
                  : SqlStatement(QStringLiteral("?"), {DbParam::Real(v)});
        out.display = ShownDbNumberText(column->kind, text);
        break;
    }
    case DbValueKind::SmallInt:
    case DbValueKind::Int:
    case DbValueKind::BigInt: {
        int64_t v = 0;
        if (!text.isEmpty() && !ParseDbInt64Whole(text, v)) {
            out.result = DbCellResult::NotANumber;
            return out;
        }
        int64_t low = 0, high = 0;
        // Tested before the statement runs, so the caller learns OutOfRange without a server error
        // being shown.
        if (DbIntRange(column->kind, low, high) && (v < low || v > high)) {
            out.result = DbCellResult::OutOfRange;
            return out;
        }
        // v is already 0 for an empty cell; this makes the display agree with it.
        if (text.isEmpty())
            text = QStringLiteral("0");
        set = SqlStatement(QStringLiteral("?"), {DbParam::Int(v)});
        out.display = text;
        break;
    }
    case DbValueKind::Timestamp:
        set = DbTimestampLiteral(DbTimestampText(value.toDateTime()), db.kind);
        out.display = FormatOleDateTime(value.toDateTime());
        break;
    case DbValueKind::Date:
        set = DbDateLiteral(DbDateText(value.toDate()), db.kind);
        out.display = FormatOleDate(value.toDate());
        break;
    case DbValueKind::Bit:
        set = SqlStatement(QStringLiteral("?"), {DbParam::Flag(value.toBool())});
        out.display = DbBitText(value.toBool());
        break;
    case DbValueKind::Text:
        // Taken from value and not from text, which was trimmed: a text cell keeps its leading and
        // trailing spaces.
        set = SqlStatement(QStringLiteral("?"), {DbParam::String(value.toString())});
        out.display = value.toString();
        break;
    // Image cells leave here unwritten. They change through ReplaceDbImageCell and
    // DeleteDbImageCell, which handle the blob along with the cell.
    default:
        return out;
    }
    try {
        DbWaitCursor wait;
        // Writing one value twice leaves it as once: safe to run again.
        RunDbOperation(db, [&] { db.ExecuteSQL(SqlStatement(target) + set + where); });
    } catch (const DbException& e) {
        ReportDbError(DbAction::UpdateValue, e);
        out.result = DbCellResult::Failed;
        // The display was made before the write, so it is cleared to keep a value that was not
        // stored from being shown.
        out.display.clear();
        return out;
    }
    // A decimal may be rounded to the column's scale, so the cell shows what was stored: 1.239 at
    // scale 2 can read back as 1.24. When this read fails, the text made above stays and the write
    // still counts.
    if (column->kind == DbValueKind::Decimal)
        if (std::optional<QString> stored = ReadDbCellText(db, column->name, recordId))
            out.display = *stored;
    out.result = DbCellResult::Written;
    return out;
}

bool DeleteDbImageCell(CDb& db, size_t columnIndex, int32_t recordId, const QString& blobId)
{
    const DbColumn* column = UserColumn(db, columnIndex);
    // An unsuitable column is refused without a message, before a transaction begins.
    if (!column || column->kind != DbValueKind::Image)
        return false;
    DbWaitCursor wait;
    try {
        RunDbOperation(db, [&] {
            // One transaction for both statements, so the record does not keep the key of a blob
            // that is gone.
            DbTransaction transaction(db.connection());
            db.ExecuteSQL(SqlStatement(QStringLiteral("DELETE FROM TBIMGTX WHERE CID = ?"),
                                       {DbParam::String(blobId)}));
            // Empty text in the cell is what FillPage passes over as holding no image.
            db.ExecuteSQL(SqlStatement(QStringLiteral("UPDATE TBMAINZY SET %1 = '' WHERE CID = ?")
                                           .arg(DbColumnReference(column->name, db.kind)),
                                       {DbParam::Int(recordId)}));
            transaction.commit();
        });
        return true;
    } catch (const DbException& e) {
        ReportDbError(DbAction::DeleteImage, e);
        return false;
    }
}

// Stores the new blob, deletes the old one and points the cell at the new one in a single
// transaction, so a failure before the commit leaves the former image in use. The caller must have
// loaded the file's data into value.blob.
std::optional<QString> ReplaceDbImageCell(CDb& db, size_t columnIndex, int32_t recordId,
                                          const std::optional<QString>& oldBlobId,
                                          DbFieldValue& value)
{
    const DbColumn* column = UserColumn(db, columnIndex);
    if (!column || column->kind != DbValueKind::Image || !value.blob.hasData())
        return std::nullopt;
    DbWaitCursor wait;
    // Storing changes value.value, so the path is saved for a second run to start from.
    const QVariant path = value.value;
    try {
        RunDbOperation(db, [&] {
            value.value = path;
            DbTransaction transaction(db.connection());
            StoreImageFileCell(db, value);
            // No old id, or an empty one, means there is no former blob to delete.
            if (oldBlobId && !oldBlobId->isEmpty())
                db.ExecuteSQL(SqlStatement(QStringLiteral("DELETE FROM TBIMGTX WHERE CID = ?"),
                                           {DbParam::String(*oldBlobId)}));
            // Has to follow StoreImageFileCell, since it binds the cell text which that call
            // leaves in value.value.
            db.ExecuteSQL(
                SqlStatement(QStringLiteral("UPDATE TBMAINZY SET %1 = ? WHERE CID = ?")
                                 .arg(DbColumnReference(column->name, db.kind)),
                             {DbParam::String(value.value.toString()), DbParam::Int(recordId)}));
            transaction.commit();
        });
        // The blob's id alone, the form in which imageCells keeps an image cell's key.
        return value.blob.id;
    } catch (const DbException& e) {
        ReportDbError(DbAction::StoreImage, e);
        return std::nullopt;
    }
}
