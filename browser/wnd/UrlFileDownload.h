// Opening an image by its web address: the file is fetched over HTTP or HTTPS only, up to a
// size limit, written under a temporary name and renamed when complete, so a broken transfer
// never leaves a file that looks whole.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

// The largest image file fetched from a web address.
inline constexpr uint64_t MaxUrlImageBytes = uint64_t(1) << 30;

// An http or https address with a host and a file name in its path.
bool IsWebFileAddress(const QString& address);
// The file name an address is saved under: the last part of its path, without anything that
// could lead out of the folder; "download" when nothing is left.
QString WebFileName(const QString& address);

// Writes the bytes as folder/name (a free name: "name (2).ext" ... when taken) through a
// temporary file renamed at the end. The path written, or empty with the reason in error.
QString SaveWebFile(const QString& folder, const QString& name, const std::vector<uint8_t>& data,
                    QString* error);

// Downloads behind the progress dialog and saves into folder; the saved path, or empty (error
// holds the reason; empty error: cancelled).
QString DownloadWebFile(const QString& address, const QString& folder, QWidget* parent,
                        QString* error, uint64_t maxBytes = MaxUrlImageBytes);
