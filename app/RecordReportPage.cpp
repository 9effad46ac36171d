// Report pages of images stored in database records.
#include "app/RecordReportPage.h"

#include "app/MeasureViewLink.h"
#include "db/DbImageBlob.h"
#include "image/DibConvert.h"
#include "image/DibQImage.h"
#include "image/ImageSaveInfo.h"
#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasureViewState.h"
#include "measure/shapes/GdiDeviceContext.h"
#include "measure/shapes/LuaEvaluations.h"
#include "platform/imgora/Imgora.h"
#include "platform/win/FileByName.h"
#include "platform/win/WholeFileWrite.h"
#include "ui/widgets/ExportOptionsDlg.h"

#include <QFile>
#include <QPainter>

#include <span>

namespace {

// The library's blocks: the picture and the measurement blob it found in the file.
struct DecodedFile {
    PackedDibPtr image;
    std::vector<uint8_t> measurements;
};

std::optional<DecodedFile> Decode(const QString& fileName, const QByteArray& bytes,
                                  bool withMeasurements)
{
    // The library reads some formats (the measurement files among them) by their extension
    // from a file: the bytes go to a private file of the stored name for the moment.
    const TemporaryFolder folder;
    if (!folder.isValid())
        return std::nullopt;
    const QString path = folder.filePath(SanitizedDbFileName(fileName));
    if (!WriteWholeFile(path, bytes, nullptr))
        return std::nullopt;
    ImageSaveInfo info{};
    if (withMeasurements)
        info.measureBlobSize = 1; // asks for the measurement blob
    PackedDib* library = Imgora_Open(path.toStdU16String().c_str(), &info);
    DecodedFile decoded;
    if (library) {
        decoded.image = CopyDib(library);
        Imgora_Free(library);
    }
    if (withMeasurements && info.measureBlob && info.measureBlobSize) {
        const auto* blob = static_cast<const uint8_t*>(info.measureBlob);
        decoded.measurements.assign(blob, blob + info.measureBlobSize);
    }
    FreeSaveInfoBlob(&info, &Imgora_Free);
    if (!decoded.image)
        return std::nullopt;
    return decoded;
}

} // namespace

std::optional<RecordReportPage> MakeRecordReportPage(const QString& fileName,
                                                     const QByteArray& bytes, bool withMeasurements,
                                                     const RegistryProfile* profile)
{
    std::optional<DecodedFile> decoded = Decode(fileName, bytes, withMeasurements);
    if (!decoded)
        return std::nullopt;
    const PackedDib* image = decoded->image.get();
    // Deep colour is drawn on through an 8-bit copy, as the image windows render it.
    PackedDibPtr shallow;
    if (IsDeepColorDib(image)) {
        shallow = ConvertDib48To24(image);
        if (!shallow)
            return std::nullopt;
    }
    RecordReportPage page;
    page.image =
        DibToQImage(shallow ? shallow.get() : image).convertToFormat(QImage::Format_RGB888);
    if (page.image.isNull())
        return std::nullopt;
    if (decoded->measurements.empty())
        return page;

    // A controller of its own, attached to no window: nothing it does is announced.
    MeasureController c(WindowHandle{}, nullptr);
    const int32_t width = image->header.biWidth;
    const int32_t height = std::abs(image->header.biHeight);
    c.SetImageBounds(RECT{0, 0, width - 1, height - 1});
    c.SetPixelSource(image);
    if (c.ReadBlob(std::span<const uint8_t>(decoded->measurements))) {
        // The shapes live only for this page: their Lua values are computed now.
        const LuaEvaluations::ImmediateScope now;
        page.table = MeasureReportTable(c);
        if (c.CountShapes() > 0) {
            MeasureViewState& vs = c.viewState();
            vs.zoomNumerator = vs.zoomDenominator = 1;
            vs.originX = vs.originY = 0;
            const CExportOptionsDlg options(height, profile);
            QPainter painter(&page.image);
            GdiDeviceContext dc(painter);
            c.DrawLayers(dc, 1, options.effectiveSize(), options.weight());
        }
    }
    // The shapes only lived for the report: they are no deletions the user made.
    c.DeleteAllLayers();
    return page;
}
