// The rule every dialog applies to a typed file name.
#include "ui/TypedFileName.h"

#include "platform/i18n/I18n.h"
#include "ui/DialogRules.h"

#include <algorithm>

// Sorts a typed name into one of the faults and maps a fault to its localised message. A forbidden
// character is looked for first, so "..?" is reported as that and not as dots only.
FileNameFault CheckTypedFileName(const QString& name)
{
    if (HasIllegalFileNameChar(name))
        return FileNameFault::ForbiddenCharacter;
    // all_of is true for an empty range, so without the first test an empty name would count as
    // dots only.
    if (!name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
            return c == QLatin1Char('.') || c.isSpace();
        }))
        return FileNameFault::OnlyDots;
    return FileNameFault::None;
}

QString FileNameFaultText(FileNameFault fault)
{
    switch (fault) {
    case FileNameFault::ForbiddenCharacter:
        return i18n_string(QStringLiteral("ids_filenr"));
    case FileNameFault::OnlyDots:
        return i18n_string(QStringLiteral("ids_filenamedots"));
    case FileNameFault::None:
        break;
    }
    return QString();
}
