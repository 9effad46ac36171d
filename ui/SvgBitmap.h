// Renders the program's SVG resources (toolbar and image strips, illustrations) to bitmaps.
#pragma once

#include <QImage>

#include <cstdint>

// The SVG resource of that id rendered to exactly width x height pixels on a transparent
// background, as premultiplied 32-bit ARGB; a null image when the resource does not exist,
// does not parse, or the size is not positive. Each call makes an independent image.
QImage LoadSvgBitmap(uint32_t resourceId, int width, int height);

// The size the SVG resource of that id declares; empty when it does not exist or parse.
QSize SvgResourceSize(uint32_t resourceId);

// The resource path of an id (":/svg/<id>.svg").
QString SvgResourcePath(uint32_t resourceId);
