// Writing and strict reading of the registry file text.
#include "platform/win/RegistryText.h"

#include <QHash>
#include <QStringDecoder>

#include <utility>
#include <vector>

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendQuoted(QByteArray& out, const QString& s) {
    out += '"';
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        if (c == u'"' || c == u'\\') {
            out += '\\';
            out += char(c);
        } else if (c == u'\n') {
            out += "\\n";
        } else if (c == u'\r') {
            out += "\\r";
        } else if (c == u'\t') {
            out += "\\t";
        } else if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            out += s.mid(i, 2).toUtf8();
            ++i;
        } else if (c < 0x20 || c == 0x7f || QChar::isSurrogate(c)) {
            // Control characters and unpaired surrogates have no UTF-8 form of their own.
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += kHexDigits[(c >> shift) & 0xf];
        } else {
            out += QString(QChar(c)).toUtf8();
        }
    }
    out += '"';
}

void AppendHexBytes(QByteArray& out, const QByteArray& data) {
    out.reserve(out.size() + data.size() * 3);
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (i > 0)
            out += ',';
        const auto b = uint8_t(data.at(i));
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 0xf];
    }
}

void AppendFixedHex(QByteArray& out, uint64_t v, int digits) {
    for (int i = digits - 1; i >= 0; --i)
        out += kHexDigits[(v >> (i * 4)) & 0xf];
}

void AppendValue(QByteArray& out, const RegistryValue& v) {
    if (const auto d = v.toDword()) {
        out += "dword:";
        AppendFixedHex(out, *d, 8);
    } else if (const auto q = v.toQword()) {
        out += "qword:";
        AppendFixedHex(out, *q, 16);
    } else if (const auto s = v.toString(); s && RegistryValue::fromString(*s) == v) {
        AppendQuoted(out, *s);
    } else if (v.type == REG_BINARY) {
        out += "hex:";
        AppendHexBytes(out, v.data);
    } else {
        out += "hex(" + QByteArray::number(v.type) + "):";
        AppendHexBytes(out, v.data);
    }
}

void AppendKey(QByteArray& out, const QByteArray& path, const RegistryNode& node)
{
    out += '[' + path + "]\n";
    for (const RegistryNamedValue& nv : node.values()) {
        AppendQuoted(out, nv.name);
        out += '=';
        AppendValue(out, nv.value);
        out += '\n';
    }
}

// Depth first with a list of its own, and one path buffer that grows and shrinks by a name at
// a time, so the work follows the size of the tree however deep it is. A key is written when
// it holds values or has no subkeys: a key between others is made again by the lines of its
// subkeys, and writing its path too would make the text grow with the square of the depth.
// The root is written only when it holds values.
void AppendTree(QByteArray& out, const RegistryNode& root)
{
    if (!root.values().empty())
        AppendKey(out, QByteArray(), root);
    struct Level {
        const RegistryNode* node;
        size_t next;
        qsizetype pathLength;
    };
    QByteArray path;
    std::vector<Level> levels{{&root, 0, 0}};
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.node->children().size()) {
            levels.pop_back();
            continue;
        }
        const RegistryNode& child = level.node->children()[level.next++];
        path.truncate(level.pathLength);
        if (levels.size() > 1)
            path += '\\';
        path += child.name().toUtf8();
        if (!child.values().empty() || child.children().empty())
            AppendKey(out, path, child);
        levels.push_back({&child, 0, path.size()}); // level is not used past this point
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<uint64_t> ParseFixedHex(QByteArrayView s, qsizetype digits) {
    if (s.size() != digits)
        return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        const int h = HexValue(c);
        if (h < 0)
            return std::nullopt;
        v = (v << 4) | uint64_t(h);
    }
    return v;
}

// "xx,xx,...": the byte count is known from the length before anything is allocated.
std::optional<QByteArray> ParseHexBytes(QByteArrayView s) {
    if (s.isEmpty())
        return QByteArray();
    if ((s.size() + 1) % 3 != 0)
        return std::nullopt;
    const qsizetype count = (s.size() + 1) / 3;
    QByteArray out(count, '\0');
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype at = i * 3;
        const int hi = HexValue(s[at]);
        const int lo = HexValue(s[at + 1]);
        if (hi < 0 || lo < 0 || (i + 1 < count && s[at + 2] != ','))
            return std::nullopt;
        out[i] = char((hi << 4) | lo);
    }
    return out;
}

