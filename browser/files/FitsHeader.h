// The observation, camera and user keywords written into FITS headers.
#pragma once

#include "browser/files/FitsFile.h"
#include "browser/files/MetadataList.h"

#include <fitsio.h>

// Writes the keywords of the metadata list (a snapshot the caller took).
// A keyword the library refuses is skipped alone; the save goes on. Returns
// the number of refused keywords.
int WriteFitsHeader(fitsfile* file, bool withMetadata, const FitsHeaderValues& values,
                    const MetadataList& list);
