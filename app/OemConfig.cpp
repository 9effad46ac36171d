// Deciphers and parses the OEM file into OemConfig.
#include "app/OemConfig.h"
#include "platform/win/FileByName.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QFile>

namespace {

// Turns an enciphered XML file into an OemConfig, or into a fixed English text that says why it
// could not. ReadOemFile loads and deciphers the bytes and hands the plaintext to
// ParseOemDocument, which checks the root element and reads its switches. ReadOemElements then
// sends each child to a reader by its tag name, and all these readers add to the same OemConfig.
// Problems with the file, the deciphering, the XML or the root are fatal, while an unusable item
// below the root is skipped. The root switches have to be set before the children are read,
// because one of them decides whether a child element counts.
const char* const BadFileText = "The exml file is corrupted.";

// The empty optional is what marks the failure; the text only explains it.
OemReadResult Fatal(const char* text)
{
    return OemReadResult{std::nullopt, QString::fromLatin1(text)};
}

// A missing attribute and an empty one both come back as an empty string, so readers that must
// tell them apart also ask hasAttribute.
QString Attribute(const QDomElement& element, const char* name)
{
    return element.attribute(QString::fromLatin1(name));
}

void ReadOemElement(const QDomElement& element, OemConfig& config)
{
    // An empty or missing attribute leaves the field as it was, so with several such elements the
    // last non-empty value stands.
    const auto take = [&](const char* name, QString& field) {
        const QString value = Attribute(element, name);
        if (!value.isEmpty())
            field = value;
    };
    take("app", config.app);
    take("appdisplay", config.appDisplay);
    take("company", config.company);
    take("url", config.url);
    take("display", config.display);
    // Needs both takes above to have run: the address stands in only when no display text was
    // given.
    if (config.display.isEmpty() && !config.url.isEmpty())
        config.display = config.url;
    take("ver", config.versionPrefix);
    take("tel", config.tel);
    take("email", config.email);
    take("apptmr", config.appTrademark);
    take("companytmr", config.companyTrademark);
    take("camerasidebar", config.cameraSidebar);

    QString library = Attribute(element, "pelmora");
    if (!library.isEmpty())
        config.pelmoraLibrary = OemLibraryFileName(library);
    library = Attribute(element, "varnest");
    if (!library.isEmpty())
        config.varnestLibrary = OemLibraryFileName(library);

    const QString style = Attribute(element, "uistyle");
    if (!style.isEmpty()) {
        // An unknown style name keeps the earlier value, or leaves it unset.
        if (auto code = UiStyleCode(style))
            config.uiStyle = code;
    }
    const QString sam = Attribute(element, "uvcsam");
    if (!sam.isEmpty()) {
        bool ok = false;
        // The text is read as hexadecimal, so "1F" gives 31. Text that is not a number, or does
        // not fit in 32 bits, changes nothing.
        const uint32_t value = sam.toUInt(&ok, 16);
        if (ok)
            config.uvcSam = value;
    }
    // Once the attribute has text, the flag is assigned either way: "false", or a word that is not
    // a flag, turns it off again.
    if (!Attribute(element, "showcompanyonmainwindow").isEmpty())
        config.showCompanyOnMainWindow = IsOemFlagText(Attribute(element, "showcompanyonmainwindow"));
    if (!Attribute(element, "showappdisplayonmainwindow").isEmpty())
        config.showAppDisplayOnMainWindow =
            IsOemFlagText(Attribute(element, "showappdisplayonmainwindow"));
}

// Adds the lang/val pairs of element's children to titles; a language already
// present keeps its first title.
void ReadLanguageTitles(const QDomElement& element, std::map<QString, QString>& titles)
{
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const QString lang = Attribute(child, "lang");
        // The title is stored as hex digits; a malformed one decodes to empty and the test below
        // drops the pair.
        const QString title = DecodeHexUtf16(Attribute(child, "val"));
        if (!lang.isEmpty() && !title.isEmpty())
            titles.emplace(lang, title);
    }
}

