// File-type lists of the open and save dialogs and the rules that tie a file name to its type.
#pragma once

#include "image/PackedDib.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// One file type: its display text ("PNG (*.png)") and its masks joined by ";".
struct FileFilter {
    QString text;
    QString patterns;
};

// The FITS format id of the save dialog (astronomy edition).
inline constexpr int32_t FitsFormatId = 65;

// The Save As list: each format 0..19 (16 skipped in the astronomy edition) that can store
// the image, as "%s (%s)" of its display name and masks; the astronomy edition's FITS type, or
// in the microscope edition DNG for a raw grab (an image with a compression field); the
// all-supported entry (not in the microscope edition for a raw grab); last the all-files
// entry. Every entry but the last takes part in matching.
std::vector<FileFilter> SaveAsFilters(const PackedDib* image, uint32_t blobSize, bool astronomy,
                                      const QString& allSupportedText, const QString& allFilesText);

// The Open list: each format's description and masks; SER and FITS (astronomy) or TFT
// (microscope); the all-supported entry; the all-files entry.
std::vector<FileFilter> OpenFilters(bool astronomy, const QString& allSupportedText,
                                    const QString& allFilesText);

// The filter text as a Qt file dialog reads it: the masks in parentheses separated by spaces.
QString QtFilterText(const FileFilter& filter);
QStringList QtFilterTexts(const std::vector<FileFilter>& filters);

// The 1-based index of the first of the matched types whose masks hold the extension
// (ignoring case; the mask's text after its first "."); 0 when none.
int SelectFilterForExtension(const std::vector<FileFilter>& filters, int matchedCount,
                             const QString& extension);

// The initial type of a save dialog: the extension of the name, else the default
// extension, else the last save's extension (titleext\save); type 1 when none matches.
int InitialFilterIndex(const std::vector<FileFilter>& filters, int matchedCount,
                       const QString& fileName, const QString& defaultExtension,
                       const QString& lastSaveExtension);

// The extension of a type: its first mask after the first "." up to the first ";", lower-case.
QString FilterExtension(const FileFilter& filter);

// The format id of a type (1-based index; outside the matched types 0): FITS in the astronomy
// edition for "fit" and "fits", else the library's format of the type's extension.
int32_t FormatOfFilter(const std::vector<FileFilter>& filters, int matchedCount, int index,
                       bool astronomy);

// The file name after the user picked another type: a name whose extension is one of the
// type's masks keeps it; otherwise the type's first extension replaces the name's extension
// (or is appended). The folder part of the name is dropped.
QString NameForFilter(const QString& name, const FileFilter& filter);

// The name a Save As dialog proposes for a document path: with measurement data (blobSize
// non-zero) a path whose format cannot hold it gets the default save extension; without, a
// ".dng" path loses its extension. The folder part is kept (the dialog opens there).
QString SaveAsInitialPath(const QString& path, uint32_t blobSize);
