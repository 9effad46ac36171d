// File-type lists of the open and save dialogs.
#include "imagesave/SaveFilters.h"

#include "image/ImageSaveInfo.h"
#include "imagesave/ImageSaveRoad.h"
#include "platform/imgora/Imgora.h"
#include "platform/imgora/ImgoraFormats.h"

#include <algorithm>

namespace {

// "*.jpg;*.jpeg" of a format id.
QString MasksOf(int32_t fmt)
{
    // Rows are read until one with a null ext, so a format with several extensions gives one mask
    // for each, in table order. An id without a row gives an empty string.
    QStringList masks;
    for (const ImgoraExtFmt* row = Imgora_ExtFmt(); row->ext; ++row)
        if (row->fmt == fmt)
            masks << QStringLiteral("*.") + QString::fromUtf16(row->ext);
    return masks.join(u';');
}

// Cuts at the first dot: "*.jpg" gives "jpg" and "*.*" gives "*", which NameForFilter relies on to
// spot a type without a fixed extension.
QString ExtensionOfMask(const QString& mask)
{
    const qsizetype dot = mask.indexOf(u'.');
    return dot < 0 ? mask : mask.mid(dot + 1);
}

// The entry and the running mask list grow together, so the all-supported entry joined from that
// list covers just the types added before it.
void AppendAll(std::vector<FileFilter>& list, QStringList& all, const QString& text,
               const QString& masks)
{
    // The two-argument arg() fills both places in one pass, so a "%1" inside the text itself is
    // not replaced.
    list.push_back({QStringLiteral("%1 (%2)").arg(text, masks), masks});
    all << masks;
}

// The astronomy edition's lists leave out the microscope edition's ".tft" files: its pictures
// go to FITS, SER and the common formats.
constexpr int32_t kAstronomySkippedFormat = ImgoraTft;

} // namespace

std::vector<FileFilter> SaveAsFilters(const PackedDib* image, uint32_t blobSize, bool astronomy,
                                      const QString& allSupportedText, const QString& allFilesText)
{
    std::vector<FileFilter> list;
    QStringList all;
    for (int32_t fmt = 0; fmt < ImgoraSaveFormatCount; ++fmt) {
        if (astronomy && fmt == kAstronomySkippedFormat)
            continue;
        // A fresh zeroed record for each format: only the format id and the blob size differ from
        // zero when the library is asked.
        ImageSaveInfo options{};
        options.formatId = uint32_t(fmt);
        options.measureBlobSize = blobSize;
        const ImgoraFmtInfo* info = Imgora_GetFmtInfo(fmt);
        if (!info || !Imgora_CanSave(image, &options))
            continue;
        AppendAll(list, all, QString::fromUtf16(info->name), MasksOf(fmt));
    }
    // A raw grab (its mosaic's code in the compression field) is kept as DNG or FITS in the
    // microscope edition, as FITS in the astronomy edition.
    const bool compressed = image && image->header.biCompression != 0;
    // A null image counts as uncompressed, so it adds no DNG entry.
    if (!astronomy && compressed)
        AppendAll(list, all, QStringLiteral("DNG"), QStringLiteral("*.dng"));
    if (astronomy || compressed)
        AppendAll(list, all, QStringLiteral("FITS"), QStringLiteral("*.fit;*.fits"));
    // This entry comes and goes with the image, so the number of matched types has to be taken
    // from the list built, not from a constant.
    if (astronomy || !compressed)
        list.push_back(
            {QStringLiteral("%1 (%2)").arg(allSupportedText, all.join(u';')), all.join(u';')});
    list.push_back({QStringLiteral("%1 (*.*)").arg(allFilesText), QStringLiteral("*.*")});
    return list;
}

std::vector<FileFilter> OpenFilters(bool astronomy, const QString& allSupportedText,
                                    const QString& allFilesText)
{
    std::vector<FileFilter> list;
    QStringList all;
    for (int32_t fmt = 0; fmt < ImgoraSaveFormatCount; ++fmt) {
        if (astronomy && fmt == kAstronomySkippedFormat)
            continue;
        const ImgoraFmtInfo* info = Imgora_GetFmtInfo(fmt);
        if (!info)
            continue;
        // The edition's own entry stands for ".tft" files.
        if (fmt == ImgoraTft)
            continue;
        AppendAll(list, all, QString::fromUtf16(info->description), MasksOf(fmt));
    }
    if (astronomy) {
        AppendAll(list, all, QStringLiteral("SER"), QStringLiteral("*.ser"));
        AppendAll(list, all, QStringLiteral("FITS"), QStringLiteral("*.fit;*.fits"));
    } else {
        AppendAll(list, all, QStringLiteral("TFT"), QStringLiteral("*.tft"));
    }
    list.push_back(
        {QStringLiteral("%1 (%2)").arg(allSupportedText, all.join(u';')), all.join(u';')});
    list.push_back({QStringLiteral("%1 (*.*)").arg(allFilesText), QStringLiteral("*.*")});
    return list;
}

// Cuts the text at its last "(", so parentheses in the description survive: "Tagged (TIFF)
// (*.tif;*.tiff)" becomes "Tagged (TIFF) (*.tif *.tiff)". The masks are taken from patterns, not
// from the text that was cut off.
QString QtFilterText(const FileFilter& filter)
{
    QString text = filter.text;
    const qsizetype open = text.lastIndexOf(u'(');
    if (open >= 0)
        text = text.left(open);
    return QStringLiteral("%1(%2)").arg(text, QString(filter.patterns).replace(u';', u' '));
}

