// Wide (UTF-16) paths of the program's calls as the names the system's file calls take: UTF-8,
// and the bytes of a name that is not text as themselves (see FileNameText.h).
#pragma once

#include <string>

std::string TesvikUtf8(const std::u16string& text);
