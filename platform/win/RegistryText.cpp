// Writing and strict reading of the registry file text.
#include "platform/win/RegistryText.h"

#include <QStringDecoder>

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

void AppendNode(QByteArray& out, const RegistryNode& node, const QString& path, bool isRoot) {
    // The root is written only when it holds values; every other key is written even when
    // empty, because an empty key is still a key that exists.
    if (!isRoot || !node.values().empty()) {
        out += '[' + path.toUtf8() + "]\n";
        for (const RegistryNamedValue& nv : node.values()) {
            AppendQuoted(out, nv.name);
            out += '=';
            AppendValue(out, nv.value);
            out += '\n';
        }
    }
    for (const RegistryNode& c : node.children())
        AppendNode(out, c, isRoot ? c.name() : path + u'\\' + c.name(), false);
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

} // namespace

QByteArray SerializeRegistryText(const RegistryNode& root) {
    QByteArray out = QByteArray(kRegistryTextHeader) + '\n';
    AppendNode(out, root, QString(), true);
    return out;
}

std::optional<RegistryNode> ParseRegistryText(const QByteArray& text, QString* error) {
    auto fail = [&](qsizetype line, const char* what) -> std::optional<RegistryNode> {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(line).arg(QLatin1String(what));
        return std::nullopt;
    };

    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString all = decoder.decode(text);
    if (decoder.hasError())
        return fail(0, "not UTF-8 text");

    const QStringList lines = all.split(u'\n');
    if (lines.isEmpty() || lines.first().trimmed() != QLatin1String(kRegistryTextHeader))
        return fail(1, "missing header");

    RegistryNode root;
    RegistryNode* current = nullptr;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']'))
                return fail(i + 1, "unterminated key line");
            const auto path = SplitRegistryPath(line.mid(1, line.size() - 2));
            if (!path)
                return fail(i + 1, "invalid key path");
            current = &root.ensure(*path);
            continue;
        }
        if (!current)
            return fail(i + 1, "value before any key");
        qsizetype pos = 0;
        const auto name = ParseQuoted(line, pos);
        if (!name || !IsValidValueName(*name))
            return fail(i + 1, "invalid value name");
        if (pos >= line.size() || line.at(pos) != u'=')
            return fail(i + 1, "missing '='");
        auto value = ParseValueData(line.mid(pos + 1));
        if (!value)
            return fail(i + 1, "invalid value data");
        current->setValue(*name, std::move(*value));
    }
    return root;
}