void ReadExtraElement(const QDomElement& element, OemConfig& config)
{
    ExtraEntry entry;
    const bool hasX86 = element.hasAttribute(QStringLiteral("x86"));
    const bool hasX64 = element.hasAttribute(QStringLiteral("x64"));
    entry.x86Path = Attribute(element, "x86");
    entry.x64Path = Attribute(element, "x64");
    const QString title = Attribute(element, "title");
    // An entry needs a title and at least one of the two path attributes. Presence is what counts
    // here, so a path may be present yet empty.
    if (title.isEmpty() || (!hasX86 && !hasX64))
        return;
    // Goes in before the children are read: since the first title of a language wins, a child with
    // lang "en" cannot replace it. Unlike the children's values, this title is plain text, not
    // hex.
    entry.titles.emplace(QStringLiteral("en"), title);
    ReadLanguageTitles(element, entry.titles);
    config.extras.push_back(std::move(entry));
}

void ReadCameraPaneElement(const QDomElement& element, OemConfig& config)
{
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        // Ids are kept in file order, and a group named twice is listed twice.
        if (auto id = CameraGroupId(Attribute(child, "e")))
            config.hiddenCameraGroups.push_back(*id);
    }
}

void ReadUvcElement(const QDomElement& element, OemConfig& config)
{
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const QString pidvid = Attribute(child, "pidvid");
        // The name must be present but may be empty; the pidvid must have text.
        if (!pidvid.isEmpty() && child.hasAttribute(QStringLiteral("name")))
            config.uvcNames.push_back({pidvid, Attribute(child, "name")});
    }
}

} // namespace

bool IsOemFlagText(const QString& text)
{
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
           text == QLatin1String("1");
}

QString DecodeHexUtf16(const QString& hex)
{
    // Four digits make one UTF-16 unit, so any other length cannot be whole.
    if (hex.isEmpty() || hex.size() % 4 != 0)
        return {};
    const auto digit = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            return u - '0';
        if (u >= 'a' && u <= 'f')
            return u - 'a' + 10;
        if (u >= 'A' && u <= 'F')
            return u - 'A' + 10;
        return -1;
    };
    QString text;
    text.reserve(hex.size() / 4);
    for (qsizetype i = 0; i < hex.size(); i += 4) {
        int d[4];
        for (int k = 0; k < 4; ++k) {
            d[k] = digit(hex[i + k]);
            // One bad digit discards the whole text, including the units already decoded.
            if (d[k] < 0)
                return {};
        }
        // Two bytes, low byte first.
        text.append(QChar(char16_t((d[0] << 4 | d[1]) | (d[2] << 4 | d[3]) << 8)));
    }
    return text;
}

QString OemLibraryFileName(const QString& name)
{
    // A dot anywhere in the name counts as an extension, and the name is then used unchanged.
    if (name.contains(QLatin1Char('.')))
        return name;
    return QStringLiteral("lib") + name + QStringLiteral(".so");
}

std::optional<int> UiStyleCode(const QString& name)
{
    // The position in this array is the code: "windows" is 0, "aqua" 5 and "vs97" 10. Inserting or
    // reordering names changes the codes that follow. The match is case-sensitive.
    static const char* const names[] = {"windows", "windows7",      "vs2008", "lunablue",
                                        "obsidianblack", "aqua",    "silver", "vs2005",
                                        "office2003",    "officexp", "vs97"};
    for (int code = 0; code < int(std::size(names)); ++code) {
        if (name == QLatin1String(names[code]))
            return code;
    }
    return std::nullopt;
}

