// CScopeView: loading a file or URL into the view (SER, FITS, ".tft" and the image-file library).
#include "view/wnd/ScopeView.h"

#include "browser/files/FitsFile.h"
#include "browser/files/FitsSaveInfo.h"
#include "imagesave/ImageSaveRoad.h"
#include "platform/i18n/I18n.h"
#include "platform/imgora/Imgora.h"
#include "platform/imgora/TftFile.h"
#include "platform/win/FileNameText.h"
#include "platform/win/WindowMessages.h"
#include "view/DocumentTitle.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/DlGetProgressDlg.h"
#include "view/wnd/ScopeFrame.h"

#include <QMetaObject>
#include <QPointer>

namespace {

QString LoadText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// The sample type of a FITS image by its BITPIX value.
QString FitsSampleTypeText(int bitpix)
{
    return bitpix < 0 ? QStringLiteral("%1-bit floating point").arg(-bitpix)
                      : QStringLiteral("%1-bit integer").arg(bitpix);
}

QString RecordError(const ImageSaveInfo& info)
{
    size_t n = 0;
    while (n < std::size(info.errorText) && info.errorText[n])
        ++n;
    // The library's reason may name the file: bytes of its name that are not text show as U+FFFD.
    return ShownFileName(QString::fromUtf16(info.errorText, qsizetype(n)));
}

} // namespace

void CScopeView::ShowLoadError(const QString& text)
{
    ViewMessageBox(text, MsgBox::IconExclamation, this);
}

void CScopeView::InstallLoadedImage(PackedDibPtr image)
{
    if (image)
        SetZoom(ViewFitZoom(image->header.biWidth, image->header.biHeight));
    m_image = std::move(image);
}

int32_t CScopeView::LoadSucceeded(const QString& path)
{
    if (!m_image)
        return 0;
    ViewAddRecentFile(path);
    StartUndoHistory(0);
    m_thirds = QRectF(m_image->header.biWidth / 3.0, m_image->header.biHeight / 3.0,
                      m_image->header.biWidth / 3.0, m_image->header.biHeight / 3.0);
    if (TheViewServices().updateCommandUi)
        TheViewServices().updateCommandUi();
    return 1;
}

int32_t CScopeView::LoadFailed()
{
    // The window closes once this message has been handled.
    if (m_frame) {
        const QPointer<CScopeFrame> frame = m_frame;
        QMetaObject::invokeMethod(
            m_frame,
            [frame] {
                if (frame)
                    frame->CloseFrame();
            },
            Qt::QueuedConnection);
    }
    return 0;
}

int32_t CScopeView::LoadFile(const QString& path)
{
    if (path.isEmpty())
        return 0;
    ReleaseImageState();
    if (m_measure.setPixelSource)
        m_measure.setPixelSource(nullptr); // the old pixels are gone
    m_hasFile = true;
    m_isUrl = IsUrlPath(path);
    m_path = path;
    UpdateTitle();

    const bool astronomy = TheViewServices().astronomy;
    if (astronomy && !m_isUrl && PathMatchesExtension(path, QStringLiteral("ser")))
        return LoadSer(path);
    if (astronomy && !m_isUrl &&
        (PathMatchesExtension(path, QStringLiteral("fit")) ||
         PathMatchesExtension(path, QStringLiteral("fits")))) {
        FitsUnsupported unsupported;
        if (LoadFits(path, &unsupported))
            return LoadSucceeded(path);
        if (unsupported.planes != 0) {
            ShowLoadError(LoadText("ids_fitsplanes").arg(unsupported.planes));
            return LoadFailed();
        }
        if (unsupported.bitpix != 0) {
            ShowLoadError(LoadText("ids_fitssamples").arg(FitsSampleTypeText(unsupported.bitpix)));
            return LoadFailed();
        }
        if (unsupported.belowZero) {
            ShowLoadError(LoadText("ids_fitsbelowzero"));
            return LoadFailed();
        }
    }
    if (!astronomy && !m_isUrl && PathMatchesExtension(path, QStringLiteral("tft")))
        return LoadTft(path);
    return LoadThroughLibrary(path);
}

int32_t CScopeView::LoadSer(const QString& path)
{
    const int result = SerOpen(path.toStdU16String(), m_ser);
    if (result != 0) {
        const char* key = result == -2   ? "ids_errorfile"
                          : result == -3 ? "ids_unsupportformat"
                                         : "ids_erropenfile";
        ShowLoadError(QStringLiteral("%1\n%2").arg(LoadText(key), ShownFileName(path)));
        return LoadFailed();
    }
    PackedDibPtr frame = SerReadFrame(m_ser, SerMoveFirst);
    InstallLoadedImage(std::move(frame));
    OnImageChanged(ImageChange::All);
    SetFlag(ViewFlag::LoadedFromFile, true);
    if (m_frame)
        m_frame->SetSliderRange(m_ser.header.frameCount);
    PostMessage(TheViewServices().mainFrame, ViewMsg::SerFrameIndex, 0,
                intptr_t(m_ser.header.frameCount));
    // A file whose first frame cannot be read stays open and empty.
    return LoadSucceeded(path);
}

