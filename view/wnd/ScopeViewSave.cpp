// CScopeView: File Save, Save As, Quick Save and the close question.
#include "view/wnd/ScopeView.h"

#include "browser/files/FitsSaveInfo.h"
#include "db/DbImageBlob.h"
#include "db/DbSession.h"
#include "db/wnd/DbCommands.h"
#include "image/MetadataCopy.h"
#include "imagesave/ImageSaveRoad.h"
#include "imagesave/SaveFilters.h"
#include "imagesave/SaveOptionDefaults.h"
#include "platform/i18n/I18n.h"
#include "platform/win/FileByName.h"
#include "platform/win/FileNameText.h"
#include "platform/win/FolderMaking.h"
#include "video/RawDngFile.h"
#include "view/ViewServices.h"
#include "view/wnd/QuicksaveRenameDlg.h"
#include "view/wnd/SaveDlg.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/SftDlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardPaths>

#include <cstring>

namespace {

// Saves the view's image and measurements to a file, a quick-save folder or the database, and asks
// about unsaved changes on closing. A save builds an ImageSaveInfo record whose blob pointer
// refers to a vector held by the calling method, passes both to SaveImageToPath and reads the
// result's bits. For the window's own picture ApplySaveResult then clears the modified flags,
// which the close question and NeedsSave look at. Save chooses between database, Save As and
// overwriting the file; the database road writes a temporary file first and stores its bytes.
QString SaveText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// The FITS writer of the save road (its failures are shown by the road).
bool WriteFits(const QString& path, const PackedDib* image, const ImageSaveInfo& info,
               bool captured, bool rawBayer)
{
    return WriteFitsWithSaveInfo(path, image, info, captured, rawBayer) == 0;
}

// The warning's lambda keeps owner as a plain pointer, so the hooks must not outlive it; the
// callers here build them for a single SaveImageToPath call.
SaveRoadHooks Hooks(QWidget* owner)
{
    SaveRoadHooks hooks;
    hooks.writeFits = &WriteFits;
    hooks.writeRawDng = &WriteRawDngCapture;
    hooks.formatWarning = [owner](uint32_t blobSize) {
        CSftDlg dialog(blobSize, owner);
        dialog.exec();
        return dialog.answer();
    };
    return hooks;
}

bool IsFitsPath(const QString& path)
{
    return PathMatchesExtension(path, QStringLiteral("fit")) ||
           PathMatchesExtension(path, QStringLiteral("fits"));
}

// The folder a Save As dialog last ended in: the next one opens there.
QString& LastSaveFolder()
{
    // One value shared by all views until the program ends; it is empty until a dialog has been
    // accepted.
    static QString folder;
    return folder;
}

// A calibrated picture without shapes keeps its calibration in a blob of its own; blob holds
// the bytes the record points to.
void AttachCalibrationBlob(ImageSaveInfo& record, std::vector<uint8_t>& blob)
{
    // Zero, negative and vanishingly small resolutions count as uncalibrated and leave the record
    // as it was.
    if (record.resolution < 2.220446049250313e-16 || !TheViewServices().calibrationBlob)
        return;
    blob = TheViewServices().calibrationBlob(record.resolution);
    if (blob.empty())
        return;
    // The record now points into the caller's vector, which must be neither changed nor destroyed
    // before the save is done.
    record.measureBlob = blob.data();
    record.measureBlobSize = uint32_t(blob.size());
}

} // namespace

// Has three outcomes: no value when writing failed, an empty vector when there is nothing to
// store, otherwise the bytes. The astronomy edition gets the empty vector.
std::optional<std::vector<uint8_t>> CScopeView::MeasurementBlob() const
{
    if (TheViewServices().astronomy || !m_measure.writeBlob)
        return std::vector<uint8_t>{};
    return m_measure.writeBlob();
}

// Builds the whole blob just to measure it, and counts a failed write as 0.
uint32_t CScopeView::GetMeasurementBlobSize() const
{
    const auto blob = MeasurementBlob();
    return blob ? uint32_t(blob->size()) : 0;
}

