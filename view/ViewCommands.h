// Command and message numbers of the image windows (the numbers of the program's menus and
// messages).
#pragma once

#include <cstdint>

namespace ViewCmd {
inline constexpr uint32_t FileClose = 57602;
inline constexpr uint32_t FileSave = 57603;
inline constexpr uint32_t FileSaveAs = 57604;
inline constexpr uint32_t QuickSave = 30248;
inline constexpr uint32_t FullScreen = 30234;
inline constexpr uint32_t EditDelete = 30231;
inline constexpr uint32_t EditCopy = 57634;
inline constexpr uint32_t Resolution = 30866;
inline constexpr uint32_t Calibrate = 31002;
inline constexpr uint32_t GreyCalibration = 31399;
inline constexpr uint32_t ImageDpi = 31517;
inline constexpr uint32_t ZoomIn = 30981;
inline constexpr uint32_t ZoomOut = 30982;
inline constexpr uint32_t Zoom10 = 31384;
inline constexpr uint32_t Zoom20 = 31385;
inline constexpr uint32_t Zoom25 = 31176;
inline constexpr uint32_t Zoom50 = 31177;
inline constexpr uint32_t Zoom75 = 31178;
inline constexpr uint32_t Zoom100 = 31179;
inline constexpr uint32_t Zoom150 = 31180;
inline constexpr uint32_t Zoom200 = 31181;
inline constexpr uint32_t Zoom300 = 31182;
inline constexpr uint32_t Zoom400 = 31183;
inline constexpr uint32_t FitToWidth = 31185;
inline constexpr uint32_t FitToHeight = 31186;
inline constexpr uint32_t FitToWindow = 31187;
inline constexpr uint32_t BestFit = 30779;
inline constexpr uint32_t ActualSize = 30780;
inline constexpr uint32_t AccelActualSize = 230;
inline constexpr uint32_t Accel50 = 31412;
inline constexpr uint32_t Accel33 = 31411;
inline constexpr uint32_t Accel25 = 31413;
inline constexpr uint32_t Accel20 = 31414;
inline constexpr uint32_t AccelFit = 31425;
inline constexpr uint32_t SerNextFrame = 31446;
inline constexpr uint32_t SerPreviousFrame = 31448;
// Undo history (the pane's toolbar and the Edit menu).
inline constexpr uint32_t Undo = 30913;
inline constexpr uint32_t Redo = 30912;
inline constexpr uint32_t OpenStepAsImage = 30247;
inline constexpr uint32_t RemoveSteps = 30246;
// Image edit commands.
inline constexpr uint32_t AutoContrast = 30886;
inline constexpr uint32_t AutoLevel = 30885;
inline constexpr uint32_t Crop = 30902;
inline constexpr uint32_t FlipHorizontal = 30900;
inline constexpr uint32_t FlipVertical = 30901;
inline constexpr uint32_t GrayScale = 30883;
inline constexpr uint32_t Invert = 30895;
inline constexpr uint32_t Rotate90 = 30896;
inline constexpr uint32_t Rotate180 = 30897;
inline constexpr uint32_t Rotate270 = 30898;
// Image edit commands that open a dialog.
inline constexpr uint32_t ColorQuantize = 30882;
inline constexpr uint32_t Curve = 30884;
inline constexpr uint32_t BrightnessContrast = 30889;
inline constexpr uint32_t AdjustColor = 30890;
inline constexpr uint32_t Hms = 30891;
inline constexpr uint32_t Gamma = 30892;
inline constexpr uint32_t FilterColor = 30893;
inline constexpr uint32_t ExtractColor = 30894;
inline constexpr uint32_t RotateArbitrary = 30899;
inline constexpr uint32_t ImageSize = 30903;
inline constexpr uint32_t ImageFilter = 30905;
inline constexpr uint32_t Range = 30906;
inline constexpr uint32_t Binary = 30908;
inline constexpr uint32_t PseudoColor = 30910;
inline constexpr uint32_t WhiteBalance = 31577;
// Analysis windows that read the image.
inline constexpr uint32_t SurfacePlot = 30915;
inline constexpr uint32_t LineProfile = 30916;
inline constexpr uint32_t Histogram = 30954;
// Filters of the processing library.
inline constexpr uint32_t NonLocalMeans = 30263;
inline constexpr uint32_t Bm3d = 31524;
inline constexpr uint32_t BilateralFilter = 30264;
inline constexpr uint32_t AdaptiveWiener = 31444;
inline constexpr uint32_t HistogramEqualization = 31400;
inline constexpr uint32_t LaplacianSharpen = 31401;
inline constexpr uint32_t UnsharpMask = 31403;
inline constexpr uint32_t Decolorization = 31021;
inline constexpr uint32_t EdgePreservingSmooth = 30781;
inline constexpr uint32_t DetailEnhance = 30782;
inline constexpr uint32_t LocalColorCorrection = 30955;
inline constexpr uint32_t Amsr = 31445;
inline constexpr uint32_t Deinterlace = 31449;
// Grids.
inline constexpr uint32_t GridNone = 31000;
inline constexpr uint32_t GridAuto = 30999;
inline constexpr uint32_t GridManual = 31001;
inline constexpr uint32_t GridRemoveAll = 30979;
inline constexpr uint32_t GridDivide = 31525;
inline constexpr uint32_t GridAddPreset = 31522;
inline constexpr uint32_t GridPresetFirst = 30210; // .. 30229
// Export rendering.
inline constexpr uint32_t MergeToImage = 31108;
inline constexpr uint32_t DeepCopy = 31526;
// Document commands.
inline constexpr uint32_t CopyFullPath = 31098;
inline constexpr uint32_t FileProperties = 31190;
inline constexpr uint32_t OpenContainingFolder = 31100;
inline constexpr uint32_t Rename = 31662;
inline constexpr uint32_t ExternalApplication = 31478;
// Reports: the default template, and one command per template of the report folder.
inline constexpr uint32_t CurrentReport = 31516;
inline constexpr uint32_t ReportTemplateFirst = 30650;
inline constexpr uint32_t ReportTemplateLast = 30681;
// Mouse modes and selection.
inline constexpr uint32_t TrackMode = 30775;
inline constexpr uint32_t ImageSelectMode = 30774;
inline constexpr uint32_t PipetteMode = 31564;
inline constexpr uint32_t SelectAll = 30778;
inline constexpr uint32_t SelectNone = 30777;
// Reticle of the live view.
inline constexpr uint32_t ReticleCrosshairs = 31441;
inline constexpr uint32_t ReticleCircle = 31447;
inline constexpr uint32_t ReticleCircleHole = 31450;
inline constexpr uint32_t ReticleCentre = 31458;
// Playing video: the playback toolbar (freeze and play/pause are live-window commands).
inline constexpr uint32_t PlaySlower = 31591;
inline constexpr uint32_t PlayFaster = 31592;
inline constexpr uint32_t PlayNormal = 31593;
inline constexpr uint32_t PlayStep = 31594;
// Automatic counting and its region switch.
inline constexpr uint32_t CountAuto = 31672;
inline constexpr uint32_t InsertIntoDatabase = 31648;
inline constexpr uint32_t CountManual = 30237;
inline constexpr uint32_t CountRoi = 31266;
} // namespace ViewCmd

// Percent (positive) or fit mode (negative) of a fixed zoom command; 0 for other commands.
int32_t ZoomCommandValue(uint32_t id);

namespace ViewMsg {
// To the view.
inline constexpr uint32_t LoadPath = 1125; // block: QString path
inline constexpr uint32_t CancelMode = 1144;
// To the main frame.
inline constexpr uint32_t KindImage = 1134;
inline constexpr uint32_t UpdateCommandUi = 1145;
inline constexpr uint32_t SerFrameIndex = 1930; // wParam frame index, lParam frame count
// To the view's frame.
inline constexpr uint32_t ImageOrigin = 1224; // wParam x, lParam y (frame client pixels)
inline constexpr uint32_t CursorPosition = 1225;
inline constexpr uint32_t ZoomRatio = 1226; // wParam numerator, lParam denominator
inline constexpr uint32_t Repaint = 1136;
inline constexpr uint32_t CloseWithoutAsking = 1147;
// The unit list or the current unit changed (wParam the measurement event: 17 the list, 18
// the current unit).
inline constexpr uint32_t UnitListChanged = 1230;
inline constexpr uint32_t CurrentUnitChangedEvent = 18;
} // namespace ViewMsg
