// Saving an image to a path: the format checks, default extensions, FITS route and writer call.
#include "imagesave/ImageSaveRoad.h"

#include "imagesave/SaveOptionDefaults.h"

#include "image/ImageServices.h"
#include "platform/i18n/I18n.h"
#include "platform/imgora/Imgora.h"
#include "platform/imgora/ImgoraFormats.h"
#include "platform/win/FileNameText.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Decides how an image reaches a file and reports the outcome as result bits. SaveImageToPath
// tries the routes in a fixed order: FITS paths go to a hook, other raw grabs only to the DNG
// hook, and the rest through SaveImageFile to the library's writer. Before that last call it
// completes a missing extension and checks whether the format can hold the measurement blob,
// asking through a hook when it cannot. On the FITS and library routes PrepareSaveRecord changes
// the caller's record in place.
QString Extension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString RecordError(const ImageSaveInfo* info)
{
    if (!info)
        return {};
    // The scan is bounded by the array, so a text that fills it without a terminating zero is
    // still read correctly.
    size_t n = 0;
    while (n < std::size(info->errorText) && info->errorText[n])
        ++n;
    return QString::fromUtf16(info->errorText, qsizetype(n));
}

void ShowSaveFailure(const QString& path, bool captureRoad, const QString& reason)
{
    QString text = captureRoad
                       ? i18n_string(QStringLiteral("ids_savefilefail3"))
                       : i18n_string(QStringLiteral("ids_savefilefail2")).arg(ShownFileName(path));
    if (!reason.isEmpty()) {
        // The capture message has no file in its text: the reason names the file it was about
        // (its folder tells which disk is full or closed to writing).
        const QString file = ShownFileName(QDir::toNativeSeparators(AbsoluteFilePath(path)));
        text += QStringLiteral("\r\n") + (captureRoad && !path.isEmpty()
                                               ? QStringLiteral("%1: %2").arg(file, reason)
                                               : reason);
    }
    ImageMessageBox(text, MsgBox::IconExclamation);
}

QString EditionDefaultExtension()
{
    return TheImageServices().astronomy ? QStringLiteral("png") : QStringLiteral("tif");
}

} // namespace

bool PathMatchesExtension(const QString& path, const QString& extensionWithoutDot)
{
    // Two empty strings compare equal, so the second test keeps a path without extension from
    // matching an empty pattern.
    return Extension(path).compare(extensionWithoutDot, Qt::CaseInsensitive) == 0 &&
           !Extension(path).isEmpty();
}

bool CanSaveInFormat(const QString& path, uint32_t blobSize)
{
    const std::u16string wide = path.toStdU16String();
    // Callers may pass a bare extension such as ".tif" in place of a path to ask about a format.
    const int32_t fmt = Imgora_GetExtFmt(wide.c_str());
    const ImgoraFmtInfo* info = Imgora_GetFmtInfo(fmt);
    if (!info || !(info->flags & ImgoraFmtHoldsMeasurements))
        return false;
    // Only format 2 has a size limit: 65000 bytes pass and 65001 do not. A blob of size 0 still
    // needs the flag tested above.
    return blobSize < 65001 || fmt != 2;
}

bool CanSaveFile(const QString& path, uint32_t blobSize)
{
    return CanSaveInFormat(path, blobSize) || PathMatchesExtension(path, QStringLiteral("tft"));
}

QString GetDefaultImageExtension(uint32_t blobSize, bool forSave)
{
    const QString stored =
        ImageProfileString(QStringLiteral("titleext"),
                           forSave ? QStringLiteral("save") : QStringLiteral("ext"), QString());
    if (!stored.isEmpty()) {
        const QString ext = QLatin1Char('.') + stored;
        if (CanSaveFile(ext, blobSize))
            return ext;
    }
    const QString program = QLatin1Char('.') + EditionDefaultExtension();
    if (CanSaveFile(program, blobSize))
        return program;
    // Returned without a check, so the caller gets an extension even when neither candidate can
    // hold the blob.
    return TheImageServices().astronomy ? QStringLiteral(".png") : QStringLiteral(".jpg");
}

void PrepareSaveRecord(ImageSaveInfo& info)
{
    const ImageServices& s = TheImageServices();
    if (s.userMetadata)
        ApplyUserMetadata(info, s.userMetadata());
    const uint64_t stamp = info.timestamp;
    if (stamp != 0) {
        // A missing metadataFieldEnabled hook counts as the field being off, so the timestamp is
        // dropped then too.
        const bool enabled =
            s.metadataFieldEnabled && s.metadataFieldEnabled(QStringLiteral("timestamp"));
        if (!enabled)
            info.timestamp = 0;
    }
    if (ImageProfileInt(QStringLiteral("Settings"), QStringLiteral("CaptureMono"), 1) == 0)
        info.mono = 0;
    FillUnsetSaveOptions(info);
}

int SaveImageFile(const QString& path, const PackedDib* image, ImageSaveInfo* info, bool showWait)
{
    if (!image)
        return 0;
    // A DIB stored top-down has a negative height, hence the absolute value; the 64-bit product
    // cannot overflow.
    const int64_t pixels =
        std::llabs(int64_t(image->header.biWidth) * int64_t(image->header.biHeight));
    // The limit is one more than 5 x 1024 x 1024, so 2560 x 2048 pixels (5242880) still show no
    // wait cursor. The cast yields null without a GUI application, where no cursor may be set.
    const bool wait = showWait && pixels >= 5242881 &&
                      qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (wait)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    if (info)
        PrepareSaveRecord(*info);
    const std::u16string wide = path.toStdU16String();
    const int result = Imgora_Save(wide.c_str(), image, info);
    // Override cursors stack, so this must run exactly when the one above was set, and before any
    // failure message the caller shows.
    if (wait)
        QGuiApplication::restoreOverrideCursor();
    return result;
}

