// Clipboard text, image drags and image data in MIME form.
#include "ui/widgets/DragSource.h"

#include "image/DibConvert.h"
#include "image/DibQImage.h"
#include "image/ImageSaveInfo.h"
#include "platform/imgora/Imgora.h"

#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QWidget>

#include <cstring>
#include <iterator>
#include <optional>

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

namespace {

// The encoded pictures other programs put on the clipboard or drag, most common first.
constexpr const char* EncodedPictureTypes[] = {"image/png", "image/jpeg", "image/bmp",
                                              "image/x-bmp", "image/tiff"};

// The first encoded picture the data offers, through the image-file library; refused as a file
// of its bytes would be.
std::optional<PackedDibPtr> DecodeOfferedPicture(const QMimeData* data, QString* refusal)
{
    for (const char* type : EncodedPictureTypes) {
        const QString format = QString::fromLatin1(type);
        if (!data->hasFormat(format))
            continue;
        const QByteArray bytes = data->data(format);
        ImageSaveInfo info{};
        PackedDib* library = Imgora_OpenMemory(bytes.constData(), size_t(bytes.size()), &info);
        FreeSaveInfoBlob(&info, &Imgora_Free);
        if (library) {
            PackedDibPtr copy = CopyDib(library);
            Imgora_Free(library);
            return copy;
        }
        if (refusal) {
            size_t n = 0;
            while (n < std::size(info.errorText) && info.errorText[n])
                ++n;
            *refusal = QString::fromUtf16(info.errorText, qsizetype(n));
        }
        // The same picture in another form would be the same claim: none is tried.
        return PackedDibPtr();
    }
    return std::nullopt;
}

} // namespace

PackedDibPtr DibFromMimeData(const QMimeData* data, QString* refusal)
{
    if (refusal)
        refusal->clear();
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
    if (std::optional<PackedDibPtr> offered = DecodeOfferedPicture(data, refusal))
        return std::move(*offered);
    if (data->hasImage()) {
        const QImage picture = qvariant_cast<QImage>(data->imageData());
        if (!picture.isNull())
            return QImageToDib(picture, picture.hasAlphaChannel() ? 32 : 24);
    }
    return nullptr;
}
