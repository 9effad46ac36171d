// Lookup and editing of the in-memory registry tree.
#include "platform/win/RegistryNode.h"

#include <algorithm>

namespace {

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool HasControlCharacter(const QString& s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x20; });
}

} // namespace

const RegistryNode* RegistryNode::child(const QString& name) const {
    for (const RegistryNode& c : m_children)
        if (SameName(c.m_name, name))
            return &c;
    return nullptr;
}

RegistryNode* RegistryNode::child(const QString& name) {
    return const_cast<RegistryNode*>(std::as_const(*this).child(name));
}

RegistryNode& RegistryNode::ensureChild(const QString& name) {
    if (RegistryNode* c = child(name))
        return *c;
    return m_children.emplace_back(name);
}

bool RegistryNode::removeChild(const QString& name) {
    const auto it = std::find_if(m_children.begin(), m_children.end(),
                                 [&](const RegistryNode& c) { return SameName(c.m_name, name); });
    if (it == m_children.end())
        return false;
    m_children.erase(it);
    return true;
}

const RegistryValue* RegistryNode::value(const QString& name) const {
    for (const RegistryNamedValue& v : m_values)
        if (SameName(v.name, name))
            return &v.value;
    return nullptr;
}

void RegistryNode::setValue(const QString& name, RegistryValue v) {
    for (RegistryNamedValue& nv : m_values) {
        if (SameName(nv.name, name)) {
            nv.value = std::move(v);
            return;
        }
    }
    m_values.push_back({name, std::move(v)});
}

bool RegistryNode::removeValue(const QString& name) {
    const auto it =
        std::find_if(m_values.begin(), m_values.end(),
                     [&](const RegistryNamedValue& v) { return SameName(v.name, name); });
    if (it == m_values.end())
        return false;
    m_values.erase(it);
    return true;
}

void RegistryNode::clear() {
    m_children.clear();
    m_values.clear();
}

const RegistryNode* RegistryNode::find(const QStringList& path) const {
    const RegistryNode* n = this;
    for (const QString& part : path) {
        n = n->child(part);
        if (!n)
            return nullptr;
    }
    return n;
}

RegistryNode* RegistryNode::find(const QStringList& path) {
    return const_cast<RegistryNode*>(std::as_const(*this).find(path));
}

RegistryNode& RegistryNode::ensure(const QStringList& path) {
    RegistryNode* n = this;
    for (const QString& part : path)
        n = &n->ensureChild(part);
    return *n;
}

std::optional<QStringList> SplitRegistryPath(const QString& path) {
    qsizetype begin = 0;
    qsizetype end = path.size();
    while (begin < end && path.at(begin) == u'\\')
        ++begin;
    while (end > begin && path.at(end - 1) == u'\\')
        --end;
    if (begin == end)
        return QStringList{};
    const QStringList parts = path.mid(begin, end - begin).split(u'\\');
    for (const QString& p : parts)
        if (p.isEmpty() || p.size() > kMaxKeyNameLength || HasControlCharacter(p))
            return std::nullopt;
    return parts;
}

bool IsValidValueName(const QString& name) {
    return name.size() <= kMaxValueNameLength && !HasControlCharacter(name);
}