// Tells the user about a failure itself, so callers just stop; blob keeps its old content then.
bool CScopeView::TakeMeasurementBlob(std::vector<uint8_t>& blob)
{
    auto written = MeasurementBlob();
    if (!written) {
        ViewMessageBox(SaveText("ids_measuresavefail"), MsgBox::IconExclamation, this);
        return false;
    }
    blob = std::move(*written);
    return true;
}

// Returns a copy of the window's record, with fresh measurements on request. The blob vector must
// live as long as the copy is used. No value comes back only when withBlob is set and the blob
// could not be written.
std::optional<ImageSaveInfo> CScopeView::RecordForSave(bool withBlob, std::vector<uint8_t>& blob)
{
    ImageSaveInfo copy = m_info;
    // A blob pointer left in m_info must not reach the file, so it is cleared before a new one may
    // be set.
    copy.measureBlob = nullptr;
    copy.measureBlobSize = 0;
    if (withBlob) {
        // A shape still being drawn is ended before the shapes are written, as any dialog (the
        // save's own among them) would end it: the file and the window keep the same shapes.
        if (m_measure.finishTool)
            m_measure.finishTool();
        if (!TakeMeasurementBlob(blob))
            return std::nullopt;
        // An empty blob leaves the pointer null, which later code reads as no measurements.
        if (!blob.empty()) {
            copy.measureBlob = blob.data();
            copy.measureBlobSize = uint32_t(blob.size());
        }
    }
    return copy;
}

// The bits are handled apart: if only the image was written, the measurements stay marked as
// modified and closing asks about them.
void CScopeView::ApplySaveResult(int result)
{
    if (result & SaveResult::ImageSaved)
        if (m_kind == ViewStill || m_kind == ViewLiveStitch || m_kind == ViewLiveEdf)
            SetFlag(ViewFlag::ImageModified, false);
    if (result & SaveResult::MeasurementsSaved) {
        SetFlag(ViewFlag::MeasurementsModified, false);
        // The file now holds the measurements shown; nothing of it is left unread.
        SetFlag(ViewFlag::MeasurementsUnread, false);
    }
}

// True means the save may go on. The question comes up only when the target is the opened file
// itself and its measurements are still marked unread.
bool CScopeView::MayReplaceUnreadMeasurements(const QString& path)
{
    if (!hasFlag(ViewFlag::MeasurementsUnread) || m_path.isEmpty())
        return true;
    // Canonical paths are compared when both exist; if either is empty, the absolute paths decide.
    const QString target = CanonicalFilePath(path), opened = CanonicalFilePath(m_path);
    const bool same = !target.isEmpty() && !opened.isEmpty()
                          ? target == opened
                          : AbsoluteFilePath(path) == AbsoluteFilePath(m_path);
    if (!same)
        return true;
    // The second button, No, is the default, so pressing Enter does not overwrite.
    return ViewMessageBox(SaveText("ids_measureunreadsave").arg(ShownFileName(m_path)),
                          MsgBox::YesNo | MsgBox::IconQuestion | MsgBox::DefButton2,
                          this) == MsgBox::IdYes;
}

// True also covers the case of nothing to do, so that PromptSaveOnClose can go on closing; false
// means the save failed or was given up.
bool CScopeView::Save()
{
    if (m_info.formatId == 17 || !m_image)
        return true;
    // A database key goes before any file path the window has.
    if (!m_dbBlobId.isEmpty())
        return SaveToDatabase();
    if (m_path.isEmpty() || !m_hasFile)
        return SaveAs();
    const bool astronomy = TheViewServices().astronomy;
    std::vector<uint8_t> blob;
    const auto record = RecordForSave(!astronomy, blob);
    if (!record)
        return false;
    ImageSaveInfo copy = *record;
    // The file's format cannot hold this blob, so the user picks another; SaveAs builds its own
    // record and blob.
    if (!astronomy && !blob.empty() && !CanSaveInFormat(m_path, uint32_t(blob.size())))
        return SaveAs();
    FillUnsetSaveOptions(copy); // the FITS options of a record no save has set
    // Set after FillUnsetSaveOptions, so these values win over whatever it filled in. They go into
    // the copy and leave m_info alone.
    copy.saveOption1 = uint32_t(m_tftVariant);
    copy.saveOption2 = 100;
    copy.saveOption3 = 1;
    QString path = m_path;
    if (!MayReplaceUnreadMeasurements(path))
        return false;
    const int result = SaveImageToPath(path, m_image.get(), &copy, m_captured, m_hasFile, false,
                                       false, Hooks(this));
    ApplySaveResult(result);
    // One part written is enough for success; ApplySaveResult has kept the other part's flag.
    return (result & (SaveResult::ImageSaved | SaveResult::MeasurementsSaved)) != 0;
}

