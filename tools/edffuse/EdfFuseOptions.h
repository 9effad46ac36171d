// Command line of edffuse: what to fuse, how, and where the result goes.
#pragma once

#include "multiimage/edf/EdfTypes.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct EdfFuseOptions {
    std::vector<std::filesystem::path> inputs; // files in fusion order
    std::filesystem::path output;
    int32_t method = EdfMethodSelection;
    int32_t align = EdfAlignNone;
    EdfParams params{};
    bool paramsGiven = false;
    uint64_t budgetBytes = 0; // 0: the machine's physical memory
    bool quiet = false;
};

// Parses argv; on failure returns nothing and sets `error`. A folder among the
// inputs stands for its image files sorted by name.
std::optional<EdfFuseOptions> ParseEdfFuseOptions(const std::vector<std::string>& args,
                                                  std::string& error);

// The image files of a folder whose extensions the image-file library knows, sorted by name.
std::vector<std::filesystem::path> ImageFilesOf(const std::filesystem::path& folder);

// The default parameters of a method.
EdfParams EdfDefaultParams(int32_t method);

extern const char* const kEdfFuseUsage;
