// File lists of drag and drop and the clipboard with every file named by its real bytes.
#include "platform/win/FileUriList.h"

#include "platform/win/FileNameText.h"

QByteArray FileUri(const QString& path)
{
    return "file://" + EncodeFileNameQt(path).toPercentEncoding("/");
}

QByteArray FileUriList(const QStringList& paths)
{
    QByteArray list;
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        list += FileUri(path);
        list += "\r\n";
    }
    return list;
}

QStringList LocalFilesOfUriList(const QByteArray& list)
{
    QStringList files;
    for (QByteArray line : list.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // The scheme is case-insensitive; "file:/path" (no authority) is also seen in the wild.
        if (!line.toLower().startsWith("file:"))
            continue;
        QByteArray rest = line.mid(5);
        if (rest.startsWith("//")) {
            rest = rest.mid(2);
            const qsizetype slash = rest.indexOf('/');
            if (slash < 0)
                continue;
            const QByteArray host = rest.left(slash).toLower();
            if (!host.isEmpty() && host != "localhost")
                continue; // a file of another machine is no file here
            rest = rest.mid(slash);
        }
        if (!rest.startsWith('/'))
            continue;
        // A query or fragment is not part of a file's path.
        if (const qsizetype end = rest.indexOf('?'); end >= 0)
            rest.truncate(end);
        if (const qsizetype end = rest.indexOf('#'); end >= 0)
            rest.truncate(end);
        const QByteArray bytes = QByteArray::fromPercentEncoding(rest);
        // A NUL byte ends a path on this system: such a name names no file.
        if (bytes.isEmpty() || bytes.contains('\0'))
            continue;
        files << DecodeFileNameQt(bytes);
    }
    return files;
}
