// Version order and version patterns of the online updater's description.
#pragma once

#include <QString>

// True when a is older than b: dot-separated parts compared as decimal numbers (leading digits,
// 0 when none) until one differs; when either text runs out, the rests are compared as texts,
// so 1.2 is older than 1.2.1 and 4.11.2 older than 4.11.10.
bool version_less(const QString& a, const QString& b);

// Whether version matches pattern: "?" matches any one character, "*" any run of them.
bool match_version(const QString& pattern, const QString& version);

// A 32-digit hexadecimal MD5 text as its 16 bytes; false for any other text.
bool ParseMd5Text(const QString& text, uint8_t digest[16]);
