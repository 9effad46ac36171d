// The text form of a registry tree as kept on disk: readable by a person, exact for every value.
#pragma once

#include "platform/win/RegistryNode.h"

#include <QByteArray>
#include <QString>

#include <optional>

// First line of every registry file.
inline constexpr char kRegistryTextHeader[] = "REGISTRY-STORE 1";

// Writes the whole tree: a "[key\path]" line per key that holds values or has no subkeys (the
// keys on the way to it exist by being named in its path), then one line per value:
//   "name"=dword:0000002a   "name"=qword:...   "name"="text"   "name"=hex:01,ff
// and "name"=hex(<type>):... for any other type or for bytes that no shorter form
// reproduces exactly.
QByteArray SerializeRegistryText(const RegistryNode& root);

// Reads text made by SerializeRegistryText (blank lines and lines starting with ';' are
// skipped); a key named again, in any case, is the same key. Nothing, and a message naming the
// line, when the text is not well formed or a key lies deeper than kMaxKeyDepth.
std::optional<RegistryNode> ParseRegistryText(const QByteArray& text, QString* error);
