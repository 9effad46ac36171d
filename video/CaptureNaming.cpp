// Capture folders and name parts.
#include "video/CaptureNaming.h"

#include <QRegularExpression>

#include <cstring>

namespace {

// Builds capture folder paths as text, without touching the disk. The scheme functions pick the
// levels and chain them through Join, which skips an empty level, so a missing target leaves no
// doubled slash. Target and product names pass through SafePathPart first, so neither can add
// levels or climb out of the base.
QString Join(const QString& base, const QString& level)
{
    if (level.isEmpty())
        return base;
    if (base.isEmpty() || base.endsWith(QLatin1Char('/')))
        return base + level;
    return base + QLatin1Char('/') + level;
}

} // namespace

bool IsValidFileNamePart(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x80 && std::strchr(InvalidFileNameChars, char(c.unicode())) &&
            c.unicode() != 0)
            return false;
    return true;
}

void RemoveInvalidFileNameChars(QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F)
            continue;
        if (u < 0x80 && std::strchr(InvalidFileNameChars, char(u)))
            continue;
        out += c;
    }
    text = out;
}

QString SafePathPart(const QString& text)
{
    QString part = text;
    RemoveInvalidFileNameChars(part);
    // Checked after the removal, since "?.." turns into ".." only then. Blanks count as dots, and
    // an empty text ends here too.
    bool dotsOnly = true;
    for (QChar c : part)
        if (c != QLatin1Char('.') && !c.isSpace())
            dotsOnly = false;
    if (dotsOnly)
        return QString();
    // Device names (CON, NUL, COM1 … with or without an extension) cannot be files where the
    // captures may be copied to; they get a trailing underscore.
    static const QRegularExpression reserved(
        QStringLiteral("^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    if (reserved.match(part.trimmed()).hasMatch()) {
        // The underscore goes before the first dot, as the part ahead of it makes the name
        // reserved: "aux.tar.gz" becomes "aux_.tar.gz".
        const qsizetype dot = part.indexOf(QLatin1Char('.'));
        part.insert(dot < 0 ? part.size() : dot, QLatin1Char('_'));
    }
    return part;
}

QString AppendSimpleDateSubfolder(const QString& base, int scheme, const QDate& date)
{
    switch (scheme) {
    case 1:
        return Join(base, date.toString(QStringLiteral("yyyyMMdd")));
    case 2:
        // The slashes make three nested folders out of one Join.
        return Join(base, date.toString(QStringLiteral("yyyy/MM/dd")));
    default:
        return base;
    }
}

QString AppendDateSubfolder(const QString& base, int scheme, const QString& target,
                            const QDate& date)
{
    // Only the exact capitals "NA" mean no target; scheme 4 then yields just the day folder under
    // the base.
    const QString t = target == QLatin1String("NA") ? QString() : SafePathPart(target);
    const QString day = date.toString(QStringLiteral("yyyyMMdd"));
    const QString levels = date.toString(QStringLiteral("yyyy/MM/dd"));
    switch (scheme) {
    case 1:
        return Join(base, t);
    case 2:
        return Join(base, day);
    case 3:
        return Join(base, levels);
    case 4:
        return Join(Join(base, t), day);
    case 5:
        return Join(Join(base, t), levels);
    case 6:
        return Join(Join(base, day), t);
    case 7:
        return Join(Join(base, levels), t);
    default:
        return base;
    }
}

QString ResolveCaptureFolder(const QString& configured, const QString& documents,
                             const QString& productFolder, const QString& current)
{
    // Used as a whole path, so its separators are kept and it is not cleaned like a single level.
    const QString path = configured.trimmed();
    if (!path.isEmpty())
        return path;
    if (documents.isEmpty())
        return current;
    return Join(documents, SafePathPart(productFolder));
}
