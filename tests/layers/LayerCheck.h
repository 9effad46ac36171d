// The floors of the source tree (layers.txt) and the check that no file includes a header from a
// floor above its own.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct LayerTable {
    struct Entry {
        std::string floor;
        std::string folder;
    };
    std::vector<Entry> entries;      // as listed
    std::vector<std::string> floors; // distinct floor names, lowest first
    std::vector<std::string> errors; // lines that could not be read
};

LayerTable ReadLayerTable(const std::filesystem::path& file);

// Every C and C++ source under root, in path order, leaving out the build trees, .git and the
// hidden folders at the top.
std::vector<std::filesystem::path> TreeSourceFiles(const std::filesystem::path& root);

struct LayerViolation {
    std::string file; // relative to the root
    int line = 0;
    std::string include;
    std::string text; // what is wrong, with both floors
};

// Walks every C and C++ source under root and returns each include that breaks the table: a
// header of a higher floor, an "alone" floor crossed either way, a "beside" folder included from
// a floor, and a source folder the table does not place.
std::vector<LayerViolation> CheckLayers(const std::filesystem::path& root, const LayerTable& table);
