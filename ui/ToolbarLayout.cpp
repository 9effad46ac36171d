// The main toolbar's stored arrangement and the texts of dropped buttons.
#include "ui/ToolbarLayout.h"

#include <QStringList>

// Converts the toolbar arrangement to and from its stored text, recognises one special stored
// state and cleans menu texts for use on buttons. ToolbarLayoutText and ParseToolbarLayout must
// agree on the format: a visible 57601, a separator and a hidden 30771 become "57601,0,!30771".
// The functions share no state.
QString ToolbarLayoutText(const std::vector<ToolbarSlot>& layout)
{
    QStringList parts;
    for (const ToolbarSlot& slot : layout) {
        const QString id = QString::number(slot.id);
        // A separator is written without "!" even if marked hidden, because the parser refuses
        // "!0".
        parts << (slot.visible || slot.id == 0 ? id : QLatin1Char('!') + id);
    }
    return parts.join(QLatin1Char(','));
}

std::vector<ToolbarSlot> ParseToolbarLayout(const QString& text)
{
    std::vector<ToolbarSlot> layout;
    if (text.trimmed().isEmpty())
        return layout;
    for (QString part : text.split(QLatin1Char(','))) {
        part = part.trimmed();
        ToolbarSlot slot;
        if (part.startsWith(QLatin1Char('!'))) {
            slot.visible = false;
            part.remove(0, 1);
        }
        bool ok = false;
        const qulonglong id = part.toULongLong(&ok, 10);
        // The digit test refuses signs and blanks that the number conversion may accept, as in
        // "+5" or "! 5". The upper limit keeps 4294967296 from wrapping to 0, a separator. One bad
        // part, even an empty one from a trailing comma, discards the whole layout.
        if (!ok || part.isEmpty() || !part.front().isDigit() || id > 0xFFFFFFFFull ||
            (id == 0 && !slot.visible))
            return {};
        slot.id = uint32_t(id);
        layout.push_back(slot);
    }
    return layout;
}

bool IsResourcePlusOneButton(const std::vector<ToolbarSlot>& stored,
                             const std::vector<uint32_t>& resource)
{
    // The exact size also keeps stored[i] in range below; the extra last slot itself is not looked
    // at.
    if (stored.size() != resource.size() + 1)
        return false;
    for (size_t i = 0; i < resource.size(); ++i)
        if (stored[i].id != resource[i])
            return false;
    return true;
}

QString CleanDroppedButtonText(const QString& menuText)
{
    QString text = menuText;
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0)
        text.truncate(tab);
    text.remove(QStringLiteral("..."));
    // "&&" is a literal ampersand, a single "&" only marks the access key.
    QString shown;
    // On "&&" the index steps to the second "&", which is then added: "A && &B" becomes "A & B".
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size() && text[i + 1] == QLatin1Char('&'))
            ++i;
        else if (text[i] == QLatin1Char('&'))
            continue;
        shown += text[i];
    }
    // Runs after the markers are gone, so "Open(&O)" is already "Open(O)" and becomes "Open".
    // Starting at 2 leaves a text that begins with "(O)" alone.
    for (qsizetype i = 2; i + 2 < shown.size(); ++i) {
        if (shown[i] == QLatin1Char('(') && shown[i + 2] == QLatin1Char(')') &&
            shown[i + 1] >= QLatin1Char('A') && shown[i + 1] <= QLatin1Char('Z')) {
            shown.remove(i, 3);
            break;
        }
    }
    return shown.trimmed();
}
