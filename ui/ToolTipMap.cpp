// Tooltip texts of toolbar commands, registered once per command for the whole run.
#include "ui/ToolTipMap.h"
#include "ui/MiscSettings.h"

#include "platform/i18n/I18n.h"

#include <map>

namespace {

// UI thread only, as the toolbars that fill and read it.
std::map<uint32_t, QString>& Map()
{
    static std::map<uint32_t, QString> map;
    return map;
}

} // namespace

void RegisterToolTips(const ToolTipEntry* table)
{
    if (!table)
        return;
    for (const ToolTipEntry* e = table; e->commandId != 0; ++e) {
        const std::optional<QString> text = i18n_find(QString::fromLatin1(e->key));
        if (!text || text->isEmpty())
            continue;
        Map().emplace(e->commandId, *text); // emplace keeps an existing entry
    }
}

std::optional<QString> RegisteredToolTip(uint32_t commandId)
{
    const auto it = Map().find(commandId);
    if (it == Map().end())
        return std::nullopt;
    return it->second;
}

std::optional<QString> ToolBarButtonToolTip(uint32_t commandId, const QString& buttonText,
                                            bool menuMode)
{
    if (commandId != 0) {
        if (auto text = RegisteredToolTip(commandId))
            return text;
    }
    if (menuMode || buttonText.isEmpty())
        return std::nullopt;
    QString text = buttonText;
    text = StripMnemonic(text);
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0)
        text.truncate(tab);
    text.remove(QStringLiteral("..."));
    return text;
}

void ClearToolTipsForTest()
{
    Map().clear();
}
