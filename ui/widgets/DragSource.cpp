// Clipboard text, image drags and image data in MIME form.
#include "ui/widgets/DragSource.h"

#include "image/DibConvert.h"
#include "image/DibQImage.h"

#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QWidget>

#include <cstring>

void SetClipboardText(const QString& text)
{
    if (text.isNull())
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

QMimeData* MakeImageMimeData(const PackedDib* image)
{
    auto* data = new QMimeData;
    if (!image)
        return data;
    const int64_t size = DibTotalSize(image);
    if (size > 0)
        data->setData(QString::fromLatin1(DibMimeType),
                      QByteArray(reinterpret_cast<const char*>(image), qsizetype(size)));
    const QImage picture = DibToQImage(image);
    if (!picture.isNull())
        data->setImageData(picture);
    return data;
}

void StartImageDrag(QWidget* source, const PackedDib* image, const QPixmap& dragImage)
{
    if (!source || !image)
        return;
    auto* drag = new QDrag(source);
    drag->setMimeData(MakeImageMimeData(image));
    if (!dragImage.isNull())
        drag->setPixmap(dragImage);
    drag->exec(Qt::CopyAction);
}

PackedDibPtr DibFromMimeData(const QMimeData* data)
{
    if (!data)
        return nullptr;
    const QString ours = QString::fromLatin1(DibMimeType);
    if (data->hasFormat(ours)) {
        const QByteArray bytes = data->data(ours);
        // The header is copied out first: the bytes need not be aligned for it.
        if (bytes.size() >= qsizetype(sizeof(BitmapInfoHeader))) {
            PackedDibPtr block(static_cast<PackedDib*>(std::malloc(size_t(bytes.size()))));
            if (block) {
                std::memcpy(block.get(), bytes.constData(), size_t(bytes.size()));
                if (DibFitsInBlock(block.get(), size_t(bytes.size())) &&
                    block->header.biHeight > 0 && block->header.biCompression == BI_RGB)
                    return CopyDib(block.get());
            }
        }
    }
    if (data->hasImage()) {
        const QImage picture = qvariant_cast<QImage>(data->imageData());
        if (!picture.isNull())
            return QImageToDib(picture, picture.hasAlphaChannel() ? 32 : 24);
    }
    return nullptr;
}
