// What the save road asks of the program's metadata list: whether a field is on, and the
// user-valued fields every saved image carries.
#pragma once

#include "image/ImageServices.h"
#include "image/UserMetadata.h"

class MetadataList;

// The enabled, user-valued built-in fields with a value: copyright, observer, comment and
// description as they stand, latitude and longitude parsed (a text that does not parse is no
// coordinate). Automatic fields never count.
UserMetadataValues UserMetadataOf(const MetadataList& list);

// Answers metadataFieldEnabled and userMetadata from the program's one list, under its lock,
// so save workers may ask too.
void InstallMetadataListServices(ImageServices& services);
