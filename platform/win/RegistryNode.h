// In-memory tree of registry keys and values; names compare case-insensitively and keep their case.
#pragma once

#include "platform/win/RegistryValue.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct RegistryNamedValue {
    QString name;
    RegistryValue value;
};

// Copying and destroying walk the tree with a list of their own instead of recursing, so a
// deep tree costs heap, never stack.
class RegistryNode {
public:
    explicit RegistryNode(QString name = {}) : m_name(std::move(name)) {}
    // A key made whole by a reader that has already merged names differing only in case.
    RegistryNode(QString name, std::vector<RegistryNamedValue> values,
                 std::vector<RegistryNode> children)
        : m_name(std::move(name)), m_children(std::move(children)), m_values(std::move(values))
    {
    }
    RegistryNode(const RegistryNode& other);
    RegistryNode(RegistryNode&&) noexcept = default;
    RegistryNode& operator=(const RegistryNode& other);
    RegistryNode& operator=(RegistryNode&&) noexcept = default;
    ~RegistryNode();

    const QString& name() const { return m_name; }
    const std::vector<RegistryNode>& children() const { return m_children; }
    const std::vector<RegistryNamedValue>& values() const { return m_values; }

    const RegistryNode* child(const QString& name) const;
    RegistryNode* child(const QString& name);
    // The existing child of that name, or a new one with the case given here.
    RegistryNode& ensureChild(const QString& name);
    bool removeChild(const QString& name);

    const RegistryValue* value(const QString& name) const;
    // Replaces the data of an existing value but keeps the case of its first name.
    void setValue(const QString& name, RegistryValue v);
    bool removeValue(const QString& name);
    void clear();

    const RegistryNode* find(const QStringList& path) const;
    RegistryNode* find(const QStringList& path);
    RegistryNode& ensure(const QStringList& path);

private:
    QString m_name;
    std::vector<RegistryNode> m_children;
    std::vector<RegistryNamedValue> m_values;
};

// Longest key name and value name, and deepest key, the store accepts (the Windows limits).
inline constexpr qsizetype kMaxKeyNameLength = 255;
inline constexpr qsizetype kMaxValueNameLength = 16383;
inline constexpr qsizetype kMaxKeyDepth = 512;

// Splits "Software\Corvane\X" into its key names. Leading and trailing backslashes are
// ignored, "" is the root; an empty name inside the path, a control character, an
// over-long name or more than kMaxKeyDepth names makes the path invalid.
std::optional<QStringList> SplitRegistryPath(const QString& path);
bool IsValidValueName(const QString& name);
