// Rendering of a dropped vector picture into a new 24-bit PackedDib.
#include "view/MetafileRender.h"

#include "image/DibQImage.h"

#include <QPainter>
#include <QPicture>

#include <cmath>

// Sizes a bitmap from the picture's extent, plays the picture onto a black canvas and converts
// that to a 24-bit DIB. An extent of 2540 at 96 dpi is 25.4 mm, so 96 pixels. A result beyond 32
// bits becomes 0, which the renderer then refuses.
int32_t HimetricToPixels(int32_t ext, int dpi) {
    const double pixels = std::trunc(double(ext) * 0.01 / 25.4 * dpi + 0.5);
    if (pixels < INT32_MIN || pixels > INT32_MAX)
        return 0;
    return int32_t(pixels);
}

PackedDibPtr RenderMetafileToDib(const MetafilePicture* picture, int dpiX, int dpiY) {
    if (!picture || !picture->picture || picture->xExt == 0 || picture->yExt == 0)
        return nullptr;
    const bool isotropic = picture->mm == MM_ISOTROPIC || picture->mm == MM_ANISOTROPIC;
    const int32_t width = isotropic ? HimetricToPixels(picture->xExt, dpiX) : picture->xExt;
    const int32_t height = isotropic ? HimetricToPixels(picture->yExt, dpiY) : picture->yExt;
    if (width <= 0 || height <= 0 || DibBlockSize(width, height, 24) < 0)
        return nullptr;

    QImage canvas(width, height, QImage::Format_RGB32);
    if (canvas.isNull())
        return nullptr;
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        const QRect bounds = picture->picture->boundingRect();
        if (isotropic && !bounds.isEmpty()) {
            // Painter transforms apply to points in reverse order: the translation first brings
            // the bounds' corner to the origin, then the scale stretches them over the canvas.
            painter.scale(double(width) / bounds.width(), double(height) / bounds.height());
            painter.translate(-bounds.left(), -bounds.top());
        }
        painter.drawPicture(0, 0, *picture->picture);
    }
    return QImageToDib(canvas, 24);
}
