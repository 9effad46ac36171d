// Writes a fuzz input to a private file, since the readers under test open paths.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

inline std::string FuzzInputPath(const char* suffix)
{
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("orb_fuzz_" + std::to_string(::getpid()) + suffix))
                                        .string();
    return path;
}

inline std::u16string WriteFuzzInput(const uint8_t* data, size_t size, const char* suffix)
{
    const std::string path = FuzzInputPath(suffix);
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return std::filesystem::path(path).u16string();
}