int SaveImageToPath(QString& path, PackedDib* image, ImageSaveInfo* info, bool captured,
                    bool keepExtension, bool rawBayer, bool captureRoad, const SaveRoadHooks& hooks)
{
    if (!image)
        return SaveResult::Failed;
    // A palette image states its colour count.
    const int bits = image->header.biBitCount;
    // In a DIB header a count of 0 stands for the full palette. The number is written into the
    // caller's image and stays there.
    if (IsPaletteBitCount(bits) && image->header.biClrUsed == 0)
        image->header.biClrUsed = uint32_t(DibFullPaletteEntries(bits));

    // "*.fit" is FITS in the astronomy edition, and for a raw grab in both: no picture format
    // of the image-file library holds a mosaic.
    const bool astronomy = TheImageServices().astronomy;
    // Tested before the raw branch below, so a raw grab under a FITS name goes to the FITS writer
    // and is not refused.
    if (PathMatchesExtension(path, QStringLiteral("fits")) ||
        ((astronomy || rawBayer) && PathMatchesExtension(path, QStringLiteral("fit")))) {
        // The FITS writer gets the record as every other writer does: with the user's fields.
        ImageSaveInfo empty{};
        // The hook takes a reference, so a zeroed record stands in when the caller has none.
        ImageSaveInfo& record = info ? *info : empty;
        PrepareSaveRecord(record);
        // The FITS library tells only that a write failed; the system's reason is the error of
        // the write that did (a full disk).
        errno = 0;
        const bool ok =
            hooks.writeFits && hooks.writeFits(path, image, record, captured, rawBayer);
        if (ok)
            return SaveResult::ImageSaved;
        ShowSaveFailure(path, captureRoad,
                        errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QString());
        return SaveResult::Failed;
    }

    if (rawBayer) {
        // A raw grab is the camera's mosaic: DNG keeps it as it came, no picture format does.
        QString reason = i18n_string(QStringLiteral("ids_rawsaveformats"));
        if (PathMatchesExtension(path, QStringLiteral("dng"))) {
            ImageSaveInfo empty{};
            // reason starts as the general text about raw formats and is passed by reference, so
            // the writer can replace it with its own. Any other extension, or an unset hook, shows
            // the general text.
            if (hooks.writeRawDng && hooks.writeRawDng(path, image, info ? *info : empty, reason))
                return SaveResult::ImageSaved;
        }
        ShowSaveFailure(path, captureRoad, reason);
        return SaveResult::Failed;
    }

    const uint32_t blobSize = info && info->measureBlob ? info->measureBlobSize : 0;
    if (captureRoad && !keepExtension && Extension(path).isEmpty()) {
        QString ext = ImageProfileString(QStringLiteral("titleext"), QStringLiteral("ext"),
                                         EditionDefaultExtension());
        // The default passed above covers a missing entry; this covers one that is stored but
        // empty.
        if (ext.isEmpty())
            ext = EditionDefaultExtension();
        if (blobSize != 0) {
            const bool keepBmp =
                ext.compare(QStringLiteral("bmp"), Qt::CaseInsensitive) == 0 &&
                ImageProfileInt(QStringLiteral("Auto"), QStringLiteral("BMP"), 0) != 0;
            // A profile extension that cannot hold the blob is replaced, except "bmp" when
            // Auto\BMP is set. That one stays, and the format check further down then deals with
            // the measurements. mid(1) drops the dot, which is added again below.
            if (!keepBmp && !CanSaveFile(QLatin1Char('.') + ext, blobSize))
                ext = GetDefaultImageExtension(blobSize, false).mid(1);
        }
        path += QLatin1Char('.') + ext;
    }

    if (blobSize != 0) {
        if (CanSaveInFormat(path, blobSize)) {
            if (SaveImageFile(path, image, info, true))
                return SaveResult::ImageSaved | SaveResult::MeasurementsSaved;
            // The reason is shown too: a failed save says why.
            ShowSaveFailure(path, captureRoad, RecordError(info));
            return SaveResult::Failed;
        }
        // With the reminder off, no hook, or an answer other than 2 or 3, control falls through to
        // the plain save below. Nothing has been written yet when Reselect or Cancelled is
        // returned.
        if (ImageProfileInt(QStringLiteral("Settings"), QStringLiteral("RemindSaveNotSft"), 1) !=
                0 &&
            hooks.formatWarning) {
            const int answer = hooks.formatWarning(blobSize);
            if (answer == 3)
                return SaveResult::Reselect;
            if (answer == 2)
                return SaveResult::Cancelled;
        }
    }
    // Reached without a blob or with one the format cannot hold, so the result is ImageSaved alone
    // (2) and not 3 as above; callers can tell from the missing bit that no measurements were
    // saved.
    if (SaveImageFile(path, image, info, true))
        return SaveResult::ImageSaved;
    ShowSaveFailure(path, captureRoad, RecordError(info));
    return SaveResult::Failed;
}
