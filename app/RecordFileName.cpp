// MakeRecordFileName: recording names that never replace a file.
#include "app/RecordFileName.h"

#include "app/AutoFileName.h"
#include "platform/win/FileByName.h"
#include "platform/win/FileNameText.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// Picks the path and limits for a new recording. Name formats above 5 are numbered: the folder is
// scanned for the highest number in use and the caller's counter goes on from there; lower formats
// put a timestamp after the title. The user may be asked for another name, and a name already
// taken is then varied until it is free. The counter belongs to the caller and has to be kept
// between calls.
QString Extension(int32_t container)
{
    return container == 1   ? QStringLiteral("avi")
           : container == 2 ? QStringLiteral("mp4")
                            : QStringLiteral("ser");
}

// The highest running number of a recording in the folder named as numbered recordings of this
// title and container are ("<title>-0012.ser", "0012.ser" without a title); 0 when none.
uint32_t HighestRecordNumber(const QString& folder, const QString& title, const QString& ext)
{
    const QString head = title.isEmpty() ? QString() : title + QLatin1Char('-');
    const QString tail = QLatin1Char('.') + ext;
    uint32_t highest = 0;
    const QStringList names = FolderFileNames(folder, {head + QStringLiteral("*") + tail});
    for (const QString& name : names) {
        const QString digits = name.mid(head.size(), name.size() - head.size() - tail.size());
        // Numbers are padded to four digits, so shorter ones are not from this scheme; nine digits
        // at most, 999999999, still fit 32 bits.
        if (digits.size() < 4 || digits.size() > 9)
            continue;
        bool ok = false;
        const uint32_t n = digits.toUInt(&ok);
        // toUInt skips leading blanks, so the first character is tested as well: " 012" is not a
        // running number.
        if (ok && digits.front().isDigit())
            highest = std::max(highest, n);
    }
    return highest;
}

} // namespace

// Format 6, title "Moon", number 12 and container 2 give "Moon-0012.mp4", or "0012.mp4" without a
// title. Up to format 5 the number is ignored and the timestamp follows the title with no dash
// between.
QString RecordFileNameFor(const QString& title, int32_t format, uint32_t number,
                          const QDateTime& now, int32_t container)
{
    const QString ext = Extension(container);
    if (format > 5)
        return title.isEmpty() ? QString::asprintf("%04u.", number) + ext
                               : title + QString::asprintf("-%04u.", number) + ext;
    return title + FormatTimestampName(format, now) + QLatin1Char('.') + ext;
}

// Returns nullopt only when the user cancels the rename question. In the numbered formats counter
// has advanced by then, so the cancelled number is not offered again while the caller keeps the
// counter.
std::optional<RecordFileChoice> MakeRecordFileName(const RecordNaming& naming, uint32_t& counter,
                                                   const QDateTime& now, bool allowRename,
                                                   const RecordRenameQuestion& ask)
{
    const QString& folder = naming.folder;
    const QString ext = Extension(naming.container);
    auto exists = [&](const QString& name) { return PathExists(QDir(folder).filePath(name)); };
    const bool rename = naming.showRename && allowRename && ask;
    QString name;
    if (naming.format > 5) {
        // The next number follows the highest in the folder, so the newest recording has the
        // highest number even after files were deleted and the program started again.
        counter = std::max(counter, HighestRecordNumber(folder, naming.title, ext));
        // Counting up before the test leaves counter at the number just used: with 0012 in the
        // folder and counter at 3, the first name tried is 0013.
        do {
            ++counter;
            name = RecordFileNameFor(naming.title, naming.format, counter, now, naming.container);
        } while (exists(name));
        if (rename) {
            // The question shows the name without its extension, which is put back afterwards, so
            // the entered text can't change the container.
            const std::optional<QString> entered = ask(QFileInfo(name).completeBaseName());
            if (!entered)
                return std::nullopt;
            name = *entered + QLatin1Char('.') + ext;
            // The entered name was not covered by the search above, so it is tested anew: a taken
            // "Moon.ser" becomes "Moon(1).ser", then "Moon(2).ser".
            for (uint32_t k = 1; exists(name); ++k)
                name = QStringLiteral("%1(%2).%3").arg(*entered).arg(k).arg(ext);
        }
    } else {
        const QString stem = FormatTimestampName(naming.format, now);
        name = naming.title + stem;
        std::optional<QString> entered;
        if (rename) {
            entered = ask(name);
            if (!entered)
                return std::nullopt;
            name = *entered;
        }
        name += QLatin1Char('.') + ext;
        // Two recordings can get the same timestamp, so this is needed without a rename too; the
        // suffix goes before the extension, after whichever base name was used.
        for (uint32_t k = 1; exists(name); ++k)
            name = entered ? QStringLiteral("%1(%2).%3").arg(*entered).arg(k).arg(ext)
                           : QStringLiteral("%1%2(%3).%4").arg(naming.title, stem).arg(k).arg(ext);
    }
    RecordFileChoice choice;
    choice.path = QDir(folder).filePath(name);
    // A limit that is switched off is passed on as 0, whatever value is still set for it.
    choice.seconds = naming.limitTimeOn ? naming.limitTime : 0;
    choice.frames = naming.limitFrameOn ? naming.limitFrame : 0;
    return choice;
}
