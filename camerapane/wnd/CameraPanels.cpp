// The panels of the camera pane, created with the pane and registered under their class
// names, in creation order.
#include "camerapane/wnd/CameraAbbDlgs.h"
#include "camerapane/wnd/CameraBinningDlg.h"
#include "camerapane/wnd/CameraCoolDlg.h"
#include "camerapane/wnd/CameraExposureDlg.h"
#include "camerapane/wnd/CameraExposureUvcDlg.h"
#include "camerapane/wnd/CameraFieldDlgs.h"
#include "camerapane/wnd/CameraFlipDlg.h"
#include "camerapane/wnd/CameraAfdmDlg.h"
#include "camerapane/wnd/CameraFocusDlgs.h"
#include "camerapane/wnd/CameraFormatDlgs.h"
#include "camerapane/wnd/CameraHSBDlgs.h"
#include "camerapane/wnd/CameraHistogramDlg.h"
#include "camerapane/wnd/CameraLightSourceDlg.h"
#include "camerapane/wnd/CameraLiveStackDlg.h"
#include "camerapane/wnd/CameraLsDlgs.h"
#include "camerapane/wnd/CameraMiscDlgs.h"
#include "camerapane/wnd/CameraNetWhiteBalanceDlgs.h"
#include "camerapane/wnd/CameraPane.h"
#include "camerapane/wnd/CameraPresetDlg.h"
#include "camerapane/wnd/CameraPreviewDlg.h"
#include "camerapane/wnd/CameraPropertyDlgs.h"
#include "camerapane/wnd/CameraRoiDlg.h"
#include "camerapane/wnd/CameraTriggerDlg.h"
#include "camerapane/wnd/CameraWBUvcDlg.h"
#include "camerapane/wnd/CameraWhiteBalanceDlgs.h"
#include "platform/win/RegistryProfile.h"

