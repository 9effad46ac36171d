// Header text for FITS files, which hold printable ASCII only.
#pragma once

#include <string>
#include <string_view>

// The UTF-8 text as printable ASCII (32..126): printable ASCII stays as it
// is, accented letters lose their accents ("Jörg" -> "Jorg"), letters and
// signs with a usual ASCII spelling take it ("ß" -> "ss", "©" -> "(c)",
// "α" -> "alpha", "°" -> "deg"), control characters become spaces, and
// anything else becomes "?", so no character ever vanishes without a trace.
std::string FitsHeaderText(std::string_view utf8);
