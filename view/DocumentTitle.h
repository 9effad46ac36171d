// Document names of image views: URL tests, window titles and automatic names.
#pragma once

#include <QString>

#include <cstdint>

// True when the path is a URL: a scheme of at least two letters, digits, "+", "-" or "."
// followed by "://" (a drive letter or a plain path never is).
bool IsUrlPath(const QString& path);

// The window title of a document path: for a URL the path is unescaped (at most 2048
// characters), cut at the last "?" and reduced to what follows the last "/"; otherwise what
// follows the last "/" or "\". A "*" is appended when modified.
QString DocumentTitle(const QString& path, bool isUrl, bool modified);

// The window title of an image taken from a database record: the record's file name with "*"
// in front, so that it cannot be taken for a file on disk ("*" appended as well when modified);
// empty when the record names no file.
QString DatabaseDocumentTitle(const QString& fileName, bool modified);

// The name of a new unnamed document: "%04u" of the auto-name number.
QString AutoDocumentName(uint32_t number);
