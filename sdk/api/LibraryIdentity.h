// LibraryIdentity: the version, prefix and brand strings of this build and the application name.
#pragma once

#include <string>

namespace pelmora {

constexpr const char* kVersionText = "53.21522.20221011";
constexpr const char16_t* kVersionWide = u"53.21522.20221011";
constexpr const char* kPrefix = "Pelmora";
// Brand strings of this build: the company word also heads the settings key.
constexpr const char16_t* kBrandCompany = u"Pelmora";
constexpr const char16_t* kBrandCameraName = u"Pelmora Camera";

// The application name that the settings store puts in its default key; "capi"
// while none is set. A null or empty name returns to the default.
void SetApplicationName(const char* name);
std::string ApplicationName();

} // namespace pelmora
