// Colour reduction, rotation and resizing commands with their dialogs.
#include "imageops/wnd/ImageCommands.h"

#include "image/DibConvert.h"
#include "imageops/ColorQuantize.h"
#include "imageops/ImageOpsKey.h"
#include "imageops/Resample.h"
#include "imageops/wnd/ChoiceDlgs.h"
#include "imageops/wnd/ResampleDlgs.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"

namespace {

// Runs three menu commands that change an image through a dialog, or at once for quarter turns.
// Each follows one path: leave on a null image, ask, work on a separate copy, and move the copy
// into the caller's pointer once the operation has succeeded. Cancel or a failure thus returns an
// empty result and leaves the image as it was. On success the result carries a translated label
// and says whether the size is to be taken as changed.
QString Tr(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

} // namespace

ImageCommandResult RunColorQuantizeDialog(PackedDibPtr& image, QWidget* parent)
{
    if (!image)
        return {};
    CClrQuantDlg dialog(image->header.biBitCount, parent);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const int target = dialog.value();
    // The result is made aside and takes the image's place only when it succeeded.
    PackedDibPtr work;
    // A deep-colour image is converted first, so QuantizeDibColors gets the 24-bit copy. With a
    // target of 24 the conversion alone is the whole job.
    if (IsDeepColorDib(image.get())) {
        work = ConvertDib48To24(image.get());
        if (!work)
            return {};
        if (target != 24 && !QuantizeDibColors(work, target))
            return {};
    } else {
        work = CopyDib(image.get());
        if (!work || !QuantizeDibColors(work, target))
            return {};
    }
    image = std::move(work);
    QString label = Tr("ids_pdcolorquantize");
    label.replace(QStringLiteral("%d"), QString::number(target));
    return {true, false, label};
}

ImageCommandResult RotateImageCommand(PackedDibPtr& image, QWidget* parent, int angle)
{
    if (!image)
        return {};
    const QString degree = Tr("ids_anglesym1");
    // Only these exact values skip the dialog; 0, 360 or -90 would open it.
    if (angle == 90 || angle == 180 || angle == 270) {
        // Quarter turns take the exact routines (interpolation mode 3).
        PackedDibPtr work = CopyDib(image.get());
        if (!work || !RotateDib(work, float(angle), 3))
            return {};
        image = std::move(work);
        return {true, true,
                QStringLiteral("%1: %2%3").arg(Tr("ids_rotate")).arg(angle).arg(degree)};
    }
    CRotateDlg dialog(RotateQuality(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // Only modes 0 and 1 are taken from the dialog; mode 3 is kept for the quarter turns above.
    const int quality = dialog.quality();
    if (quality != 0 && quality != 1)
        return {};
    PackedDibPtr work = CopyDib(image.get());
    // The direction is a factor on the angle: 1 with 12.5 degrees passes 12.5 on. The label shows
    // the angle without it and names the direction in words.
    if (!work || !RotateDib(work, float(dialog.direction()) * dialog.angle(), quality))
        return {};
    image = std::move(work);
    const QString label =
        QStringLiteral("%1: %2%3")
            .arg(Tr(dialog.direction() == 1 ? "ids_pdrotatecw" : "ids_pdrotateccw"))
            .arg(FormatDecimal(double(dialog.angle()), 2), degree);
    return {true, true, label};
}

ImageCommandResult RunScaleDialog(PackedDibPtr& image, QWidget* parent)
{
    if (!image)
        return {};
    // The height of a DIB is negative when its rows run top-down, so the dialog and the label take
    // its absolute value.
    CScaleDlg dialog(image->header.biWidth, std::abs(image->header.biHeight), ScaleMethod(),
                     parent);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const int method = dialog.method();
    if (method != 0 && method != 1)
        return {};
    PackedDibPtr work = CopyDib(image.get());
    // ResizeDib counts its methods one higher than the dialog: 0 is passed as 1, and 1 as 2.
    if (!work || !ResizeDib(work, dialog.newWidth(), dialog.newHeight(), method + 1))
        return {};
    image = std::move(work);
    // Read after the move, so the label names the size of the new image, not the one asked for.
    const QString label = QStringLiteral("%1: %2 %3 %4")
                              .arg(Tr("ids_pdimagescale"))
                              .arg(image->header.biWidth)
                              .arg(Tr("ids_mul"))
                              .arg(std::abs(image->header.biHeight));
    return {true, true, label};
}
