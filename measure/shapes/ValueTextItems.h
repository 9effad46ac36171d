// Composes a shape's value text from its items: bare values, or "caption: value" lines when the
// label shows more than one item.
#pragma once

#include <QString>

#include <cstdint>

class ValueTextItems {
public:
    explicit ValueTextItems(uint64_t labelFlags);

    // Appends one item; an empty value adds nothing.
    void Add(const char* captionKey, const QString& value);
    bool Take(QString& out) const;

private:
    bool m_multi;
    QString m_text;
};
