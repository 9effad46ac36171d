// File reading and the temporary-name-and-rename writing of the image-file library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Reads a whole file; false with the system's reason in error when it cannot be read or is
// larger than maxBytes.
bool ReadWholeFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes,
                   std::string& error);

// Reads up to size bytes from the start of a file: how many arrived, or size_t(-1) with the
// system's reason in error when the file cannot be opened or is not a regular file.
size_t ReadFileHead(const std::string& path, uint8_t* buffer, size_t size, std::string& error);

// Writes a file under a temporary name in the target's folder and renames it over the
// target once writer returned true and the data reached the disk; a failure leaves an
// existing target untouched and removes the temporary file. The new file keeps the
// permissions of the file it replaces (0644 for a new one). error holds the reason.
bool WriteFileReplacing(const std::string& path,
                        const std::function<bool(std::FILE* file, std::string& error)>& writer,
                        std::string& error);

// The same for bytes in memory.
bool WriteBytesReplacing(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& error);

// Writes the whole span; false on a short write, with errno as the write left it.
bool WriteAll(std::FILE* file, const void* data, size_t size);

// The system's text for a write that failed just now: errno's, or "Input/output error" when
// the failure set none.
std::string WriteFailureReason();
