// Lookup and editing of the in-memory registry tree.
#include "platform/win/RegistryNode.h"

#include <algorithm>

namespace {

// Looks up, adds and removes keys and values by scanning plain vectors with a case-insensitive
// comparison, so a lookup costs time in proportion to the siblings it passes. Text paths go
// through SplitRegistryPath first, and the resulting name list is then walked one level at a time
// by find or ensure. Pointers and references handed out point into those vectors, so adding or
// removing siblings can invalidate them.
bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The limit is below 0x20: a tab (0x09) is refused, a space (0x20) and 0x7f pass.
bool HasControlCharacter(const QString& s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x20; });
}

} // namespace

RegistryNode::RegistryNode(const RegistryNode& other)
    : m_name(other.m_name), m_values(other.m_values)
{
    // Each pair is a key copied without its children yet; the reserve keeps the addresses of
    // the copies stable while their own children are added.
    std::vector<std::pair<const RegistryNode*, RegistryNode*>> pending{{&other, this}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        to->m_children.reserve(from->m_children.size());
        for (const RegistryNode& c : from->m_children) {
            RegistryNode& copy = to->m_children.emplace_back(c.m_name);
            copy.m_values = c.m_values;
            pending.emplace_back(&c, &copy);
        }
    }
}

RegistryNode& RegistryNode::operator=(const RegistryNode& other)
{
    // The full copy is made before the old tree is let go, so assigning a node from one of its own
    // descendants works.
    if (this != &other)
        *this = RegistryNode(other);
    return *this;
}

RegistryNode::~RegistryNode()
{
    // Children are taken out of their parents before they go, so no destructor below this one
    // finds children of its own.
    std::vector<RegistryNode> pending = std::move(m_children);
    while (!pending.empty()) {
        // Moved out first, since the pushes below may reallocate pending and would leave a
        // reference to its last element dangling.
        RegistryNode last = std::move(pending.back());
        pending.pop_back();
        for (RegistryNode& c : last.m_children)
            pending.push_back(std::move(c));
        last.m_children.clear();
    }
}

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

// Stops at the first name with no match; an empty path gives this node itself, which is how the
// root is addressed.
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

// Creates the missing levels on the way down, intermediate ones included; an empty path returns
// this node.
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
    // Names are one more than separators: 512 names have 511 and pass, 512 separators mean 513
    // names and fail. Counting before the split avoids building a huge list for a path that is
    // refused.
    if (QStringView(path).sliced(begin, end - begin).count(u'\\') >= kMaxKeyDepth)
        return std::nullopt;
    const QStringList parts = path.mid(begin, end - begin).split(u'\\');
    // Two backslashes in a row inside the path leave an empty part here.
    for (const QString& p : parts)
        if (p.isEmpty() || p.size() > kMaxKeyNameLength || HasControlCharacter(p))
            return std::nullopt;
    return parts;
}

// An empty name passes, unlike an empty key name.
bool IsValidValueName(const QString& name) {
    return name.size() <= kMaxValueNameLength && !HasControlCharacter(name);
}