bool CScopeView::LoadFits(const QString& path, FitsUnsupported* unsupported)
{
    PackedDibPtr image = ReadFitsImage(path.toStdU16String(), unsupported);
    if (!image)
        return false;
    // The user's texts and site of the file stay with the picture, as a library format's do.
    m_info = ImageSaveInfo{};
    ReadFitsSaveFields(path.toStdU16String(), m_info);
    InstallLoadedImage(std::move(image));
    OnImageChanged(ImageChange::All);
    SetFlag(ViewFlag::LoadedFromFile, true);
    return true;
}

int32_t CScopeView::LoadTft(const QString& path)
{
    TftViewRead read = ReadTftForView(path.toStdU16String());
    if (!read.image) {
        // As a damaged picture of any other format: what failed, why, and which file.
        QString text = LoadText("ids_erropenfile");
        if (read.hasError && !read.errorText.empty())
            text += QStringLiteral("\n") + QString::fromStdU16String(read.errorText);
        ShowLoadError(text + QStringLiteral("\n") + ShownFileName(path));
        return LoadFailed();
    }
    m_tftVariant = read.variant;
    m_info = ImageSaveInfo{};
    InstallLoadedImage(CopyDib(read.image.get()));
    OnImageChanged(ImageChange::All);
    bool measurementsRead = true;
    if (read.streamDamaged) {
        ShowLoadError(LoadText("ids_tftdamaged") + QStringLiteral("\n") + ShownFileName(path));
        measurementsRead = false;
    } else if (!read.measureBytes.empty()) {
        // The blob reader names the file when it finds the measurements damaged, and keeps
        // what it could read of a blob cut short.
        if (m_measure.readBlob)
            measurementsRead =
                m_measure.readBlob(read.measureBytes.data(), read.measureBytes.size(), path,
                                   read.measureDamaged);
        else
            m_loadedBlob = std::move(read.measureBytes);
    } else if (read.measureDamaged) {
        ShowLoadError(LoadText("ids_errordata") + QStringLiteral("\n") + ShownFileName(path));
        measurementsRead = false;
    }
    SetFlag(ViewFlag::MeasurementsUnread, !measurementsRead || read.measureDamaged);
    if (m_measure.resolution && m_measure.resolution() >= CalibrationEpsilon)
        m_info.resolution = m_measure.resolution();
    else if (m_measure.setResolution)
        m_measure.setResolution(m_info.resolution);
    // The picture was shown before its blob gave the calibration: the rulers catch up.
    if (m_frame) {
        m_frame->SetRulerScale(m_info.resolution);
        m_frame->RepaintRulers();
    }
    SetFlag(ViewFlag::LoadedFromFile, true);
    return LoadSucceeded(path);
}

int32_t CScopeView::LoadThroughLibrary(const QString& path)
{
    const bool astronomy = TheViewServices().astronomy;
    m_info = ImageSaveInfo{};
    if (!astronomy)
        m_info.measureBlobSize = 1; // asks for the measurement blob
    const bool blobRequested = m_info.measureBlobSize != 0;

    PackedDib* library = nullptr;
    // Why a download brought nothing: told in the one message of the failed load, beside the
    // address (a download the user cancelled has no reason to tell).
    QString downloadError;
    if (m_isUrl) {
        UrlDownloadResult download = RunDownloadDialog(path, this);
        if (download.result != 0) {
            if (download.result != UrlDownloadCancelled)
                downloadError = QString::fromStdString(UrlDownloadErrorText(download.result));
        } else if (!download.data.empty()) {
            library = Imgora_OpenMemory(download.data.data(), download.data.size(), &m_info);
        }
    } else {
        const std::u16string wide = path.toStdU16String();
        library = Imgora_Open(wide.c_str(), &m_info);
    }
    // The library's blocks come from the C heap with the full colour table and are kept as
    // they are; any other block is copied into one of ours and handed back.
    PackedDibPtr image;
    if (library && DibHasFullColorTable(library)) {
        image.reset(library);
    } else if (library) {
        image = CopyDib(library);
        Imgora_Free(library);
    }
    if (image) {
        InstallLoadedImage(std::move(image));
        if (m_info.measureBlob && m_info.measureBlobSize && blobRequested) {
            const auto* bytes = static_cast<const uint8_t*>(m_info.measureBlob);
            if (m_measure.readBlob) {
                // Measurements that could not be read are not silently replaced by a save.
                if (!m_measure.readBlob(bytes, m_info.measureBlobSize,
                                        m_isUrl ? QString() : path, false))
                    SetFlag(ViewFlag::MeasurementsUnread, true);
                if (m_measure.resolution && m_measure.resolution() >= CalibrationEpsilon)
                    m_info.resolution = m_measure.resolution();
            } else {
                m_loadedBlob.assign(bytes, bytes + m_info.measureBlobSize);
            }
        }
    }
    FreeSaveInfoBlob(&m_info, &Imgora_Free);
    m_info.measureBlobSize = 0;
    OnImageChanged(ImageChange::All);
    if (m_image) {
        SetFlag(ViewFlag::LoadedFromFile, true);
        return LoadSucceeded(path);
    }
    QString text = LoadText("ids_erropenfile");
    const QString reason = !downloadError.isEmpty() ? downloadError : RecordError(m_info);
    if (!reason.isEmpty())
        text += QStringLiteral("\n") + reason;
    text += QStringLiteral("\n") + ShownFileName(path);
    ShowLoadError(text);
    return LoadFailed();
}