void CreateCameraPanels(CCameraPane& pane)
{
    const bool astronomy = pane.config().astronomy;
    auto* exposure = new CCameraExposureDlg(pane.stateRefs(), astronomy);
    exposure->defaultPolicy = pane.config().autoExposurePolicy;
    exposure->autoExposureDisabledFor = pane.config().autoExposureDisabledFor;
    pane.RegisterPanel(QStringLiteral("CCameraExposureDlg"), exposure,
                       QStringLiteral("IDD_CAMERAEXPOSURE"));
    const CameraStateRefs refs = pane.stateRefs();
    // Video devices belong to the microscope edition only.
    if (!astronomy) {
        auto* uvc = new CCameraExposureUvcDlg(refs, &pane);
        uvc->autoExposureDisabledFor = pane.config().autoExposureDisabledFor;
        pane.RegisterPanel("CCameraExposureUvcDlg", uvc, "IDD_CAMERAEXPOSURE");
    }
    // Network cameras' and video devices' white balance belongs to the microscope edition only.
    if (!astronomy) {
        const QString wb = QStringLiteral("IDD_CAMERAWB");
        pane.RegisterPanel("CCameraNetOnceWBDlg", new CCameraNetOnceWBDlg(refs, &pane), wb);
        pane.RegisterPanel("CCameraNetCheckWBDlg", new CCameraNetCheckWBDlg(refs, &pane), wb);
        pane.RegisterPanel("CCameraNetOnceGainWBDlg", new CCameraNetOnceGainWBDlg(refs, &pane), wb);
        pane.RegisterPanel("CCameraNetHisWBDlg", new CCameraNetHisWBDlg(refs, &pane), wb);
        pane.RegisterPanel("CCameraNetCheckGainWBDlg", new CCameraNetCheckGainWBDlg(refs, &pane),
                           wb);
        // Video devices and temperature-only network cameras share one temperature panel.
        pane.RegisterPanel("CCameraWBUvcDlg", new CCameraWBUvcDlg(refs, &pane), wb);
    }
    // Focus: the slider panel for cameras whose focus has modes, the motor panel otherwise, and
    // focus with zoom for the network cameras that drive both.
    pane.RegisterPanel("CCameraAfDlg", new CCameraAfDlg(refs, &pane), "IDD_CAMERAAF");
    pane.RegisterPanel("CCameraAfdmDlg", new CCameraAfdmDlg(refs, &pane), "IDD_CAMERAAF");
    pane.RegisterPanel("CCameraMotorDlg", new CCameraMotorDlg(refs, &pane), "IDD_CAMERAMOTOR");
    // Colour adjustments: SDK and network cameras, and video devices' picture controls.
    pane.RegisterPanel("CCameraHSBDlg", new CCameraHSBDlg(refs, &pane), "IDD_CAMERAHSB");
    if (!astronomy)
        pane.RegisterPanel("CCameraHSBUvcDlg", new CCameraHSBUvcDlg(refs, &pane), "IDD_CAMERAHSB");
    auto* histogram = new CCameraHistogramDlg(refs, &pane);
    pane.RegisterPanel("CCameraHistogramDlg", histogram, "IDD_CAMERAHISTOGRAM");
    pane.RegisterPanel("CCameraFlipDlg", new CCameraFlipDlg(refs, &pane), "IDD_CAMERAFLIP");
    pane.RegisterPanel("CCameraRotateDlg", new CCameraRotateDlg(refs, &pane), "IDD_CAMERAROTATE");
    auto* mode = new CCameraModeDlg(refs, &pane);
    mode->histogramPanel = histogram->handle();
    pane.RegisterPanel("CCameraModeDlg", mode, "IDD_CAMERAMODE");
    pane.RegisterPanel("CCameraCGDlg", new CCameraCGDlg(refs, &pane), "IDD_CAMERACG");
    auto* bitDepth = new CCameraBitDepthDlg(refs, &pane);
    pane.RegisterPanel("CCameraBitDepthDlg", bitDepth, "IDD_CAMERABITDEPTH");
    auto* pixelFormat = new CCameraPixelFormatDlg(refs, &pane);
    pane.RegisterPanel("CCameraPixelFormatDlg", pixelFormat, "IDD_CAMERAPIXELFORMAT");
    pane.RegisterPanel("CCameraWBTemptintDlg", new CCameraWBTemptintDlg(refs, &pane),
                       "IDD_CAMERAWB");
    auto* preview = new CCameraPreviewDlg(refs, &pane);
    pane.RegisterPanel("CCameraPreviewDlg", preview, "IDD_CAMERATRIGGER");
    // The two trigger panels: the simple one of layout 8 and the full one of layout 13.
    pane.RegisterPanel(QString::fromLatin1(TriggerPanel1), new CCameraTriggerDlg(refs, true, &pane),
                       "IDD_CAMERATRIGGER");
    pane.RegisterPanel(QString::fromLatin1(TriggerPanel2),
                       new CCameraTriggerDlg(refs, false, &pane), "IDD_CAMERATRIGGER");
    // A new sample format changes which capture formats the camera offers; the list is in the
    // trigger panel of the trigger layouts, else in the capture panel.
    const auto rebuildCaptureFormats = [&pane, preview] {
        const int32_t layout = pane.layoutKind();
        if (layout == CameraPaneLayout::Trigger1 || layout == CameraPaneLayout::Trigger2) {
            const char* name = layout == CameraPaneLayout::Trigger1 ? TriggerPanel1 : TriggerPanel2;
            if (auto* trigger = pane.PanelAs<CCameraTriggerDlg>(QString::fromLatin1(name)))
                trigger->FillFormatCombo();
            return;
        }
        preview->FillCaptureFormats();
    };
    bitDepth->dependants.rebuildCaptureFormats = rebuildCaptureFormats;
    pixelFormat->dependants.rebuildCaptureFormats = rebuildCaptureFormats;
    pane.RegisterPanel("CCameraRoiDlg", new CCameraRoiDlg(refs, &pane), "IDD_CAMERAROI");
    pane.RegisterPanel("CCameraBinningDlg", new CCameraBinningDlg(refs, &pane),
                       "IDD_CAMERABINNING");
    // Small property panels and black balance.
    pane.RegisterPanel("CCameraSpeedDlg", new CCameraSpeedDlg(refs, &pane), "IDD_CAMERASPEED");
    auto* precise = new CCameraPreciseDlg(refs, &pane);
    pane.RegisterPanel("CCameraPreciseDlg", precise, "IDD_CAMERASPEED");
    auto* sample = new CCameraSampleDlg(refs, &pane);
    sample->frameRatePanel = precise->handle();
    pane.RegisterPanel("CCameraSampleDlg", sample, "IDD_CAMERASAMPLE");
    auto* blackLevel = new CCameraBlackLevelDlg(refs, &pane);
    pane.RegisterPanel("CCameraBlackLevelDlg", blackLevel, "IDD_CAMERABLACKLEVEL");
    pane.RegisterPanel("CCameraUsmDlg", new CCameraUsmDlg(refs, &pane), "IDD_CAMERAUSM");
    // The camera's own light source: the layout shows it only for cameras that have one.
    pane.RegisterPanel("CCameraLightSourceDlg", new CCameraLightSourceDlg(refs, &pane),
                       "IDD_CAMERALIGHTSOURCE");
    pane.RegisterPanel("CCameraNrDlg", new CCameraNrDlg(refs, &pane), "IDD_CAMERANR");
    // A new sample format or colour mode changes their ranges.
    for (FormatDependants* d : {&bitDepth->dependants, &pixelFormat->dependants}) {
        d->refreshed[0] = blackLevel->handle();
        d->frameRate = precise->handle();
    }
    // Black balance and anti-flicker are panels of the microscope edition only.
    if (!astronomy) {
        auto* abbRgb = new CCameraAbbRgbDlg(refs, &pane);
        pane.RegisterPanel("CCameraAbbRgbDlg", abbRgb, "IDD_CAMERAABB");
        auto* abbMono = new CCameraAbbMonoDlg(refs, &pane);
        pane.RegisterPanel("CCameraAbbMonoDlg", abbMono, "IDD_CAMERAABB");
        for (FormatDependants* d : {&bitDepth->dependants, &pixelFormat->dependants}) {
            d->refreshed[1] = abbRgb->handle();
            d->refreshed[2] = abbMono->handle();
        }
        auto* ls = new CCameraLsDlg(refs, &pane);
        ls->exposurePanel = exposure->handle();
        pane.RegisterPanel("CCameraLsDlg", ls, "IDD_CAMERALS");
        pane.RegisterPanel("CCameraLsUvcDlg", new CCameraLsUvcDlg(refs, &pane), "IDD_CAMERALS");
    }
    if (astronomy)
        pane.RegisterPanel("CCameraLiveStackDlg", new CCameraLiveStackDlg(refs, &pane),
                           "IDD_CAMERALIVESTACK");
    // Dark-field and flat-field correction.
    auto* dfc = new CCameraDfcDlg(refs, &pane);
    pane.RegisterPanel("CCameraDfcDlg", dfc, "IDD_CAMERADFC");
    auto* ffc = new CCameraFfcDlg(refs, &pane);
    pane.RegisterPanel("CCameraFfcDlg", ffc, "IDD_CAMERAFFC");
    // A new sample format changes what a correction frame must match.
    for (FormatDependants* d : {&bitDepth->dependants, &pixelFormat->dependants}) {
        d->refreshed[3] = ffc->handle();
        d->refreshed[4] = dfc->handle();
    }
    // Cooler and heater; the layout shows them only for cameras that have them.
    pane.RegisterPanel("CCameraCoolDlg", new CCameraCoolDlg(refs, &pane), "IDD_CAMERACOOL");
    pane.RegisterPanel("CCameraHeatDlg", new CCameraHeatDlg(refs, &pane), "IDD_CAMERACOOL");
    // Miscellaneous switches: one panel per edition for SDK cameras (and the network cameras of
    // the check layouts); video devices and other network cameras share the third.
    const QString misc = QStringLiteral("IDD_CAMERAMISC");
    if (astronomy) {
        pane.RegisterPanel("CCameraMiscAstroDlg", new CCameraMiscAstroDlg(refs, &pane), misc);
    } else {
        pane.RegisterPanel("CCameraMiscMicroDlg", new CCameraMiscMicroDlg(refs, &pane), misc);
        pane.RegisterPanel("CCameraMiscUvcNetDlg", new CCameraMiscUvcNetDlg(refs, &pane), misc);
    }
    pane.RegisterPanel("CCameraPresetDlg", new CCameraPresetDlg(refs, &pane), "IDD_CAMERAPRESET");
    // RGB-gain white balance: always in the astronomy edition, else Settings\RGBGain.
    const RegistryProfile* profile = pane.config().profile;
    if (pane.config().astronomy || (profile && profile->getInt("Settings", "RGBGain", 0) != 0))
        pane.RegisterPanel("CCameraWBRgbgainDlg", new CCameraWBRgbgainDlg(refs, &pane),
                           "IDD_CAMERAWB");
}
