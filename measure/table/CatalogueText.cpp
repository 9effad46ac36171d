// UTF-16 to UTF-8 and back for the JSON files.
#include "measure/table/CatalogueText.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <new>
#include <stdexcept>

// Converts between QString text and UTF-8 bytes, and words a reader's exception for the user.
// Encoding is left to Qt, while decoding is done step by step here, so malformed bytes throw
// std::range_error instead of turning into replacement characters. DescribeReadError recognises
// that exception beside those of the JSON library and picks its sentence by exception type.
std::string WstringToUtf8(const QString& text)
{
    // Qt pairs the surrogates; a lone one becomes U+FFFD, so what is written always reads back.
    return text.toUtf8().toStdString();
}

QString Utf8ToWstring(const std::string& bytes)
{
    QString out;
    out.reserve(qsizetype(bytes.size()));
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const auto lead = uint8_t(bytes[i]);
        int extra = 0;
        uint32_t c = 0;
        if (lead < 0x80) {
            c = lead;
        } else if (lead < 0xC0) {
            throw std::range_error("bad conversion");
        } else if (lead < 0xE0) {
            extra = 1;
            c = lead & 0x1F;
        } else if (lead < 0xF0) {
            // The range of the lead byte tells how many bytes follow, and its low bits open the
            // value. For E2 82 AC that is 0x2, then 0x02 and 0x2C are shifted in, giving 0x20AC.
            extra = 2;
            c = lead & 0x0F;
        } else if (lead < 0xF8) {
            extra = 3;
            c = lead & 0x07;
        } else if (lead < 0xFC) {
            extra = 4;
            c = lead & 0x03;
        } else if (lead < 0xFE) {
            extra = 5;
            c = lead & 0x01;
        } else {
            throw std::range_error("bad conversion");
        }
        // i is below n here, so the subtraction cannot wrap; the test keeps the loop below from
        // reading past the end.
        if (n - i - 1 < size_t(extra))
            throw std::range_error("bad conversion");
        for (int k = 1; k <= extra; ++k) {
            const auto b = uint8_t(bytes[i + size_t(k)]);
            if ((b & 0xC0) != 0x80)
                throw std::range_error("bad conversion");
            c = (c << 6) | (b & 0x3F);
        }
        // Even the six-byte form fills only 31 bits, so c has not overflowed before this test.
        if (c > 0x10FFFF)
            throw std::range_error("bad conversion");
        i += size_t(extra) + 1;
        // QChar holds 16 bits, so 0x1F600 is stored as the pair 0xD83D, 0xDE00.
        if (c >= 0x10000) {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        } else {
            out.append(QChar(char16_t(c)));
        }
    }
    return out;
}

QString DescribeReadError(const std::exception& e, size_t textSize, const QString& fileKind)
{
    if (const auto* parse = dynamic_cast<const nlohmann::json::parse_error*>(&e)) {
        const std::string what = parse->what();
        // A position at or past the end of the text means the input ran out. The search in the
        // message relies on the JSON library's wording, as does the one for UTF-8 below.
        if (parse->byte >= textSize || what.find("unexpected end of input") != std::string::npos)
            return QStringLiteral("The file is cut short: its data ends before it is complete.");
        if (what.find("UTF-8") != std::string::npos)
            return QStringLiteral("The file holds text that is not valid UTF-8 (byte %1).")
                .arg(qulonglong(parse->byte));
        return QStringLiteral("The file is damaged at byte %1.").arg(qulonglong(parse->byte));
    }
    if (dynamic_cast<const std::range_error*>(&e))
        return QStringLiteral("The file holds a name that is not valid UTF-8 text.");
    // This is what at() throws for a missing key; it is not related to std::out_of_range.
    if (dynamic_cast<const nlohmann::json::out_of_range*>(&e))
        return QStringLiteral("The file lacks values %1 needs: it is damaged or not such a file.")
            .arg(fileKind);
    if (dynamic_cast<const nlohmann::json::type_error*>(&e))
        return QStringLiteral("The file holds values of another kind than %1 keeps there: it is "
                              "damaged or not such a file.")
            .arg(fileKind);
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return QStringLiteral("The file is too large to be read.");
    return QStringLiteral("The file is damaged: it does not read as %1.").arg(fileKind);
}
