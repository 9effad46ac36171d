// Writing a picture as FITS with the header values of its save record; shows nothing, so the
// capture save workers use it as well as the interactive save road.
#pragma once

#include "image/ImageSaveInfo.h"
#include "image/PackedDib.h"

#include <QString>

#include <cstdint>
#include <string>

// The header values of a save record; the exposure counts only for a captured picture.
struct FitsHeaderValues;
FitsHeaderValues FitsValuesOfSaveInfo(const ImageSaveInfo& info, bool captured);

// The user's texts and site of a FITS file's header (OBSERVER, COMMENT, NOTES, LATITUDE,
// LONGITUD) into the record, so that the picture carries them on to the files it is saved as.
// The file must be one ReadFitsImage read.
void ReadFitsSaveFields(const std::u16string& path, ImageSaveInfo& info);

// 0 on success, else the writer's status. rawBayer: image is a raw camera frame (RawFrame);
// the record's saveOption4 is the compression, saveOption5 the stretch flag.
int32_t WriteFitsWithSaveInfo(const QString& path, const PackedDib* image,
                              const ImageSaveInfo& info, bool captured, bool rawBayer);
