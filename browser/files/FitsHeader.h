// The observation, camera and user keywords written into FITS headers.
#pragma once

#include "browser/files/FitsFile.h"
#include "browser/files/MetadataList.h"

#include <fitsio.h>

#include <memory>
#include <string>

// An open file of the library, closed with its holder.
struct FitsCloser {
    void operator()(fitsfile* f) const noexcept
    {
        int status = 0;
        fits_close_file(f, &status);
    }
};
using FitsPtr = std::unique_ptr<fitsfile, FitsCloser>;

// Opens a FITS file on disk for reading by its plain name ("(", "[" and the like are no
// filters here); null when it cannot be opened (the library's error stack cleared). The name in
// the file system's bytes goes to narrow when given.
FitsPtr OpenFitsForReading(const std::u16string& path, std::string* narrow = nullptr);

// Writes the keywords of the metadata list (a snapshot the caller took): the capture's
// keywords when withMetadata is set, the user's texts and site (the values' own, and those of
// the list's fields with a typed value) in every file. A keyword the library refuses is skipped
// alone; the save goes on. Returns the number of refused keywords.
int WriteFitsHeader(fitsfile* file, bool withMetadata, const FitsHeaderValues& values,
                    const MetadataList& list);

// The user's texts and site of the header of an open file (OBSERVER, COMMENT cards other than
// the library's own, NOTES, LATITUDE, LONGITUD), into values; the others stay as they are.
void ReadFitsUserKeywords(fitsfile* file, FitsHeaderValues& values);
