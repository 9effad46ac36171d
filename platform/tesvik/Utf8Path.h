// Wide (UTF-16) paths of the program's calls as the UTF-8 names the system's file calls take.
#pragma once

#include <string>

std::string TesvikUtf8(const std::u16string& text);
