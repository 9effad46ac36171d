// UTF-16 text of the program and the UTF-8 of every JSON file it writes.
#pragma once

#include <QString>

#include <exception>
#include <string>

// UTF-8 of the text; a surrogate pair becomes one four-byte sequence, so characters outside the
// Basic Multilingual Plane survive a save and a load. Never fails.
std::string WstringToUtf8(const QString& text);
// The text of UTF-8 bytes. A stray continuation byte, a lead byte without enough continuation
// bytes (also at the end) or a value above 0x10FFFF throws std::range_error("bad conversion")
// and yields nothing. A value above 0xFFFF becomes a surrogate pair.
QString Utf8ToWstring(const std::string& bytes);

// A reader's failure in words a user can act on: a JSON text that ends early reads as a cut
// file, bytes that are not UTF-8 as such, a value missing or of another kind than fileKind
// ("a measurement table") keeps there, anything else names the place of the damage. Never the
// reader's own message: it means nothing to the user.
QString DescribeReadError(const std::exception& e, size_t textSize, const QString& fileKind);
