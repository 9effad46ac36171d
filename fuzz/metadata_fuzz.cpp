// Fuzz target: the metadata profile values and the coordinate parser.
#include "browser/files/GeoCoordinate.h"
#include "browser/files/MetadataList.h"

#include <vector>

// Decodes the input as a metadata profile value and feeds the resulting text to the list loaders
// and to the coordinate parser in both modes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string text;
    if (!DecodeMetadataProfileValue(std::vector<uint8_t>(data, data + size), text))
        return 0;
    MetadataList list;
    list.InitDefaults(true);
    list.LoadSaved(text);
    list.LoadUserFields(text);
    double v = 0;
    ParseGeoCoordinate(text, v, true);
    ParseGeoCoordinate(text, v, false);
    // Unescaping must give back exactly the text that was escaped.
    if (UnescapeMetadataValue(EscapeMetadataValue(text)) != text)
        __builtin_trap();
    return 0;
}
