// The OEM configuration file: edition, switches and branding read at start-up.
#pragma once

#include "app/RsaPublic.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

class QDomElement;

// A program offered under the fifth top-level menu.
struct ExtraEntry {
    QString x86Path;
    QString x64Path;
    std::map<QString, QString> titles; // language name → title; "en" always present
};

struct UvcCameraName {
    QString pidvid;
    QString name;
};

// Everything the OEM file can set. Unset texts are empty; their defaults are
// applied by the start-up code, which knows the edition.
struct OemConfig {
    // root attributes
    bool astronomy = false; // "ascom"
    bool varnest = false;
    bool rtpOverRtsp = false;
    bool uvc = false;
    QString updateUrl; // "rvupdate"

    // <oem> attributes
    QString app;
    QString appDisplay;
    QString company;
    QString url;
    QString display;
    QString versionPrefix; // "ver"
    QString pelmoraLibrary; // with the extension added
    QString varnestLibrary;
    QString tel;
    QString email;
    QString appTrademark;
    QString companyTrademark;
    std::optional<int> uiStyle;
    std::optional<uint32_t> uvcSam;
    bool showCompanyOnMainWindow = false;
    bool showAppDisplayOnMainWindow = false;
    QString cameraSidebar;

    std::map<QString, QString> titles; // language → window title, first one wins
    std::vector<ExtraEntry> extras;
    std::vector<int> hiddenCameraGroups;
    std::vector<UvcCameraName> uvcNames;
};

// The outcome of reading the file: the configuration, or the fixed English
// text of the fatal message that ends the program.
struct OemReadResult {
    std::optional<OemConfig> config;
    QString fatalMessage;
};

// Largest OEM file accepted, in bytes.
constexpr qint64 MaxOemFileBytes = 1048576;

// Reads and deciphers the file at path with the key and parses it.
OemReadResult ReadOemFile(const QString& path, const OemKeyRecord& key);
// Parses a deciphered document (the steps after deciphering).
OemReadResult ParseOemDocument(const QByteArray& plaintext);

// The elements below the root; none fails, unknown items are skipped.
void ReadOemElements(const QDomElement& root, OemConfig& config);

// "true" in any letter case, or exactly "1".
bool IsOemFlagText(const QString& text);
// Little-endian UTF-16 from hex digits; empty for a bad length or digit.
QString DecodeHexUtf16(const QString& hex);
// A library base name gets the platform's shared-library form when it has no
// extension: "name" → "libname.so".
QString OemLibraryFileName(const QString& name);
// Style code of a UI style name, or nothing for an unknown name.
std::optional<int> UiStyleCode(const QString& name);
// Id of a camera-pane group name, or nothing for an unknown name.
std::optional<int> CameraGroupId(const QString& name);
