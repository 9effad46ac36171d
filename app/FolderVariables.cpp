// Folders named by the environment whose names are not text: told once at start, not used.
#include "app/FolderVariables.h"

#include <QByteArray>
#include <QStandardPaths>
#include <QStringConverter>
#include <QStringDecoder>

namespace {

bool IsUtf8Text(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() does its work only when converted to a QString; without this variable hasError()
    // would have nothing to report.
    [[maybe_unused]] const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

std::vector<UnusableFolderVariable> DropUnusableFolderVariables()
{
    struct Variable {
        const char* name;
        QStandardPaths::StandardLocation location;
    };
    static const Variable variables[] = {
        {"XDG_CONFIG_HOME", QStandardPaths::GenericConfigLocation},
        {"XDG_DATA_HOME", QStandardPaths::GenericDataLocation},
        {"XDG_CACHE_HOME", QStandardPaths::GenericCacheLocation},
    };
    std::vector<UnusableFolderVariable> dropped;
    for (const Variable& v : variables) {
        const QByteArray value = qgetenv(v.name);
        // Unset and empty variables are left as they are and not reported.
        if (value.isEmpty() || IsUtf8Text(value))
            continue;
        // Must come before writableLocation(), which reads the same variable; otherwise "used"
        // would name the rejected folder.
        qunsetenv(v.name);
        dropped.push_back({QString::fromLatin1(v.name), QString::fromUtf8(value),
                           QStandardPaths::writableLocation(v.location)});
    }
    return dropped;
}