// On entry path is the proposal, after acceptance the choice, and info then carries the chosen
// format and options. Without an image the window's own is used.
bool CScopeView::ShowSaveAsDialog(QString& path, ImageSaveInfo& info, const PackedDib* image,
                                  bool chosenBefore)
{
    const PackedDib* shown = image ? image : m_image.get();
    if (!shown)
        return false;
    const uint32_t blobSize = info.measureBlob ? info.measureBlobSize : 0;
    const QString proposed = SaveAsInitialPath(path, blobSize);
    QString folder;
    // The proposal's folder is used if the user chose it before or it belongs to a real file, and
    // it still exists. Otherwise the last used folder serves, then the Pictures folder.
    if ((chosenBefore || (m_hasFile && !m_isUrl)) && QFileInfo(proposed).isAbsolute() &&
        IsFolderPath(QFileInfo(proposed).path()))
        folder = ParentFolderPath(proposed);
    else if (!LastSaveFolder().isEmpty() && IsFolderPath(LastSaveFolder()))
        folder = LastSaveFolder();
    else
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);

    const int bits = shown->header.biBitCount;
    // Gives bits per channel: 24 bits give 8, 48 bits give 48 / 3 = 16. With a non-zero
    // compression field the bit count is taken as it is, so 12 stays 12.
    const int depth = shown->header.biCompression != 0 ? bits : bits > 32 ? bits / 3 : 8;
    CSaveDlg dialog(depth, folder, QFileInfo(proposed).fileName(), this);
    const bool astronomy = TheViewServices().astronomy;
    dialog.SetFilters(SaveAsFilters(shown, blobSize, astronomy, SaveText("ids_allsupported"),
                                    SaveText("ids_allfiles")));
    dialog.SetFileNameAndFilter(QString());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QString chosen = dialog.chosenPath();
    if (chosen.isEmpty())
        return false;
    // Remembered on acceptance, even if the writing fails afterwards.
    LastSaveFolder() = ParentFolderPath(chosen);
    info.formatId = uint32_t(dialog.formatId());
    const ImgoraOptions options = dialog.formatOptions();
    info.formatOptions = options.word;
    info.formatOption8 = options.bytes[0];
    info.formatOption9 = options.bytes[1];
    // Copies bytes 3 to 6, so options.bytes must hold at least seven and the target four.
    std::memcpy(info.formatOptions11, options.bytes + 3, 4);
    const auto save = dialog.saveOptions();
    info.saveOption1 = uint32_t(save[0]);
    info.saveOption2 = uint32_t(save[1]);
    info.saveOption3 = uint32_t(save[2]);
    info.saveOption4 = uint32_t(save[3]);
    info.saveOption5 = uint32_t(save[4]);
    path = chosen;
    const QString ext = QFileInfo(chosen).suffix().toLower();
    // After a tft or dng save the stored extension stays that of an earlier save.
    if (ext != QLatin1String("tft") && ext != QLatin1String("dng"))
        ViewWriteProfileString(QStringLiteral("titleext"), QStringLiteral("save"), ext);
    return true;
}

// Saves the picture it is handed under a name the user chooses; the window's path, title and
// modified flags are not touched.
bool CScopeView::SaveFrameAs(PackedDib* image, double resolution, const CaptureMetadata* metadata)
{
    if (!image)
        return false;
    ImageSaveInfo record{};
    if (metadata)
        CaptureMetadataToSaveInfoEx(&record, metadata);
    // Comes after the metadata is copied in, so the resolution passed by the caller wins.
    record.resolution = resolution;
    // Declared at method level because the record may point into it until SaveImageToPath returns.
    std::vector<uint8_t> blob;
    if (!TheViewServices().astronomy)
        AttachCalibrationBlob(record, blob);
    QString path;
    if (!ShowSaveAsDialog(path, record, image))
        return false;
    // A raw grab carries its mosaic's code in the compression field.
    const bool rawBayer = image->header.biCompression != 0;
    const int result =
        SaveImageToPath(path, image, &record, true, true, rawBayer, true, Hooks(this));
    if (!(result & SaveResult::ImageSaved))
        return false;
    ViewAddRecentFile(path);
    return true;
}

