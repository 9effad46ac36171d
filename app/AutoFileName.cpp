// Builds capture file names from the auto-save settings.
#include "app/AutoFileName.h"

#include "platform/win/FileNameText.h"
#include "platform/win/FolderMaking.h"

#include <QFileInfo>

// Works out where a new capture is saved and under what name. QuickSaveRequest packs the facts
// about one picture, and BuildAutoSavePath combines them with the settings in AutoSaveNaming: it
// picks and creates the folder, takes the given stem or generates one from FormatTimestampName or
// the running number, settles the extension, and numbers the name through MakeNumberedName until
// it is free. The file itself is not created here. For requests marked unique, AutoSaveNaming also
// remembers the last base path and a counter, both guarded by its lock.
QString FormatTimestampName(int style, const QDateTime& localTime)
{
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    const QString yy = two(d.year() % 100);
    const QString yyyy = QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
    const QString ms = QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
    const QString mo = two(d.month()), dd = two(d.day()), hh = two(t.hour()), mi = two(t.minute()),
                  ss = two(t.second());
    // For 5 March 2024, 07:08:09.012, style 0 gives "240305070809", style 4 "20240305070809012"
    // and style 2 "24-03-05-07-08-09".
    switch (style) {
    case 0:
        return yy + mo + dd + hh + mi + ss;
    case 1:
        return yyyy + mo + dd + hh + mi + ss;
    case 2:
        return QStringList{yy, mo, dd, hh, mi, ss}.join(QLatin1Char('-'));
    case 3:
        return QStringList{yyyy, mo, dd, hh, mi, ss}.join(QLatin1Char('-'));
    case 4:
        return yyyy + mo + dd + hh + mi + ss + ms;
    default:
        return QStringList{yyyy, mo, dd, hh, mi, ss, ms}.join(QLatin1Char('-'));
    }
}

QString MakeNumberedName(const QString& path, int number)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder: "/a/b.c/shot" with 3 becomes
    // "/a/b.c/shot(3)".
    if (dot < 0 || dot < slash)
        return QStringLiteral("%1(%2)").arg(path).arg(number);
    // Only the last dot counts, so "shot.v2.tif" with 3 becomes "shot.v2(3).tif".
    return QStringLiteral("%1(%2).%3").arg(path.left(dot)).arg(number).arg(path.mid(dot + 1));
}

// Leaves unique at false, so such a request is numbered only against entries that already exist on
// disk.
AutoSaveRequest QuickSaveRequest(const QString& folder, const QString& nameSource,
                                 qint64 msecsSinceEpoch, uint32_t blobSize, bool deepColour,
                                 uint32_t number, bool raw)
{
    AutoSaveRequest request;
    request.folder = folder;
    // Drops the folder and the last suffix only: "/a/cell.v2.tif" gives "cell.v2". An empty name
    // makes BuildAutoSavePath generate the stem.
    request.name = nameSource.isEmpty() ? QString() : QFileInfo(nameSource).completeBaseName();
    request.time = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch);
    request.blobSize = blobSize;
    request.raw = raw;
    request.forceTiff = deepColour;
    request.number = number;
    return request;
}

QString BuildAutoSavePath(AutoSaveNaming& naming, const AutoSaveRequest& request,
                          SaveFormatChoice* options)
{
    // Read once, so that the date folder and a stamp that falls back to the current time agree
    // even around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    QString folder = request.folder.isEmpty() && naming.captureFolder ? naming.captureFolder()
                                                                      : request.folder;
    // Avoids a double slash when parts are added below; the size test keeps a lone "/" from
    // becoming empty.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);

    // The astronomy edition ignores dateSubfolder; its hook receives the trimmed folder and
    // returns the complete replacement.
    if (naming.astronomy) {
        if (naming.astroSubfolder)
            folder = naming.astroSubfolder(folder);
    } else if (naming.dateSubfolder == 1) {
        folder += QLatin1Char('/') + now.toString(QStringLiteral("yyyyMMdd"));
    } else if (naming.dateSubfolder == 2) {
        folder += QLatin1Char('/') + now.toString(QStringLiteral("yyyy/MM/dd"));
    }
    // Made and tested by the folder's bytes: a capture folder whose name is not text is used as
    // itself, and a name is free only when no entry of that name exists (a link included).
    if (folder.isEmpty() || !MakeFolderPath(folder))
        return {};

    QString stem = request.name;
    if (stem.isEmpty()) {
        if (naming.nameStyle == 6) {
            // A running number is drawn only when the request brings none, so given numbers leave
            // no gaps. 7 becomes "0007", and numbers above 9999 simply grow longer.
            const uint32_t number = request.number ? request.number : naming.NextRunningNumber();
            stem = QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
        } else {
            stem = FormatTimestampName(naming.nameStyle, request.time.isValid() ? request.time : now);
        }
    }

    QString extension = QLatin1Char('.') + naming.extension;
    if (request.blobSize) {
        const bool keptBmp = naming.extension == QLatin1String("bmp") && naming.keepBmp;
        // The format is asked about with a dummy name, as only the extension and blob size matter
        // here. A refusal switches to the default extension, except for a bmp that the settings
        // keep. If either hook is unset, the extension stays.
        if (!keptBmp && naming.canSaveFile && naming.defaultExtension &&
            !naming.canSaveFile(QStringLiteral("x") + extension, request.blobSize))
            extension = naming.defaultExtension(request.blobSize);
    }

    QString path = folder + QLatin1Char('/') + naming.prefix;
    // Raw is tested first, so it overrides both the configured extension and forceTiff.
    if (request.raw) {
        path += stem + (naming.astronomy ? QStringLiteral(".fit") : QStringLiteral(".dng"));
    } else if (request.forceTiff) {
        const QString lower = extension.toLower();
        // The comparison ignores case but the extension is added as configured. A deep-colour
        // picture set to ".jpg" becomes ".tif".
        const bool keep = lower == QLatin1String(".png") ||
                          (naming.astronomy &&
                           (lower == QLatin1String(".fit") || lower == QLatin1String(".fits")));
        path += stem + (keep ? extension : QStringLiteral(".tif"));
    } else {
        path += stem + extension;
    }

    if (options) {
        *options = {};
        // Taken from the finished path, so the options match an extension that was replaced above.
        // Numbering later does not alter the suffix.
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (naming.formatOf)
            *options = naming.formatOf(suffix);
    }

    if (request.unique) {
        // Check and number under one lock, so two frames of the same second
        // get distinct names before either file exists.
        std::lock_guard guard(naming.uniqueLock_);
        // The same base path as last time gets a number even if that file is not on disk yet:
        // three requests for a.tif give a.tif, a(1).tif and a(2).tif.
        if (path == naming.lastBasePath_) {
            QString candidate = MakeNumberedName(path, naming.repeatCounter_++);
            while (EntryExists(candidate))
                candidate = MakeNumberedName(path, naming.repeatCounter_++);
            return candidate;
        }
        // Only one base path is remembered; a different one restarts the counter at 1, and the
        // disk check then skips numbers already taken.
        naming.lastBasePath_ = path;
        naming.repeatCounter_ = 1;
        QString candidate = path;
        while (EntryExists(candidate))
            candidate = MakeNumberedName(path, naming.repeatCounter_++);
        return candidate;
    }

    // Leaves the remembered path and counter alone and relies on the disk only, so the same path
    // can be returned again until its file exists.
    QString candidate = path;
    for (int n = 1; EntryExists(candidate); ++n)
        candidate = MakeNumberedName(path, n);
    return candidate;
}
