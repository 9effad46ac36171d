// Segment selectors: up to ten segment values, "..." and the three export entries.
#include "measure/propgrid/SegmentSelector.h"

#include "measure/propgrid/PropertyList.h"
#include "measure/shapes/Shape.h"
#include "measure/shapes/ValueFormat.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"

#include "measure/table/MeasureExports.h"
#include "platform/win/FileByName.h"
#include "platform/win/FileNameText.h"
#include "platform/win/FileUriList.h"
#include "platform/win/WholeFileWrite.h"
#include "ui/widgets/DialogMessages.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

// Gives one text per segment, in segment order. A segment that cannot be measured gets an empty
// text and is not left out, so texts[i] still belongs to segment i. The factor for the current
// angle unit applies to angles only.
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

// Appends to the options already there, so a refresh must clear them first. The three export
// entries have to stay last and in this order, because ApplySegmentChoice counts back from the end
// to find them. Exactly 10 segments give 13 options without "...", and 11 segments give 14 with
// it.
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

// Empty texts are dropped: "1.5", "" and "2" become "1.5,2". A place in the result is therefore
// not always the segment number.
QString JoinSegmentValues(const std::vector<QString>& texts)
{
    QStringList present;
    for (const QString& t : texts)
        if (!t.isEmpty())
            present << t;
    return present.join(QLatin1Char(','));
}

bool WriteSegmentValuesFile(const QString& path, const QString& joined)
{
    return WriteWholeFile(path, joined.toUtf8(), nullptr);
}

// Export 2 makes a workbook, 1 asks for a file to save, and any other index copies the values to
// the clipboard.
void ExportSegmentValues(const Shape& shape, bool angles, int exportIndex, QWidget* parent)
{
    // Joined by commas and read by other programs: the values keep their points.
    const std::vector<QString> texts = [&] {
        // The scope must be alive while the numbers are formatted, and it ends with the lambda, so
        // the dialogs and messages below are outside it.
        const CNotationScope files;
        return SegmentValueTexts(shape, angles);
    }();
    if (exportIndex == 2) {
        // A new workbook for the user to go on with; it is theirs to save, so it lives in the
        // temporary folder under a name of its own.
        const QString path = MakeUniqueFile(TemporaryFolderPath(), QStringLiteral("segments-"),
                                            QStringLiteral(".xlsx"));
        if (path.isEmpty())
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The override cursor is a stack in Qt, so it is restored right after the write, before
        // success or failure is looked at.
        const bool ok = WriteValueColumnWorkbook(path, texts, nullptr);
        QApplication::restoreOverrideCursor();
        // The address is already encoded, and fromEncoded keeps it from being encoded twice. A
        // failed write removes the file, so no partial workbook stays behind.
        if (ok)
            QDesktopServices::openUrl(QUrl::fromEncoded(FileUri(path)));
        else
            RemoveFileByName(path);
        return;
    }
    const QString joined = JoinSegmentValues(texts);
    // Checked only after the workbook branch: with no measurable segment a workbook is still
    // written, but no file is asked for and the clipboard keeps its contents.
    if (joined.isEmpty())
        return;
    if (exportIndex == 1) {
        QFileDialog dlg(parent, QString(), QString(),
                        QStringLiteral("CSV Files (*.csv);;%1 (*)")
                            .arg(i18n_string(QStringLiteral("ids_allfiles"))));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(QStringLiteral("csv"));
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return;
        const QString path = dlg.selectedFiles().front();
        if (!WriteSegmentValuesFile(path, joined))
            ShowDialogMessage(parent, MsgIcon::Exclamation,
                              i18n_string(QStringLiteral("ids_savefilefail2")).arg(path));
        return;
    }
    QGuiApplication::clipboard()->setText(joined);
}
