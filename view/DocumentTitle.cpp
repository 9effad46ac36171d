// Document names of image views.
#include "view/DocumentTitle.h"

#include "platform/win/FileNameText.h"

#include <QByteArray>
#include <QUrl>

#include <algorithm>

// Tells URLs from file paths and builds the names shown for documents. The title code does not
// test the path itself: it relies on the caller's isUrl to choose between URL and file rules.
bool IsUrlPath(const QString& path)
{
    const qsizetype sep = path.indexOf(QStringLiteral("://"));
    if (sep < 2)
        return false;
    if (!path.at(0).isLetter())
        return false;
    for (qsizetype i = 0; i < sep; ++i) {
        const QChar c = path.at(i);
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'+' && c != u'-' && c != u'.')
            return false;
    }
    return true;
}

QString DocumentTitle(const QString& path, bool isUrl, bool modified)
{
    QString name;
    if (isUrl) {
        // Unescaping comes before the cuts, so an escaped "?" or "/" separates just like a plain
        // one.
        QString text = QUrl::fromPercentEncoding(path.left(2048).toUtf8());
        const qsizetype query = text.lastIndexOf(u'?');
        if (query >= 0)
            text.truncate(query);
        // Without a "/" the search gives -1, and adding 1 keeps the whole text.
        name = text.mid(text.lastIndexOf(u'/') + 1);
    } else {
        const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
        // Bytes of the name that are not text show as U+FFFD.
        name = ShownFileName(path.mid(cut + 1));
    }
    if (modified)
        name += u'*';
    return name;
}

QString DatabaseDocumentTitle(const QString& fileName, bool modified)
{
    if (fileName.isEmpty())
        return {};
    return u'*' + fileName + (modified ? QStringLiteral("*") : QString());
}

QString AutoDocumentName(uint32_t number)
{
    return QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
}
