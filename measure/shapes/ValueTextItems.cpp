// Value texts of shapes, one line per item.
#include "measure/shapes/ValueTextItems.h"

#include "measure/shapes/LabelFlags.h"
#include "platform/i18n/I18n.h"

// Collects value texts line by line; the label flags, read once here, decide whether lines carry a
// translated caption, and Take hands out what the Add calls before it have gathered.
ValueTextItems::ValueTextItems(uint64_t labelFlags) : m_multi(IsMultiItemLabel(labelFlags)) {}

void ValueTextItems::Add(const char* captionKey, const QString& value)
{
    if (value.isEmpty())
        return;
    // The break goes before an item, so none is left after the last one.
    if (!m_text.isEmpty())
        m_text += QLatin1Char('\n');
    if (m_multi)
        m_text += i18n_string(QLatin1String(captionKey)) + QStringLiteral(": ") + value;
    else
        m_text += value;
}

bool ValueTextItems::Take(QString& out) const
{
    out = m_text;
    // False means that no item had a value; out is then empty.
    return !out.isEmpty();
}
