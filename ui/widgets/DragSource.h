// Clipboard text and image drags started by the program (the drag-and-drop source side).
#pragma once

#include "image/PackedDib.h"

#include <QPixmap>
#include <QString>

class QMimeData;
class QWidget;

// The program's own MIME type of a packed bitmap: the 40-byte header, the colour table and
// the rows, as the clipboard's device-independent bitmap carries them.
inline constexpr const char* DibMimeType = "application/x-orbelund-dib";

// Puts a text on the clipboard (nothing for a null text); an empty text is an empty text.
void SetClipboardText(const QString& text);

// The data of an image drag or copy: the packed bitmap and, for other programs, the image.
QMimeData* MakeImageMimeData(const PackedDib* image);

// Drags an image out of a window as a copy, with dragImage under the cursor (may be null).
void StartImageDrag(QWidget* source, const PackedDib* image, const QPixmap& dragImage);

// A packed bitmap from MIME data (ours or any image other programs offer); null when the
// data holds none or its block is not whole. Encoded pictures (PNG, BMP, JPEG, TIFF) are read
// by the image-file library, as files are: one that is damaged or claims more than its bytes
// can hold is refused, and refusal (when given) receives the library's reason.
PackedDibPtr DibFromMimeData(const QMimeData* data, QString* refusal = nullptr);