std::optional<int> CameraGroupId(const QString& name)
{
    // The ids are written out, so the order of the rows does not matter, but each id must stay
    // with its name.
    static const std::pair<const char*, int> groups[] = {
        {"bitdepth", 2},     {"whitebalance", 3}, {"coloradjust", 4}, {"power", 5},
        {"framerate", 6},    {"color", 7},        {"flip", 8},        {"rotate", 9},
        {"sampling", 10},    {"roi", 11},         {"bin", 12},        {"histogram", 13},
        {"dfc", 14},         {"bl", 15},          {"livestack", 16},  {"cool", 17},
        {"misc", 18},        {"preset", 19},      {"bps", 20},        {"format", 21},
        {"cg", 22},          {"blackbalance", 23}, {"pixelformat", 24}, {"ffc", 25},
        {"usm", 26},         {"focus", 27},       {"nr", 28},         {"heat", 29},
        {"codec", 30},       {"lightsource", 31},
    };
    for (const auto& [groupName, id] : groups) {
        if (name == QLatin1String(groupName))
            return id;
    }
    return std::nullopt;
}

void ReadOemElements(const QDomElement& root, OemConfig& config)
{
    // Elements may come in any order and repeat; repeated ones add to or override what earlier
    // ones set. Unknown tags fall through.
    for (QDomElement child = root.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const QString name = child.tagName();
        if (name == QLatin1String("oem"))
            ReadOemElement(child, config);
        else if (name == QLatin1String("title"))
            ReadLanguageTitles(child, config.titles);
        else if (name == QLatin1String("extra"))
            ReadExtraElement(child, config);
        else if (name == QLatin1String("camerapane"))
            ReadCameraPaneElement(child, config);
        else if (name == QLatin1String("uvc") && !config.astronomy)
            ReadUvcElement(child, config);
    }
}

OemReadResult ParseOemDocument(const QByteArray& plaintext)
{
    // QDomDocument neither validates nor fetches external entities.
    QDomDocument document;
    if (!document.setContent(plaintext))
        return Fatal("Failed to parse the exml file, loadXML error.");
    const QDomElement root = document.documentElement();
    if (root.isNull() || root.tagName() != QLatin1String("orbelund"))
        return Fatal("Bad syntax in the exml file.");
    // Compared as text, so "2.0" is refused too.
    if (Attribute(root, "version") != QLatin1String("2"))
        return Fatal("Bad version of the exml file.");

    OemConfig config;
    // Must be set before ReadOemElements runs, which ignores the uvc element when this is on.
    config.astronomy = IsOemFlagText(Attribute(root, "ascom"));
    config.varnest = IsOemFlagText(Attribute(root, "varnest"));
    config.rtpOverRtsp = IsOemFlagText(Attribute(root, "rtpoverrtsp"));
    config.uvc = IsOemFlagText(Attribute(root, "uvc"));
    config.updateUrl = Attribute(root, "rvupdate");
    ReadOemElements(root, config);
    return OemReadResult{std::move(config), {}};
}

OemReadResult ReadOemFile(const QString& path, const OemKeyRecord& key)
{
    if (path.isEmpty())
        return Fatal("the exml file is missing.");
    QFile file;
    if (!OpenFileByName(file, path, QIODevice::ReadOnly))
        return Fatal("The exml file is missing.");
    const qint64 size = file.size();
    // Checked before reading, so an oversized file is not loaded into memory. Exactly 1048576
    // bytes still passes.
    if (size < 1 || size > MaxOemFileBytes)
        return Fatal(BadFileText);
    const QByteArray cipher = file.readAll();
    // A short read is refused here rather than passed on to the deciphering.
    if (cipher.size() != size)
        return Fatal("Failed to read the exml file.");

    std::vector<uint8_t> plain;
    // The key record is passed as its raw bytes. A nonzero result or an empty plaintext gives the
    // same message as a bad size.
    if (DecipherOemFile(reinterpret_cast<const uint8_t*>(cipher.constData()), size_t(cipher.size()),
                        reinterpret_cast<const uint8_t*>(&key), sizeof key, plain) != 0 ||
        plain.empty())
        return Fatal(BadFileText);
    return ParseOemDocument(
        QByteArray(reinterpret_cast<const char*>(plain.data()), qsizetype(plain.size())));
}