// Repeats the dialog for as long as the save answers Reselect; each other outcome leaves the loop.
bool CScopeView::SaveAs()
{
    if (!m_image)
        return true;
    const bool astronomy = TheViewServices().astronomy;
    // The folder and name chosen before "Reselect": the chooser opens with them again.
    QString reselected;
    for (;;) {
        // Record and blob are made anew on each turn, so options chosen in a rejected turn do not
        // carry over.
        std::vector<uint8_t> blob;
        const auto record = RecordForSave(!astronomy, blob);
        if (!record)
            return false;
        ImageSaveInfo copy = *record;
        QString path = reselected.isEmpty() ? m_path : reselected;
        // On the first turn these cases offer no name of their own; a path the user has just
        // chosen is kept.
        if (reselected.isEmpty() && (m_info.formatId == 17 || (astronomy && IsFitsPath(path))))
            path.clear();
        if (!ShowSaveAsDialog(path, copy, nullptr, !reselected.isEmpty()))
            return false;
        // Answering No ends Save As instead of opening the dialog again.
        if (!MayReplaceUnreadMeasurements(path))
            return false;
        const int result = SaveImageToPath(path, m_image.get(), &copy, m_captured, m_hasFile, false,
                                           false, Hooks(this));
        if (result == SaveResult::Cancelled || result == SaveResult::Failed)
            return false;
        if (result == SaveResult::Reselect) {
            reselected = path;
            continue;
        }
        ApplySaveResult(result);
        // A window that already has a file keeps its path: after opening a.jpg and saving as
        // b.jpg, Save still writes a.jpg.
        if (!m_hasFile && !m_path.isEmpty()) {
            m_path = path;
            m_hasFile = true;
            m_isUrl = false;
            UpdateTitle();
        }
        ViewAddRecentFile(path);
        return true;
    }
}

// Decides whether quick save has work to do; the close question uses its own test.
bool CScopeView::NeedsSave() const
{
    // A live or playback window has something to save whenever a picture can be taken now.
    if (m_kind == ViewLive || m_kind == ViewPlayback)
        return m_frame && m_frame->CanGrabImage();
    if (m_kind == ViewSer)
        return false;
    if (!m_image)
        return false;
    if (m_hasFile) {
        if (m_info.formatId == 17)
            return false;
        // The astronomy edition saves no measurements, so only a changed image counts.
        if (TheViewServices().astronomy)
            return hasFlag(ViewFlag::ImageModified);
        const uint32_t blobSize = GetMeasurementBlobSize();
        // Measurements the file's format cannot hold answer no here, before the modified flags are
        // looked at.
        if (blobSize != 0 && !CanSaveInFormat(m_path, blobSize))
            return false;
    }
    return hasFlag(ViewFlag::ImageModified) || HasUnsavedMeasurements();
}

// Overwrites the window's file where its format allows; otherwise the image goes to the quick-save
// folder under an automatic name.
void CScopeView::OnQuickSave()
{
    if (!NeedsSave())
        return;
    const bool astronomy = TheViewServices().astronomy;
    if (m_hasFile && !astronomy) {
        const uint32_t blobSize = GetMeasurementBlobSize();
        if (blobSize == 0 || CanSaveInFormat(m_path, blobSize)) {
            Save();
            return;
        }
    }
    // Null metadata makes QuickSaveImage start from the window's own record, and the resolution of
    // 0 is then not used.
    QuickSaveImage(m_image.get(), 0, nullptr, m_captured, nullptr, false, m_created);
}