// Keeps the order and the number of entries, so a position in one list is valid in the other.
QStringList QtFilterTexts(const std::vector<FileFilter>& filters)
{
    QStringList texts;
    for (const FileFilter& f : filters)
        texts << QtFilterText(f);
    return texts;
}

int SelectFilterForExtension(const std::vector<FileFilter>& filters, int matchedCount,
                             const QString& extension)
{
    if (extension.isEmpty())
        return 0;
    // A count larger than the list is cut to its size, which keeps the indexing below in bounds.
    const int n = std::min<int>(matchedCount, int(filters.size()));
    // The first entry wins. A format's own type is found before the all-supported entry, which
    // holds the same mask but stands later.
    for (int i = 0; i < n; ++i)
        for (const QString& mask : filters[size_t(i)].patterns.split(u';', Qt::SkipEmptyParts))
            if (ExtensionOfMask(mask).compare(extension, Qt::CaseInsensitive) == 0)
                return i + 1;
    return 0;
}

int InitialFilterIndex(const std::vector<FileFilter>& filters, int matchedCount,
                       const QString& fileName, const QString& defaultExtension,
                       const QString& lastSaveExtension)
{
    const QString name = fileName.trimmed();
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot in first place starts a hidden name, not an extension, so ".png" falls through to the
    // defaults. "m42.fits" is looked up as "fits".
    if (dot > 0)
        if (int i = SelectFilterForExtension(filters, matchedCount, name.mid(dot + 1)))
            return i;
    if (!defaultExtension.isEmpty())
        if (int i = SelectFilterForExtension(filters, matchedCount, defaultExtension))
            return i;
    if (int i = SelectFilterForExtension(filters, matchedCount, lastSaveExtension))
        return i;
    // Also the answer when no types are matched or the list is empty, so the result is not proof
    // that entry 1 exists.
    return 1;
}

QString FilterExtension(const FileFilter& filter)
{
    const QString first = filter.patterns.section(u';', 0, 0);
    return ExtensionOfMask(first).toLower();
}

int32_t FormatOfFilter(const std::vector<FileFilter>& filters, int matchedCount, int index,
                       bool astronomy)
{
    // The index counts from 1, as SelectFilterForExtension returns it; the test comes before the
    // subtraction, so 0 cannot turn into a huge unsigned index.
    if (index < 1 || index > matchedCount || index > int(filters.size()))
        return 0;
    QString ext = FilterExtension(filters[size_t(index - 1)]);
    // Tested before the library's table, so in this edition both spellings give FitsFormatId
    // whatever the table holds. The all-supported entry is judged by its first mask alone.
    if (astronomy && (ext == QLatin1String("fit") || ext == QLatin1String("fits")))
        return FitsFormatId;
    if (ext.startsWith(u'.'))
        ext.remove(0, 1);
    for (const ImgoraExtFmt* row = Imgora_ExtFmt(); row->ext; ++row)
        if (ext.compare(QString::fromUtf16(row->ext), Qt::CaseInsensitive) == 0)
            return row->fmt;
    return 0;
}

QString NameForFilter(const QString& name, const FileFilter& filter)
{
    QString file = name;
    // The later of the two separators counts, so paths of either style and mixed ones work; with
    // neither, the result is -1 and the name stays whole.
    const qsizetype slash = std::max(file.lastIndexOf(u'/'), file.lastIndexOf(u'\\'));
    if (slash >= 0)
        file = file.mid(slash + 1);
    const qsizetype dot = file.lastIndexOf(u'.');
    if (dot >= 0) {
        const QString ext = file.mid(dot + 1);
        // With masks "*.jpg;*.jpeg", "b.jpeg" is kept as typed and is not turned into "b.jpg".
        for (const QString& mask : filter.patterns.split(u';', Qt::SkipEmptyParts))
            if (ExtensionOfMask(mask).compare(ext, Qt::CaseInsensitive) == 0)
                return file;
    }
    const QString ext = FilterExtension(filter);
    // The all-files type yields "*", which must not end up in a file name.
    if (ext.isEmpty() || ext.contains(u'*'))
        return file;
    // For a type whose first mask is "*.jpg", "b.png" and "b" both become "b.jpg". Whatever
    // follows the last dot counts as the extension, so "run.5" becomes "run.jpg".
    return (dot >= 0 ? file.left(dot) : file) + QLatin1Char('.') + ext;
}

QString SaveAsInitialPath(const QString& path, uint32_t blobSize)
{
    if (path.isEmpty())
        return path;
    // Without a separator slash is -1, so the folder is empty and the name is the whole path.
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    // The default extension is joined to the stem with no dot added here.
    if (blobSize != 0 && !CanSaveFile(path, blobSize))
        return folder + stem + GetDefaultImageExtension(blobSize, true);
    // "/a/b.dng" is proposed as "/a/b", leaving the extension to the chosen type.
    if (blobSize == 0 && dot > 0 && PathMatchesExtension(path, QStringLiteral("dng")))
        return folder + stem;
    return path;
}
