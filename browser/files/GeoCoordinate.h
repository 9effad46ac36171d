// Latitude and longitude texts: decimal degrees, hemisphere letters and degree-minute-second forms.
#pragma once

#include <string_view>

// Accepts "47.5", "47.5S", "8.25E", "S47.30.0", "N47º30'0\"" and the like;
// latitude false means longitude. Returns false when the text is rejected.
bool ParseGeoCoordinate(std::u16string_view text, double& value, bool latitude);

// N/n and E/e keep the value; S/s and W/w make a positive value negative;
// any other letter (or one of the other axis) gives false.
bool ApplyHemisphere(double& value, char16_t hemisphere, bool latitude);
