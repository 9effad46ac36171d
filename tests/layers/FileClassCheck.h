// The check that no source of the program hands a path to one of Qt's file classes: those turn
// the bytes of a name that is not UTF-8 into U+FFFD (or '?') on the way to the system, so they
// ask about, make or write another file than the one the user named. Paths go to the disk
// through the helpers that keep the bytes (platform/win/FileNameText.h and its neighbours).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct FileClassUse {
    std::string file; // relative to the root
    int line = 0;
    std::string code; // the line, trimmed
    std::string what; // which use, and why it is refused
};

// Uses of Qt's file classes on a path in one source text (comments and string literals left
// out). Allowed are what never reaches the system and keeps every character: the text functions
// (QDir::cleanPath, toNativeSeparators, isAbsolutePath ...), constants (QDir::Files ...), type
// names in declarations, a QFile made without a name (opened by the helpers), and the text members
// of a temporary QFileInfo or QDir (fileName, suffix, path, filePath ...). Everything else that
// names a path is returned: objects made on a path, members that ask the system (exists, size,
// mkpath, absolutePath of a relative path ...), the static questions and changes (QFile::exists,
// QFile::remove, QFile::encodeName, QDir::currentPath ...) and setFileName.
std::vector<FileClassUse> FindFileClassUses(const std::string& file, const std::string& text);

// Every C and C++ source under root, outside tests/, build/ and hidden folders.
std::vector<FileClassUse> FindFileClassUsesInTree(const std::filesystem::path& root);

// A place allowed to use the classes on a path: the file, a piece of the line's code, and why the
// path there can only be text the program made.
struct FileClassAllowance {
    const char* file;
    const char* code;
    const char* why;
};

// The uses no allowance covers, and the allowances that cover no use (stale entries).
struct FileClassReport {
    std::vector<FileClassUse> refused;
    std::vector<FileClassAllowance> unused;
};
FileClassReport ApplyAllowances(const std::vector<FileClassUse>& uses,
                                const std::vector<FileClassAllowance>& allowances);
