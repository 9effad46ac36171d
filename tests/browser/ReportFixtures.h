// Hand-made Office packages for the report tests: parts written straight into a zip archive, and
// parts read back out of one, without the report code's own package reader.
#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <string>

bool WriteZipFixture(const QString& path, const std::map<std::string, std::string>& parts);
// The part's bytes; empty when the archive or the part is missing.
QByteArray ReadZipPart(const QString& path, const std::string& name);
// The names of the archive's parts.
std::map<std::string, size_t> ZipPartSizes(const QString& path);
// True when the part is in the archive as it is, without compression.
bool ZipPartStored(const QString& path, const std::string& name);