// Reads a quoted text starting at s[pos] == '"'; pos ends after the closing quote.
std::optional<QString> ParseQuoted(const QString& s, qsizetype& pos) {
    if (pos >= s.size() || s.at(pos) != u'"')
        return std::nullopt;
    QString out;
    for (++pos; pos < s.size(); ++pos) {
        const QChar c = s.at(pos);
        if (c == u'"') {
            ++pos;
            return out;
        }
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (++pos >= s.size())
            return std::nullopt;
        const char16_t e = s.at(pos).unicode();
        switch (e) {
        case u'"':
        case u'\\':
            out += QChar(e);
            break;
        case u'n':
            out += u'\n';
            break;
        case u'r':
            out += u'\r';
            break;
        case u't':
            out += u'\t';
            break;
        case u'u': {
            if (pos + 4 >= s.size())
                return std::nullopt;
            const auto v = ParseFixedHex(s.mid(pos + 1, 4).toLatin1(), 4);
            if (!v)
                return std::nullopt;
            out += QChar(char16_t(*v));
            pos += 4;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<RegistryValue> ParseValueData(const QString& text) {
    const QByteArray latin = text.toLatin1();
    const QByteArrayView s(latin);
    if (text.startsWith(u'"')) {
        qsizetype pos = 0;
        const auto str = ParseQuoted(text, pos);
        if (!str || pos != text.size())
            return std::nullopt;
        return RegistryValue::fromString(*str);
    }
    // Every other form is plain ASCII; anything else is damage.
    if (QString::fromLatin1(latin) != text)
        return std::nullopt;
    if (s.startsWith("dword:")) {
        const auto v = ParseFixedHex(s.sliced(6), 8);
        return v ? std::optional(RegistryValue::fromDword(uint32_t(*v))) : std::nullopt;
    }
    if (s.startsWith("qword:")) {
        const auto v = ParseFixedHex(s.sliced(6), 16);
        return v ? std::optional(RegistryValue::fromQword(*v)) : std::nullopt;
    }
    if (s.startsWith("hex:")) {
        const auto b = ParseHexBytes(s.sliced(4));
        return b ? std::optional(RegistryValue::fromBinary(*b)) : std::nullopt;
    }
    if (s.startsWith("hex(")) {
        const qsizetype close = s.indexOf(')');
        if (close < 5 || close > 14 || close + 1 >= s.size() || s[close + 1] != ':')
            return std::nullopt;
        bool ok = false;
        const qulonglong type = s.sliced(4, close - 4).toULongLong(&ok, 10);
        if (!ok || type > 0xffffffffu)
            return std::nullopt;
        const auto b = ParseHexBytes(s.sliced(close + 2));
        if (!b)
            return std::nullopt;
        return RegistryValue{uint32_t(type), *b};
    }
    return std::nullopt;
}

QString WithoutCarriageReturn(const QString& line)
{
    return line.endsWith(u'\r') ? line.chopped(1) : line;
}

// The line number a text that says it ends with the end line was cut at, or 0 when it is whole
// (or never said so). Lines added by hand after the end line do not make it damaged; a text cut
// inside the note itself holds nothing but part of it.
qsizetype CutShortAt(const QStringList& lines)
{
    const QLatin1String note(kRegistryWholeNote);
    bool noted = false;
    bool ended = false;
    qsizetype last = 0; // the last line with anything on it, counted from 1
    QString lastText;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = WithoutCarriageReturn(lines.at(i));
        if (line.isEmpty())
            continue;
        noted = noted || line == note;
        ended = ended || (noted && line == QLatin1String(kRegistryEndLine));
        last = i + 1;
        lastText = line;
    }
    if (noted)
        return ended ? 0 : last;
    // The header without its line end: every file ever written ends its lines.
    if (lines.size() == 1)
        return 1;
    // Only the beginning of the note after the header, with no line end after it: the rest of
    // the file is gone. (Text written by hand ends its lines.)
    const bool partOfNote =
        last == 2 && lines.size() == 2 && note.startsWith(lastText) && lastText != note;
    return partOfNote ? last : 0;
}

} // namespace

QByteArray SerializeRegistryText(const RegistryNode& root) {
    QByteArray out = QByteArray(kRegistryTextHeader) + '\n' + kRegistryWholeNote + '\n';
    AppendTree(out, root);
    out += kRegistryEndLine;
    out += '\n';
    return out;
}

std::optional<RegistryNode> ParseRegistryText(const QByteArray& text, QString* error,
                                              QStringList* dropped) {
    auto fail = [&](qsizetype line, const QString& what) -> std::optional<RegistryNode> {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(line).arg(what);
        return std::nullopt;
    };

    // Each line is text of its own: bytes that are not UTF-8 cost the line they are on (a value,
    // or a key with its values), not the whole file.
    QStringList lines;
    std::vector<bool> notText;
    for (const QByteArray& bytes : text.split('\n')) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString line = decoder.decode(bytes);
        notText.push_back(decoder.hasError());
        lines << std::move(line); // U+FFFD in place of the odd bytes, for naming it only
    }
    if (lines.isEmpty() || notText.front() ||
        lines.first().trimmed() != QLatin1String(kRegistryTextHeader))
        return fail(1, QStringLiteral("missing header"));
    if (const qsizetype cut = CutShortAt(lines); cut > 0)
        return fail(cut, QStringLiteral("the file was cut short: its end line is missing"));

    // Keys are gathered in a flat table with hashed names first, so that many keys or values
    // side by side cost no search along their siblings, and the tree is made once at the end.
    struct Key {
        QString name;
        std::vector<RegistryNamedValue> values;
        std::vector<qsizetype> children;
    };
    std::vector<Key> keys(1);                                  // the root
    QHash<std::pair<qsizetype, QString>, qsizetype> keyByName; // (parent, folded name)
    QHash<std::pair<qsizetype, QString>, size_t> valueByName;  // (key, folded name)
    qsizetype current = -1;
    QString currentPath;       // the key the values below belong to, as written
    bool skippingKey = false;  // its name is not text: its values go with it
    auto drop = [&](const QString& what) {
        if (dropped)
            dropped->append(what);
    };
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (notText[size_t(i)]) {
            if (line.startsWith(u'[')) {
                skippingKey = true;
                drop(line.endsWith(u']') ? line.mid(1, line.size() - 2) : line.mid(1));
            } else if (!skippingKey) {
                qsizetype pos = 0;
                const auto name = ParseQuoted(line, pos);
                const QString valueName = name ? *name : line;
                drop(currentPath.isEmpty() ? valueName : currentPath + u'\\' + valueName);
            }
            continue;
        }
        if (line.startsWith(u'[')) {
            skippingKey = false;
            if (!line.endsWith(u']'))
                return fail(i + 1, QStringLiteral("unterminated key line"));
            const QString pathText = line.mid(1, line.size() - 2);
            currentPath = pathText;
            const auto path = SplitRegistryPath(pathText);
            if (!path && pathText.count(u'\\') >= kMaxKeyDepth)
                return fail(i + 1,
                            QStringLiteral("key path deeper than %1 levels").arg(kMaxKeyDepth));
            if (!path)
                return fail(i + 1, QStringLiteral("invalid key path"));
            current = 0;
            for (const QString& part : *path) {
                const std::pair<qsizetype, QString> id{current, part.toCaseFolded()};
                const auto found = keyByName.constFind(id);
                if (found != keyByName.cend()) {
                    current = *found;
                    continue;
                }
                const auto added = qsizetype(keys.size());
                keys.push_back({part, {}, {}});
                keys[size_t(current)].children.push_back(added);
                keyByName.insert(id, added);
                current = added;
            }
            continue;
        }
        if (skippingKey)
            continue;
        if (current < 0)
            return fail(i + 1, QStringLiteral("value before any key"));
        qsizetype pos = 0;
        const auto name = ParseQuoted(line, pos);
        if (!name || !IsValidValueName(*name))
            return fail(i + 1, QStringLiteral("invalid value name"));
        if (pos >= line.size() || line.at(pos) != u'=')
            return fail(i + 1, QStringLiteral("missing '='"));
        auto value = ParseValueData(line.mid(pos + 1));
        if (!value)
            return fail(i + 1, QStringLiteral("invalid value data"));
        // A name given twice keeps the case of its first line and the data of its last.
        std::vector<RegistryNamedValue>& values = keys[size_t(current)].values;
        const std::pair<qsizetype, QString> id{current, name->toCaseFolded()};
        if (const auto found = valueByName.constFind(id); found != valueByName.cend()) {
            values[*found].value = std::move(*value);
        } else {
            valueByName.insert(id, values.size());
            values.push_back({*name, std::move(*value)});
        }
    }

    // Every key comes after its parent in the table: made from the last one back, each finds
    // its subkeys complete.
    std::vector<RegistryNode> made(keys.size());
    for (size_t k = keys.size(); k-- > 0;) {
        std::vector<RegistryNode> children;
        children.reserve(keys[k].children.size());
        for (const qsizetype c : keys[k].children)
            children.push_back(std::move(made[size_t(c)]));
        made[k] =
            RegistryNode(std::move(keys[k].name), std::move(keys[k].values), std::move(children));
    }
    return std::move(made.front());
}
