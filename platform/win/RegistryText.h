// The text form of a registry tree as kept on disk: readable by a person, exact for every value.
#pragma once

#include "platform/win/RegistryNode.h"

#include <QByteArray>
#include <QString>

#include <optional>

// First line of every registry file.
inline constexpr char kRegistryTextHeader[] = "REGISTRY-STORE 1";

// Writes the whole tree: a "[key\path]" line per key, then one line per value:
//   "name"=dword:0000002a   "name"=qword:...   "name"="text"   "name"=hex:01,ff
// and "name"=hex(<type>):... for any other type or for bytes that no shorter form
// reproduces exactly.
QByteArray SerializeRegistryText(const RegistryNode& root);

// Reads text made by SerializeRegistryText (blank lines and lines starting with ';' are
// skipped). Nothing, and a message naming the line, when the text is not well formed.
std::optional<RegistryNode> ParseRegistryText(const QByteArray& text, QString* error);
