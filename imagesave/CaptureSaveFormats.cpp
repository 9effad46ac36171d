// The format list of automatic saving, from the image-file library's format table.
#include "imagesave/CaptureSaveFormats.h"

#include "platform/imgora/Imgora.h"
#include "platform/imgora/ImgoraFormats.h"

// Turns the image-file library's format table into labels that start with an extension, and turns
// a chosen label back into a format id. The way back cuts the label at its first blank and looks
// the rest up in a separate extension table, so it relies on the extension coming first and
// holding no blank.
QStringList FillSaveFormatList(bool astronomy, bool keepBmp)
{
    QStringList labels;
    for (const ImgoraFmtRecord* row = Imgora_FmtInfo(); row->fmt != ImgoraNoFormat; ++row) {
        if (!(row->flags & ImgoraFmtCaptureSave))
            continue;
        if (!astronomy && !Imgora_SupportExif(row->fmt))
            continue;
        labels << QStringLiteral("%1 (%2)").arg(QString::fromUtf16(row->ext),
                                                QString::fromUtf16(row->description));
    }
    if (astronomy)
        labels << QStringLiteral("fit (FITS)");
    else if (keepBmp && !labels.contains(QStringLiteral("bmp (BMP)")))
        labels << QStringLiteral("bmp (BMP)");
    return labels;
}

void TrimAtFirstSpace(QString& label)
{
    const qsizetype blank = label.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        label.truncate(blank);
}

int32_t SaveFormatOfLabel(const QString& label)
{
    QString ext = label;
    TrimAtFirstSpace(ext);
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    if (ext.isEmpty())
        return 0;
    // The first matching row wins: ".TIF (TIFF)" has become "TIF" here and matches a "tif" row.
    for (const ImgoraExtFmt* row = Imgora_ExtFmt(); row->ext; ++row)
        if (ext.compare(QString::fromUtf16(row->ext), Qt::CaseInsensitive) == 0)
            return row->fmt;
    return 0;
}
