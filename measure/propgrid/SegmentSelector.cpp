// Segment selectors: up to ten segment values, "..." and the three export entries.
#include "measure/propgrid/SegmentSelector.h"

#include "measure/propgrid/PropertyList.h"
#include "measure/shapes/Shape.h"
#include "measure/shapes/ValueFormat.h"
#include "platform/i18n/I18n.h"
#include "platform/win/SaveFileCommit.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QSaveFile>
#include <QUrl>

std::vector<QString> SegmentValueTexts(const Shape& shape, bool angles)
{
    std::vector<QString> texts;
    const uint32_t n = angles ? shape.GetSegmentAngleCount() : shape.GetSegmentCount();
    texts.reserve(n);
    const double factor = angles ? CurrentAngleFactor() : 1.0;
    for (uint32_t i = 0; i < n; ++i) {
        double v = 0;
        const bool ok =
            angles ? shape.GetSegmentAngle(int32_t(i), v) : shape.GetSegmentLength(int32_t(i), v);
        texts.push_back(ok ? FormatSingle(v * factor) : QString());
    }
    return texts;
}

void FillSegmentOptions(PropertyGridItem& property, const ResultRow& row)
{
    if (!row.shape)
        return;
    const std::vector<QString> texts =
        SegmentValueTexts(*row.shape, row.resultId == ResultSegmentAngles);
    for (size_t i = 0; i < texts.size() && i < 10; ++i)
        property.AddOption(texts[i]);
    if (texts.size() > 10)
        property.AddOption(QStringLiteral("..."));
    for (const char* key : {"ids_expseglen0", "ids_expseglen1", "ids_expseglen2"})
        property.AddOption(i18n_string(QString::fromLatin1(key)));
    property.AllowEdit(false);
    property.SetValue(0);
}

namespace {

QString CsvText(const std::vector<QString>& texts)
{
    QString out;
    for (size_t i = 0; i < texts.size(); ++i)
        out += QStringLiteral("%1,%2\r\n").arg(i + 1).arg(texts[i]);
    return out;
}

// Written under a temporary name and renamed, so a failed write leaves no half file.
bool WriteCsv(const QString& path, const std::vector<QString>& texts)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(CsvText(texts).toUtf8());
    return CommitWholeFile(file);
}

} // namespace

void ExportSegmentValues(const Shape& shape, bool angles, int exportIndex, QWidget* parent)
{
    const std::vector<QString> texts = SegmentValueTexts(shape, angles);
    if (exportIndex == 0) {
        QStringList lines;
        for (const QString& t : texts)
            lines << t;
        QGuiApplication::clipboard()->setText(lines.join(QStringLiteral("\r\n")));
    } else if (exportIndex == 1) {
        const QString path = QFileDialog::getSaveFileName(parent, QString(), QString(),
                                                          QStringLiteral("CSV (*.csv)"));
        if (!path.isEmpty())
            WriteCsv(path, texts);
    } else if (exportIndex == 2) {
        const QString path = QDir::temp().filePath(QStringLiteral("segments.csv"));
        if (WriteCsv(path, texts))
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
}
