/*
 * Turns a web address into a file in a folder. DownloadWebFile leads: it checks the address,
 * fetches the bytes behind the progress dialog, looks at the transfer result and then at the HTTP
 * status, and only then derives a name and saves. Every failure ends in an empty path, with the
 * reason written if the caller passed an error string. No state is kept between calls.
 */
#include "browser/wnd/UrlFileDownload.h"

#include "browser/BrowseFileOps.h"
#include "platform/win/FileNameText.h"
#include "platform/win/FolderMaking.h"
#include "platform/win/WholeFileWrite.h"
#include "view/UrlDownload.h"
#include "view/wnd/DlGetProgressDlg.h"

#include <QUrl>

bool IsWebFileAddress(const QString& address)
{
    // Strict parsing refuses malformed text that Qt would otherwise repair, so outer spaces are
    // trimmed first.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.fileName().isEmpty();
}

QString WebFileName(const QString& address)
{
    QString name = QUrl(address.trimmed()).fileName();
    // No separators, no control characters, no leading dots (hidden or "..").
    QString clean;
    for (const QChar c : name)
        if (c != u'/' && c != u'\\' && c.unicode() >= 0x20 && c != QChar(0x7F))
            clean += c;
    // Runs after the separators are gone: "..\a.png" has become "..a.png" and ends as "a.png".
    while (clean.startsWith(u'.'))
        clean.remove(0, 1);
    clean = clean.trimmed();
    // The end is kept, not the start, so a name of 300 characters ending in ".tiff" still has its
    // extension.
    if (clean.size() > 200)
        clean = clean.right(200);
    return clean.isEmpty() ? QStringLiteral("download") : clean;
}

QString SaveWebFile(const QString& folder, const QString& name, const std::vector<uint8_t>& data,
                    QString* error)
{
    // By the folder's bytes: the browser's folder may be one whose name is not text.
    if (QString why; !MakeFolderPath(folder, &why)) {
        if (error)
            *error =
                QStringLiteral("The folder %1 cannot be made: %2").arg(ShownFileName(folder), why);
        return {};
    }
    QString target = folder + u'/' + name;
    // A copy name is looked for only when the plain one is taken, so an existing file keeps its
    // content.
    if (EntryExists(target))
        target = folder + u'/' + FreeCopyName(folder, name);
    if (QString why; !WriteWholeFile(
            target, QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size())),
            &why)) {
        if (error)
            *error =
                QStringLiteral("The file %1 cannot be written: %2").arg(ShownFileName(target), why);
        return {};
    }
    return target;
}

QString DownloadWebFile(const QString& address, const QString& folder, QWidget* parent,
                        QString* error, uint64_t maxBytes)
{
    // Cleared first, so text left from an earlier call cannot make a cancelled download look like
    // a failed one.
    if (error)
        error->clear();
    if (!IsWebFileAddress(address)) {
        if (error)
            *error = QStringLiteral("Only http and https addresses of files are opened.");
        return {};
    }
    UrlDownloadResult download = RunDownloadDialog(address.trimmed(), parent, maxBytes);
    // Tested before the general failure below, so cancelling is not reported as an error.
    if (download.result == UrlDownloadCancelled)
        return {};
    if (download.result != 0) {
        if (error)
            *error = QString::fromStdString(UrlDownloadErrorText(download.result));
        return {};
    }
    // An error page is no image: the server's refusal is reported, nothing is saved.
    if (download.httpStatus >= 400) {
        if (error)
            *error = QStringLiteral("The server answered %1.").arg(download.httpStatus);
        return {};
    }
    return SaveWebFile(folder, WebFileName(address), download.data, error);
}
