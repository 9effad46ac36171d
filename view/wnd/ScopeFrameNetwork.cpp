// CScopeFrame: a network camera's device record and its stills, which arrive from the network
// library's thread as message 2137 and are finished here on the UI thread.
#include "view/wnd/ScopeFrame.h"

#include "image/CaptureDpi.h"
#include "video/CaptureMetadataFill.h"
#include "video/LiveServices.h"
#include "video/LiveVideoGeometry.h"
#include "video/StillRequest.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeView.h"

#include <QDateTime>

#include <cstring>

namespace {

// Keeps a copy of the network camera's device record and turns an arriving still into a saved or
// opened picture. The record decides whether stills come by callback and later supplies the model
// and serial number for the metadata. A still is decoded, corrected with the camera's own
// settings, given its overlay and resolution, and then handed on by mode. This helper stops at the
// capacity, so a text field that fills its array needs no terminator.
QString RecordText(const char16_t* text, size_t capacity)
{
    size_t n = 0;
    while (n < capacity && text[n])
        ++n;
    return QString::fromUtf16(text, qsizetype(n));
}

} // namespace

void CScopeFrame::TakeNetworkDevice()
{
    // Cleared first, so that an early return below cannot leave the previous camera's record or
    // still mode in force.
    m_networkDevice = NetworkDeviceRecord{};
    m_stillByCallback = false;
    const NetworkCameraCalls& net = TheLiveServices().network;
    if (!m_cameraInterface || !net.getDevice)
        return;
    if (const void* record = net.getDevice(m_cameraInterface)) {
        // Copied by value, so later use does not depend on how long the library keeps its record.
        std::memcpy(&m_networkDevice, record, sizeof m_networkDevice);
        m_stillByCallback = (m_networkDevice.flags & NetworkFlagStillByCallback) != 0;
    }
}

void CScopeFrame::FinishNetworkStill(const NetworkStillMessage& still, int32_t mode)
{
    // A still that comes after its request was given up is dropped.
    if (!m_stillPending)
        return;
    PackedDibPtr image = DecodeNetworkStill(still, nullptr);
    if (!image) {
        // Another format, no data or a picture that does not decode: the request ends.
        EndStillRequest(StillFailureText(StillFailure::Undecodable));
        return;
    }
    // The request ends before the picture is processed and saved, so a Save As dialog left open
    // does not hold it pending.
    EndStillRequest();
    const LiveVideoGeometry& g = TheLiveGeometry();
    QString calibrationName;
    double resolution = 0;
    const bool calibrated = TheLiveServices().activeCalibration &&
                            TheLiveServices().activeCalibration(calibrationName, resolution);
    const double scale = NetworkStillScale(g, calibrated, resolution, image->header.biWidth);

    const NetworkCameraCalls& net = TheLiveServices().network;
    if (m_cameraInterface && net.getPara) {
        // A setting that cannot be read counts as off, so the still is left unchanged in that
        // respect.
        auto on = [&](uint32_t id) {
            int value = 0;
            return net.getPara(m_cameraInterface, id, &value) >= 0 && value != 0;
        };
        NetworkStillSwitches switches;
        switches.grey = on(NetworkParam::StillGrey);
        switches.negative = on(NetworkParam::StillNegative);
        switches.hflip = on(NetworkParam::StillHFlip);
        switches.vflip = on(NetworkParam::StillVFlip);
        // The correction gets 24-bit pixels only, and runs before the switches alter the picture.
        if (net.dfc && image->header.biBitCount == 24)
            net.dfc(m_cameraInterface, DibBits(image.get()), image->header.biWidth,
                    image->header.biHeight);
        ApplyNetworkStillSwitches(image.get(), switches);
    }
    // Burned in after the switches, so that a flip or negative does not affect the overlay.
    BurnOverlayIntoCapture(image.get());
    ApplyCaptureDpi(image.get());

    CaptureMetadata metadata{};
    CaptureMetadataInput in;
    in.cameraKind = 2;
    in.camera.model = RecordText(m_networkDevice.model, 64);
    in.camera.serialNumber = RecordText(m_networkDevice.serial, 64);
    // The source's display name stands in when the record holds no model, as after a failed device
    // query.
    if (in.camera.model.isEmpty())
        in.camera.model = m_source.display;
    in.now = QDateTime::currentDateTime();
    in.enabled = TheLiveServices().metadataEnabled;
    in.text = TheLiveServices().metadataText;
    FillCaptureMetadata(metadata, in);

    switch (mode) {
    case 1:
        m_view->SaveFrameAs(image.get(), scale, &metadata);
        break;
    // Modes 2 and 3 save alike and use the same time as the metadata. A failed save leaves the
    // switch, so the external program is not started without a file.
    case 2:
    case 3: {
        QString path;
        if (!m_view->QuickSaveImage(image.get(), scale, &metadata, true, &path, false, in.now))
            break;
        ShowQuickSavePath(path);
        // The program from the profile gets the file as one argument, never a command line.
        if (mode == 3)
            StartExternalProgram(
                ViewProfileString(QStringLiteral("Settings"), QStringLiteral("External"), {}),
                path);
        break;
    }
    // Any other mode opens the picture and gives up ownership of it; the image must not be used
    // after the move.
    default:
        if (TheLiveServices().openScaledImage)
            TheLiveServices().openScaledImage(std::move(image), metadata, scale);
        break;
    }
}
