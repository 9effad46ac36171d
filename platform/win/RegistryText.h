// The text form of a registry tree as kept on disk: readable by a person, exact for every value.
#pragma once

#include "platform/win/RegistryNode.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// First line of every registry file.
inline constexpr char kRegistryTextHeader[] = "REGISTRY-STORE 1";
// The line after the header of every file this program writes, and the file's last line. A text
// that carries the first must hold the second after it: a file cut short at a line end is then
// told from a whole one. Both are comments, so a text without them (written before they were, or
// by hand) reads as before, and a reader that knows nothing of them skips them.
inline constexpr char kRegistryWholeNote[] =
    "; This file ends with the line \"; end of file\". A copy without it was cut short.";
inline constexpr char kRegistryEndLine[] = "; end of file";

// Writes the header and the whole-file note, the tree, and the end line. The tree: a
// "[key\path]" line per key that holds values or has no subkeys (the keys on the way to it
// exist by being named in its path), then one line per value:
//   "name"=dword:0000002a   "name"=qword:...   "name"="text"   "name"=hex:01,ff
// and "name"=hex(<type>):... for any other type or for bytes that no shorter form
// reproduces exactly.
QByteArray SerializeRegistryText(const RegistryNode& root);

// Reads text made by SerializeRegistryText (blank lines and lines starting with ';' are
// skipped); a key named again, in any case, is the same key. Nothing, and a message naming the
// line, when the text is not well formed, a key lies deeper than kMaxKeyDepth, or the text
// carries the whole-file note but does not end with the end line. A line whose bytes are not
// UTF-8 is left out with what it holds (a value, or a key with its values) and the rest is read;
// dropped (when given) receives each such value as "key\\name" and each such key by its path,
// with U+FFFD in place of the bytes that are not text.
std::optional<RegistryNode> ParseRegistryText(const QByteArray& text, QString* error,
                                              QStringList* dropped = nullptr);
