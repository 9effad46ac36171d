// The names of user columns and rows.
#include "measure/panes/TypeNameRules.h"

#include "measure/table/ListCatalogues.h"
#include "measure/table/MeasureListLayout.h"
#include "platform/i18n/I18n.h"

// Checks a proposed column or row name by cleaning it, then comparing it with the caller's names
// and the built-in captions in their translated form.
QStringList ReservedColumnNames()
{
    QStringList names;
    for (int32_t k = 0; k < kBuiltinColumnCount; ++k)
        names << i18n_string(QString::fromLatin1(BuiltinColumnCaptionKey(k)));
    return names;
}

QString CheckNewTypeName(const QString& text, const QStringList& existing, int maxLength,
                         QString& name)
{
    // With maxLength 128 at most 127 characters stay; 0 gives an empty name, refused below.
    name = text.trimmed().left(std::max(0, maxLength - 1));
    if (name.isEmpty())
        return QStringLiteral("ids_errnullname");
    if (existing.contains(name, Qt::CaseSensitive) ||
        ReservedColumnNames().contains(name, Qt::CaseSensitive))
        return QStringLiteral("ids_errsamename");
    return {};
}
