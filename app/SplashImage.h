// The splash picture side file (".dis"): a scrambled BMP file.
#pragma once

#include "app/SplashScramble.h"
#include "image/PackedDib.h"

#include <QString>

// The splash image (info header and pixels, no colour table), or null for a
// missing, short or unacceptable file.
PackedDibPtr LoadSplashImage(const QString& path);
