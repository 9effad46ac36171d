// The splash picture side file (".dis"): a scrambled BMP file.
#pragma once

#include "view/PackedDib.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

constexpr int SplashHeaderBytes = 28;

// Undoes (or applies: the operation is its own inverse) the scrambling of a
// payload with the file's 28 header bytes.
QByteArray ScrambleSplashPayload(const QByteArray& payload, const uint8_t header[SplashHeaderBytes]);

// The splash image (info header and pixels, no colour table), or null for a
// missing, short or unacceptable file.
PackedDibPtr LoadSplashImage(const QString& path);
