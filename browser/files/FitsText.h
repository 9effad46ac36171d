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

// A text that is a number or a sexagesimal angle typed with decimal commas ("48,5",
// "+48 30 12,5", "-70:36:0,5") with decimal points, as FITS readers parse it; any other text as
// it is.
std::string FitsNumberText(std::string_view text);
