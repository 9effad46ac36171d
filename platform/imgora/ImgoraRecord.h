// The error text and format fields the library writes into the caller's save record.
#pragma once

#include <string>

struct ImageSaveInfo;

// Writes the UTF-8 text (cut to the field) as the record's error text; null is ignored.
void SetImgoraError(ImageSaveInfo* info, const std::string& text);
void ClearImgoraError(ImageSaveInfo* info);

// A path of the caller's UTF-16 text as the file system takes it (UTF-8).
std::string NarrowPath(const char16_t* path);