// Serves both the window's own image and pictures handed in. The record and blob are settled
// before the path, because the blob's size takes part in choosing the extension.
bool CScopeView::QuickSaveImage(const PackedDib* image, double resolution,
                                const CaptureMetadata* metadata, bool captured, QString* outPath,
                                bool noBlob, const QDateTime& time)
{
    if (!image)
        return false;
    // Only the window's own picture may change its flags, path and title further down.
    const bool own = image == m_image.get();
    const bool astronomy = TheViewServices().astronomy;
    // A raw grab (its mosaic's code in the compression field) goes as the camera gave it: a DNG,
    // or FITS in the astronomy edition, which hold no measurements.
    const bool raw = image->header.biCompression != 0;
    if (raw)
        noBlob = true;
    std::vector<uint8_t> blob;
    ImageSaveInfo record;
    if (metadata) {
        record = ImageSaveInfo{};
        CaptureMetadataToSaveInfoEx(&record, metadata);
        record.resolution = resolution;
    } else {
        // Can be dereferenced unchecked: without a blob RecordForSave always returns a value.
        record = *RecordForSave(false, blob);
    }
    const bool captureWithMeasurement =
        ViewProfileInt(QStringLiteral("Settings"), QStringLiteral("CaptureWithMeasurement"), 1) ==
        1;
    // With the setting at 0 a capture goes without shapes, while a picture that is no capture
    // still takes them.
    if (!astronomy && !noBlob && (!captured || captureWithMeasurement)) {
        if (!TakeMeasurementBlob(blob))
            return false;
        if (!blob.empty()) {
            record.measureBlob = blob.data();
            record.measureBlobSize = uint32_t(blob.size());
        }
    }
    // A capture keeps the calibration it was given, also a still saved without the live
    // shapes, when the quick-save format holds it: a format that cannot would be traded for
    // another one behind the user's back. A window's own picture keeps what its shapes' blob
    // says.
    if (!astronomy && !raw && metadata && !record.measureBlob) {
        AttachCalibrationBlob(record, blob);
        // Size 0 asks for the extension used without a blob, so the test is on the user's own
        // format, not one picked to fit the blob.
        if (record.measureBlob &&
            !CanSaveFile(GetDefaultImageExtension(0, false), record.measureBlobSize)) {
            record.measureBlob = nullptr;
            record.measureBlobSize = 0;
            blob.clear();
        }
    }

    // Without a set path the folder is named after the application inside Documents, or is the
    // current folder if there is no Documents.
    QString folder =
        ViewProfileString(QStringLiteral("QuickSave"), QStringLiteral("Path"), QString());
    if (folder.isEmpty()) {
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        folder = documents.isEmpty()
                     ? CurrentFolderPath()
                     : QDir(documents).filePath(QCoreApplication::applicationName());
    }
    QString why;
    if (!MakeFolderPath(folder, &why)) {
        // Which folder and why: a read-only home, a full or missing disk.
        ViewMessageBox(SaveText("ids_savefilefail3") + QLatin1Char('\n') +
                           QStringLiteral("%1: %2").arg(ShownFileName(QDir::toNativeSeparators(folder)), why),
                       MsgBox::IconExclamation, this);
        return false;
    }

    const uint32_t blobSize = record.measureBlob ? record.measureBlobSize : 0;
    // Passes the window's path on only if it is the window's picture and the user named it;
    // otherwise the source is empty.
    const QString source = own && m_userNamed ? m_path : QString();
    QString path;
    // Without the service the name is the number padded to four digits: 7 gives 0007 plus the
    // extension.
    if (TheViewServices().buildAutoSavePath)
        path = TheViewServices().buildAutoSavePath(folder, source, time.toMSecsSinceEpoch(),
                                                   blobSize, IsDeepColorDib(image), m_autoName,
                                                   raw);
    else
        path = QDir(folder).filePath(QStringLiteral("%1%2")
                                         .arg(m_autoName, 4, 10, QLatin1Char('0'))
                                         .arg(GetDefaultImageExtension(blobSize, false)));
    if (path.isEmpty()) {
        ViewMessageBox(SaveText("ids_savefilefail3"), MsgBox::IconExclamation, this);
        return false;
    }

    if (ViewProfileInt(QStringLiteral("QuickSave"), QStringLiteral("ShowRenameDlg"), 0) != 0) {
        CQuicksaveRenameDlg dialog(QFileInfo(path).completeBaseName(), this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        QString ext = QFileInfo(path).suffix();
        QString name = dialog.name();
        // Keeps the extension the format was chosen by: for jpg, "cell" becomes "cell.jpg",
        // "cell.JPG" stays, and "cell.png" becomes "cell.png.jpg".
        if (!name.endsWith(QLatin1Char('.') + ext, Qt::CaseInsensitive))
            name += QLatin1Char('.') + ext;
        path = QDir(folder).filePath(name);
    }

    // Owns the copy, if one is made, until the method returns; target is just a plain pointer to
    // it.
    PackedDibPtr writable;
    // A raw grab goes to its writer as it is: saving changes nothing in it (only a palette
    // image's colour count is ever set), and a copy by the bitmap row rule would cut its packed
    // rows short.
    PackedDib* target = own ? m_image.get() : raw ? const_cast<PackedDib*>(image) : nullptr;
    // A picture that is neither the window's nor raw is const here, and saving may set its colour
    // count, so the copy is written instead.
    if (!target) {
        writable = CopyDib(image);
        target = writable.get();
    }
    const int result =
        SaveImageToPath(path, target, &record, captured, true, raw, noBlob, Hooks(this));
    if (!(result & (SaveResult::ImageSaved | SaveResult::MeasurementsSaved)))
        return false;
    if (own) {
        ApplySaveResult(result);
        // The first save gives the window its file; one that has a file already keeps that path.
        if (!m_hasFile) {
            m_path = path;
            m_hasFile = true;
            UpdateTitle();
        }
    }
    ViewAddRecentFile(path);
    if (outPath)
        *outPath = path;
    return true;
}

// Saves like quick save, but into the given folder and under the caller's number, without a rename
// dialog or a message about the folder.
bool CScopeView::SaveCopyTo(const QString& folder, uint32_t number)
{
    if (!m_image || !MakeFolderPath(folder))
        return false;
    std::vector<uint8_t> blob;
    const auto record = RecordForSave(!TheViewServices().astronomy, blob);
    if (!record)
        return false;
    ImageSaveInfo copy = *record;
    const uint32_t blobSize = copy.measureBlob ? copy.measureBlobSize : 0;
    const QString source = m_userNamed ? m_path : QString();
    QString path;
    if (TheViewServices().buildAutoSavePath)
        path = TheViewServices().buildAutoSavePath(folder, source, m_created.toMSecsSinceEpoch(),
                                                   blobSize, IsDeepColorDib(m_image.get()), number,
                                                   false);
    else
        path = QDir(folder).filePath(QStringLiteral("%1%2")
                                         .arg(number, 4, 10, QLatin1Char('0'))
                                         .arg(GetDefaultImageExtension(blobSize, false)));
    if (path.isEmpty())
        return false;
    const int result =
        SaveImageToPath(path, m_image.get(), &copy, m_captured, true, false, false, Hooks(this));
    if (!(result & (SaveResult::ImageSaved | SaveResult::MeasurementsSaved)))
        return false;
    ApplySaveResult(result);
    // The window takes the copy as its own file only if it had none.
    if (!m_hasFile) {
        m_path = path;
        m_hasFile = true;
        UpdateTitle();
    }
    ViewAddRecentFile(path);
    return true;
}

// True lets the window close; false keeps it open.
bool CScopeView::PromptSaveOnClose()
{
    if (m_kind == ViewLive || m_kind == ViewPlayback)
        return true;
    const bool astronomy = TheViewServices().astronomy;
    const bool imageChanged = hasFlag(ViewFlag::ImageModified);
    const int32_t layers = m_measure.layerCount ? m_measure.layerCount() : 0;
    // Changed measurements do not count if the picture was loaded from a file and no layers are
    // left. With two layers left they do.
    const bool measurementsChanged = !astronomy && hasFlag(ViewFlag::MeasurementsModified) &&
                                     !(hasFlag(ViewFlag::LoadedFromFile) && layers == 0);
    if (!imageChanged && !measurementsChanged)
        return true;
    // A preset answer replaces the question: 1 and 4 save, other non-zero values close without
    // saving.
    if (PromptSaveAnswer != 0) {
        if (PromptSaveAnswer == 1 || PromptSaveAnswer == 4)
            return Save();
        return true;
    }
    // Brings the picture's window to the front, so the user sees which one the question is about.
    if (m_frame)
        if (auto* sub = qobject_cast<QMdiSubWindow*>(m_frame->parentWidget()))
            if (sub->mdiArea())
                sub->mdiArea()->setActiveSubWindow(sub);
    // At least one of the two has changed here, so an unchanged image means it is the measurements
    // alone.
    const char* key = !imageChanged         ? "ids_savelayer"
                      : measurementsChanged ? "ids_saveboth"
                                            : "ids_saveimage";
    const int answer =
        ViewMessageBox(SaveText(key), MsgBox::YesNoCancel | MsgBox::IconQuestion, this);
    if (answer == MsgBox::IdCancel)
        return false;
    // A failed or cancelled save returns false and so keeps the window open.
    if (answer == MsgBox::IdYes)
        return Save();
    return true;
}

// Writes the picture to a temporary file in the normal way and reads the bytes back, so the
// database holds a complete image file.
bool CScopeView::SaveToTempFile(DbImageBlob& blob)
{
    if (!m_image || m_kind == ViewLive || m_kind == ViewPlayback)
        return false;
    std::vector<uint8_t> measurements;
    const auto record = RecordForSave(!TheViewServices().astronomy, measurements);
    if (!record)
        return false;
    ImageSaveInfo copy = *record;
    const uint32_t blobSize = copy.measureBlob ? copy.measureBlobSize : 0;
    // The same format as the document's file; otherwise the default one.
    const QString extension = m_hasFile && !QFileInfo(m_path).suffix().isEmpty()
                                  ? QStringLiteral(".") + QFileInfo(m_path).suffix()
                                  : GetDefaultImageExtension(blobSize, false);
    const TemporaryFolder folder;
    if (!folder.isValid())
        return false;
    QString path = folder.filePath(QStringLiteral("image") + extension);
    const int result =
        SaveImageToPath(path, m_image.get(), &copy, m_captured, true, false, false, Hooks(this));
    // Unlike Save, this needs the image bit: measurements alone would leave no picture to store.
    if (!(result & SaveResult::ImageSaved))
        return false;
    // Must happen before the method returns, while folder is still in scope.
    if (!ReadFileIntoBlob(blob, path))
        return false;
    if (m_hasFile)
        blob.fileName = ShownFileName(QFileInfo(m_path).fileName());
    return true;
}

// A non-empty id sends later calls of Save to the database instead of a file.
void CScopeView::SetDatabaseKey(const QString& blobId, const QString& fileName)
{
    m_dbBlobId = blobId;
    m_dbFileName = fileName;
    UpdateTitle();
}

bool CScopeView::SaveToDatabase()
{
    CDb* db = CurrentDb();
    if (!db || !db->IsOpen()) {
        // The picture stays in the window, still marked as changed.
        ViewMessageBox(SaveText("ids_dbnotconnected"), MsgBox::Ok | MsgBox::IconExclamation, this);
        return false;
    }
    DbImageBlob blob;
    if (!SaveToTempFile(blob))
        return false;
    // The record's own key and name replace what SaveToTempFile may have put in from the window's
    // path.
    blob.id = m_dbBlobId;
    blob.fileName = m_dbFileName;
    if (!UpdateDbBlob(*db, blob))
        return false;
    // Reached only after the update succeeded, so a failure leaves the picture marked as changed.
    ApplySaveResult(SaveResult::ImageSaved | SaveResult::MeasurementsSaved);
    UpdateTitle();
    return true;
}

// Adds the picture as a new record and, unlike SaveToDatabase, does not link the window to it.
void CScopeView::OnInsertIntoDatabase()
{
    const CDb* db = CurrentDb();
    if (!db || !db->IsOpen())
        return;
    std::vector<DbImageBlob> images(1);
    if (!SaveToTempFile(images.front()))
        return;
    if (!InsertDbRecord(images, this))
        return;
    // The record holds the picture now: an unnamed image no longer asks to be saved.
    if (!m_hasFile) {
        // A window with a file keeps its modified flags, because inserting has not changed that
        // file.
        ApplySaveResult(SaveResult::ImageSaved | SaveResult::MeasurementsSaved);
        UpdateTitle();
    }
}
