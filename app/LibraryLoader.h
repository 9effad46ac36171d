// Loads a shared library by file name, beside the program first, for the life of the process.
#pragma once

#include <QString>

// A loaded library; never unloaded, since bound function pointers and objects
// made by the library are used until the process ends.
struct LoadedLibrary {
    void* handle = nullptr;
    QString path; // where it was found
    explicit operator bool() const { return handle != nullptr; }
};

// Looks in programFolder first, then lets the system search by name.
LoadedLibrary LoadLibraryBesideProgram(const QString& fileName, const QString& programFolder);

// The address of an exported name, or null.
void* FindLibrarySymbol(const LoadedLibrary& library, const char* name);

// The fatal message when a library is missing: "%s is missing." with its name.
QString LibraryMissingMessage(const QString& fileName);
