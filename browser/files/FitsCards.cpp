// Raw FITS header cards: reading up to END and the checks of a tile-compressed image header.
#include "browser/files/FitsCards.h"

#include <cstdio>
#include <memory>

namespace {

constexpr size_t kCardBytes = 80;
constexpr size_t kBlockBytes = 2880;
constexpr int kMaxBlocks = 1000;

struct FitsCardsFileClose {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

// The card's name as the FITS library reads it: the first eight characters up to the first
// blank or "=", so that "ZIMAGE ." counts as a ZIMAGE card here as it does there.
std::string Keyword(const std::string& card)
{
    const std::string field = card.substr(0, 8);
    return field.substr(0, field.find_first_of(" ="));
}

// The value field of the one "KEYWORD = value / comment" card of that name;
// nothing when there is none, more than one (the library may meet either,
// depending on where its search starts) or no value.
std::optional<std::string> ValueField(const std::vector<std::string>& cards,
                                      const std::string& keyword)
{
    const std::string* found = nullptr;
    for (const std::string& card : cards) {
        if (Keyword(card) != keyword)
            continue;
        if (found)
            return std::nullopt;
        found = &card;
    }
    if (!found || found->size() <= 10 || (*found)[8] != '=' || (*found)[9] != ' ')
        return std::nullopt;
    return found->substr(10);
}

bool HasCard(const std::vector<std::string>& cards, const std::string& keyword)
{
    for (const std::string& card : cards) {
        if (Keyword(card) == keyword)
            return true;
    }
    return false;
}

std::optional<std::string> StringValue(const std::vector<std::string>& cards,
                                       const std::string& keyword)
{
    const auto field = ValueField(cards, keyword);
    if (!field)
        return std::nullopt;
    const size_t open = field->find('\'');
    const size_t close = open == std::string::npos ? open : field->find('\'', open + 1);
    if (close == std::string::npos)
        return std::nullopt;
    std::string text = field->substr(open + 1, close - open - 1);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace

std::optional<std::vector<std::string>> ReadFitsHeaderCards(const std::string& path, int64_t offset)
{
    std::unique_ptr<std::FILE, FitsCardsFileClose> file(std::fopen(path.c_str(), "rb"));
    if (!file || offset < 0 || fseeko(file.get(), off_t(offset), SEEK_SET) != 0)
        return std::nullopt;
    std::vector<std::string> cards;
    char block[kBlockBytes];
    for (int b = 0; b < kMaxBlocks; ++b) {
        if (std::fread(block, 1, kBlockBytes, file.get()) != kBlockBytes)
            return std::nullopt;
        for (size_t at = 0; at < kBlockBytes; at += kCardBytes) {
            cards.emplace_back(block + at, kCardBytes);
            if (Keyword(cards.back()) == "END")
                return cards;
        }
    }
    return std::nullopt;
}

std::optional<int64_t> FitsCardInteger(const std::vector<std::string>& cards,
                                       const std::string& keyword)
{
    const auto field = ValueField(cards, keyword);
    if (!field)
        return std::nullopt;
    size_t at = field->find_first_not_of(' ');
    if (at == std::string::npos)
        return std::nullopt;
    bool negative = false;
    if ((*field)[at] == '+' || (*field)[at] == '-')
        negative = (*field)[at++] == '-';
    int64_t value = 0;
    size_t digits = 0;
    for (; at < field->size() && (*field)[at] >= '0' && (*field)[at] <= '9'; ++at, ++digits) {
        if (value > (INT64_MAX - 9) / 10)
            return std::nullopt;
        value = value * 10 + ((*field)[at] - '0');
    }
    const size_t rest = field->find_first_not_of(' ', at);
    if (digits == 0 || (rest != std::string::npos && (*field)[rest] != '/'))
        return std::nullopt;
    return negative ? -value : value;
}

bool TileCompressionHeaderIsSound(const std::vector<std::string>& cards)
{
    if (!HasCard(cards, "ZIMAGE"))
        return true; // not a compressed image
    const auto image = ValueField(cards, "ZIMAGE");
    const size_t flag = image ? image->find_first_not_of(' ') : std::string::npos;
    if (flag == std::string::npos || ((*image)[flag] != 'T' && (*image)[flag] != 'F'))
        return false;
    if ((*image)[flag] == 'F')
        return true;
    const auto bitpix = FitsCardInteger(cards, "ZBITPIX");
    if (!bitpix || (*bitpix != 8 && *bitpix != 16 && *bitpix != 32 && *bitpix != 64 &&
                    *bitpix != -32 && *bitpix != -64))
        return false;
    const auto axes = FitsCardInteger(cards, "ZNAXIS");
    if (!axes || *axes < 1 || *axes > 999)
        return false;
    for (int64_t n = 1; n <= *axes; ++n) {
        const std::string index = std::to_string(n);
        const auto length = FitsCardInteger(cards, "ZNAXIS" + index);
        if (!length || *length <= 0)
            return false;
        // Without the card the tile is the first axis whole, then single rows.
        if (HasCard(cards, "ZTILE" + index)) {
            const auto tile = FitsCardInteger(cards, "ZTILE" + index);
            if (!tile || *tile <= 0)
                return false;
        }
    }
    // RICE takes its block size and bytes per pixel from ZVAL1 and ZVAL2
    // whatever their ZNAME cards say, and divides by them.
    const auto method = StringValue(cards, "ZCMPTYPE");
    if (!method)
        return false;
    if (*method == "RICE_1" || *method == "RICE_ONE") {
        if (HasCard(cards, "ZVAL1")) {
            const auto blockSize = FitsCardInteger(cards, "ZVAL1");
            if (!blockSize || *blockSize <= 0 || *blockSize > 1 << 20)
                return false;
        }
        if (HasCard(cards, "ZVAL2")) {
            const auto bytes = FitsCardInteger(cards, "ZVAL2");
            if (!bytes || (*bytes != 1 && *bytes != 2 && *bytes != 4 && *bytes != 8))
                return false;
        }
    }
    return true;
}

bool CompressedImageExtensionIsSound(const std::vector<std::string>& cards, int64_t dataBytes)
{
    if (cards.empty() || Keyword(cards.front()) != "XTENSION")
        return false;
    // A header is printable ASCII; the library stops parsing at any other byte and then
    // allocates from values it never read.
    for (const std::string& card : cards)
        for (const char c : card)
            if (c < 0x20 || c > 0x7E)
                return false;
    const auto kind = StringValue(cards, "XTENSION");
    const auto image = ValueField(cards, "ZIMAGE");
    const size_t flag = image ? image->find_first_not_of(' ') : std::string::npos;
    if (!kind || *kind != "BINTABLE" || flag == std::string::npos || (*image)[flag] != 'T')
        return false;
    const auto bitpix = FitsCardInteger(cards, "BITPIX");
    const auto axes = FitsCardInteger(cards, "NAXIS");
    const auto groups = FitsCardInteger(cards, "GCOUNT");
    const auto columns = FitsCardInteger(cards, "TFIELDS");
    const auto rowBytes = FitsCardInteger(cards, "NAXIS1");
    const auto rows = FitsCardInteger(cards, "NAXIS2");
    const auto heapBytes = FitsCardInteger(cards, "PCOUNT");
    if (!bitpix || *bitpix != 8 || !axes || *axes != 2 || !groups || *groups != 1 || !columns ||
        *columns < 1 || *columns > 999 || !rowBytes || !rows || !heapBytes || *rowBytes < 0 ||
        *rows < 0 || *heapBytes < 0 || dataBytes < 0)
        return false;
    // Products and sums stay below the file's size, so none of them can overflow.
    if (*heapBytes > dataBytes || (*rows > 0 && *rowBytes > (dataBytes - *heapBytes) / *rows))
        return false;
    return TileCompressionHeaderIsSound(cards);
}
