// Fuzz target: drawings read for watermarks, and drawn at a small size.
#include "platform/tesvik/DxfDrawing.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DxfDrawing drawing;
    if (ParseDxfDrawing(std::string(reinterpret_cast<const char*>(data), size), &drawing, nullptr))
        RenderDxfDrawing(drawing, 97, 61);
    return 0;
}
