// CScopeApp: what recording and time-lapse in the live window ask of the program: recording
// names and folders, the record chooser of the capture library, the automatic-capture
// settings, the save queue for series and the desktop's file manager.
#include "app/ScopeApp.h"

#include "app/AutoFileName.h"
#include "app/MainFrame.h"
#include "app/RecordFileName.h"
#include "app/RecordRenameDlg.h"
#include "app/RecordWizardDlg.h"
#include "app/TesvikCallbacks.h"
#include "camerapane/wnd/CameraPane.h"
#include "platform/tesvik/TesvikRecording.h"
#include "platform/win/FileNameText.h"
#include "platform/win/FileUriList.h"
#include "platform/win/FolderMaking.h"
#include "ui/widgets/DialogMessages.h"
#include "ui/widgets/EditControls.h"
#include "video/CaptureNaming.h"
#include "video/LiveServices.h"
#include "video/SdkDeBayer.h"
#include "view/wnd/AutoSheet.h"
#include "view/wnd/ScopeFrame.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstring>

namespace {

// The program's recording names for the capture library's record chooser.
std::function<std::optional<RecordFileChoice>(bool quick, bool& showRename)>& MicroChooser()
{
    // The library is given a plain function pointer, which cannot carry an object, so the closure
    // that knows the program object waits here. It is empty until InstallRecordingServices() fills
    // it.
    static std::function<std::optional<RecordFileChoice>(bool, bool&)> chooser;
    return chooser;
}

// Bridges the library's C-style call to the chooser. The output arguments are written only once a
// name is there and fits, so a false return leaves them all untouched.
bool ChooseMicroRecording(int32_t quick, int32_t* showRename, char16_t* path, int32_t capacity,
                          uint32_t* seconds, uint32_t* frames)
{
    if (!MicroChooser() || !path || capacity <= 0)
        return false;
    // A null showRename counts as "do not ask".
    bool rename = showRename && *showRename != 0;
    const std::optional<RecordFileChoice> choice = MicroChooser()(quick != 0, rename);
    if (!choice)
        return false;
    const std::u16string text = choice->path.toStdU16String();
    // The capacity counts UTF-16 units with the closing zero: a capacity of 260 takes 259 units,
    // and a path of 260 is refused rather than cut, since a cut path would name another file.
    if (text.size() >= size_t(capacity))
        return false;
    // The added unit copies the closing zero that c_str() provides.
    std::memcpy(path, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    if (seconds)
        *seconds = choice->seconds;
    if (frames)
        *frames = choice->frames;
    if (showRename)
        *showRename = rename ? 1 : 0;
    return true;
}

// The program's record dialog for the capture library's record wizard.
std::function<bool(TesvikRecordSetup& setup)>& MicroWizard()
{
    static std::function<bool(TesvikRecordSetup&)> wizard;
    return wizard;
}

// A null setup or a wizard that is not installed gives false, the same answer as a cancelled
// dialog.
bool RunMicroRecordWizard(TesvikRecordSetup* setup)
{
    return setup && MicroWizard() && MicroWizard()(*setup);
}

} // namespace

// Works the folder out anew on each call from the profile and today's date, so a changed setting
// or a new day counts from the next recording on.
QString CScopeApp::RecordFolder()
{
    const QString base = ResolveCaptureFolder(
        m_profile->getString(QStringLiteral("Record"), QStringLiteral("Path"), QString()),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), m_identity.product,
        CurrentFolderPath());
    // A stored number outside 0..7 is pulled to the nearest bound: 9 counts as 7 and -1 as 0.
    const int scheme =
        std::clamp(m_profile->getInt(QStringLiteral("Record"), QStringLiteral("Subdir"), 6), 0, 7);
    const QString folder =
        AppendDateSubfolder(base, scheme,
                            m_profile->getString(QStringLiteral("Settings"),
                                                 QStringLiteral("Target"), QStringLiteral("NA")),
                            QDate::currentDate());
    // Created when missing, by its bytes; a folder that cannot be made shows when the file
    // cannot be.
    MakeFolderPath(folder);
    return folder;
}

// Returns an empty string when the folder does not exist. With create false this is a mere look
// that makes nothing; with create true an empty result means the folder could not be made.
QString CScopeApp::CaptureFolder(bool create)
{
    const QString section = m_settings.astro ? QStringLiteral("Autoastro") : QStringLiteral("Auto");
    const QString base =
        ResolveCaptureFolder(m_profile->getString(section, QStringLiteral("Path"), QString()),
                             QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                             m_identity.product, CurrentFolderPath());
    const int scheme = std::clamp(m_profile->getInt(section, QStringLiteral("Subdir"), 6), 0, 7);
    const QString folder =
        AppendDateSubfolder(base, scheme,
                            m_profile->getString(QStringLiteral("Settings"),
                                                 QStringLiteral("Target"), QStringLiteral("NA")),
                            QDate::currentDate());
    if (create)
        MakeFolderPath(folder);
    return IsFolderPath(folder) ? folder : QString();
}

// Reads the Autoastro section whatever the edition, where CaptureFolder() picks the section by
// edition. It tries to make the folder and returns the path even when that failed.
QString CScopeApp::AstroCaptureFolder()
{
    const QString base = ResolveCaptureFolder(
        m_profile->getString(QStringLiteral("Autoastro"), QStringLiteral("Path"), QString()),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), m_identity.product,
        CurrentFolderPath());
    const int scheme = std::clamp(
        m_profile->getInt(QStringLiteral("Autoastro"), QStringLiteral("Subdir"), 6), 0, 7);
    const QString folder =
        AppendDateSubfolder(base, scheme,
                            m_profile->getString(QStringLiteral("Settings"),
                                                 QStringLiteral("Target"), QStringLiteral("NA")),
                            QDate::currentDate());
    MakeFolderPath(folder);
    return folder;
}

// Gathers the naming settings from the profile and lets MakeRecordFileName build the path from
// them, the counter and the current time. The folder is made on the way, before a name is settled.
// The microscope branch sets no limits, so those in the result do not come from the profile there.
std::optional<RecordFileChoice> CScopeApp::NextRecordFile(bool allowRename, bool astronomy,
                                                          bool showRename)
{
    RecordNaming naming;
    naming.folder = RecordFolder();
    naming.showRename = showRename;
    if (astronomy) {
        const auto i = [this](const char* key, int fallback) {
            return m_profile->getInt(QStringLiteral("Record"), QString::fromLatin1(key), fallback);
        };
        naming.title = SafePathPart(
            m_profile->getString(QStringLiteral("Record"), QStringLiteral("Title"), QString()));
        naming.format = std::clamp(i("Format", 4), 0, 6);
        naming.container = std::clamp(i("Ext", 0), 0, 2);
        naming.limitTimeOn = i("bLimitTime", 0) != 0;
        // Clamped while still signed: a stored -5 becomes 1, where casting it first would make a
        // huge unsigned number that ends up at the maximum.
        naming.limitTime = uint32_t(std::clamp(i("LimitTime", 60), 1, 36000));
        naming.limitFrameOn = i("bLimitFrame", 0) != 0;
        naming.limitFrame = uint32_t(std::clamp(i("LimitFrame", 1000), 1, 1000000));
    } else {
        // The microscope edition's quick recordings are named by the file-name options and
        // take the container the record dialog used last (MP4 unless it was AVI).
        naming.title = SafePathPart(
            m_profile->getString(QStringLiteral("Record"), QStringLiteral("Title"), QString()));
        naming.format = std::clamp(
            m_profile->getInt(QStringLiteral("Record"), QStringLiteral("Format"), 4), 0, 6);
        // Only a stored 1 stays 1; a missing entry and every other number, 0 included, become 2.
        naming.container =
            m_profile->getInt(QStringLiteral("Record"), QStringLiteral("Ext"), 2) == 1 ? 1 : 2;
    }
    QWidget* owner = m_frame;
    // The last argument is called with the proposed name when the user is to be asked. It returns
    // the typed name, or nullopt when the rename dialog is cancelled.
    return MakeRecordFileName(naming, m_recordCounter, QDateTime::currentDateTime(), allowRename,
                              [owner](const QString& proposed) -> std::optional<QString> {
                                  CRecordRenameDlg dialog(proposed, owner);
                                  if (dialog.exec() != QDialog::Accepted)
                                      return std::nullopt;
                                  return dialog.name();
                              });
}

// Fills the dialog from the profile and from setup, and after OK writes the choice back to both.
// Every false return comes before the first write, so a cancelled dialog leaves setup, the profile
// and the counter as they were.
bool CScopeApp::RunRecordWizard(TesvikRecordSetup& setup)
{
    const QString section = QStringLiteral("Record");
    const auto i = [&](const char* key, int fallback) {
        return m_profile->getInt(section, QString::fromLatin1(key), fallback);
    };
    RecordWizardChoice initial;
    // The recording folder itself: the file goes where the dialog says, without a date level.
    initial.folder =
        ResolveCaptureFolder(m_profile->getString(section, QStringLiteral("Path"), QString()),
                             QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                             m_identity.product, CurrentFolderPath());
    // The profile and the dialog number the containers differently: AVI is 1 in both, but MP4 is 2
    // in the profile and 0 in the dialog. The two places below that go back to 2 undo this step.
    initial.container = i("Ext", 2) == 1 ? 1 : 0;
    initial.limitTimeOn = i("bLimitTime", 0) != 0;
    initial.limitTime = uint32_t(std::clamp(i("LimitTime", 60), 1, 36000));
    initial.limitFrameOn = i("bLimitFrame", 0) != 0;
    initial.limitFrame = uint32_t(std::clamp(i("LimitFrame", 1000), 1, 1000000));
    initial.mp4Quality = setup.mp4.quality;
    initial.mp4Speed = setup.mp4.speed;
    initial.showRename = setup.showRename != 0;
    // The name proposed is the one a quick recording would get there; a numbered one takes its
    // number only when the recording starts with it.
    RecordNaming naming;
    naming.folder = initial.folder;
    naming.title = SafePathPart(m_profile->getString(section, QStringLiteral("Title"), QString()));
    naming.format = std::clamp(i("Format", 4), 0, 6);
    naming.container = initial.container == 1 ? 1 : 2;
    // Proposing works on a copy of the counter. m_recordCounter takes it over only after OK with
    // name, folder and container left as proposed, so a cancelled dialog or a name of the user's
    // own uses up no number.
    uint32_t counter = m_recordCounter;
    // False and the empty callback keep the rename question away while a name is only being
    // proposed. completeBaseName() cuts the last extension alone, so "a.b.mp4" gives "a.b", and
    // the dialog adds the extension of the container again. Without a proposal the name field
    // starts empty.
    if (const std::optional<RecordFileChoice> proposed = MakeRecordFileName(
            naming, counter, QDateTime::currentDateTime(), false, RecordRenameQuestion()))
        initial.name = QFileInfo(proposed->path).completeBaseName();

    QWidget* owner = m_frame.data();
    RecordWizardHooks hooks;
    hooks.refuse = [owner](const QString& text) {
        ShowDialogMessage(owner, MsgIcon::Information, text);
    };
    hooks.ask = [owner](const QString& text) { return AskBeforeLosingData(owner, text); };
    CRecordWizardDlg dialog(initial, std::move(hooks), owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const RecordWizardChoice& c = dialog.choice();
    const std::u16string path = RecordWizardPath(c).toStdU16String();
    // setup.path is an array of fixed size that must also hold the closing zero, so a path as long
    // as the array is already refused and the message names one unit less. The dialog is closed by
    // now, so the whole wizard ends with false.
    if (path.size() >= std::size(setup.path)) {
        ShowDialogMessage(owner, MsgIcon::Information,
                          PathTooLongText(int(std::size(setup.path)) - 1));
        return false;
    }
    std::memcpy(setup.path, path.c_str(), (path.size() + 1) * sizeof(char16_t));
    // In setup 0 stands for no limit. It cannot be confused with a real one, since the dialog
    // accepts no limit below 1: a ticked 60 gives 60, an unticked 60 gives 0.
    setup.seconds = c.limitTimeOn ? c.limitTime : 0;
    setup.frames = c.limitFrameOn ? c.limitFrame : 0;
    setup.mp4.quality = c.mp4Quality;
    setup.mp4.speed = c.mp4Speed;
    setup.showRename = c.showRename ? 1 : 0;
    // The dialog took a name already in use only once the user agreed to replace that file.
    setup.replace = PathExists(RecordWizardPath(c)) ? 1 : 0;
    if (c.name == initial.name && c.folder == initial.folder && c.container == initial.container)
        m_recordCounter = counter;
    // The next dialog opens with these; quick recordings take the folder and the container.
    m_profile->writeString(section, QStringLiteral("Path"), c.folder);
    m_profile->writeInt(section, QStringLiteral("Ext"), c.container == 1 ? 1 : 2);
    m_profile->writeInt(section, QStringLiteral("bLimitTime"), c.limitTimeOn ? 1 : 0);
    // The number is saved even when its limit is off, so it is there again once the user ticks the
    // box.
    m_profile->writeInt(section, QStringLiteral("LimitTime"), int32_t(c.limitTime));
    m_profile->writeInt(section, QStringLiteral("bLimitFrame"), c.limitFrameOn ? 1 : 0);
    m_profile->writeInt(section, QStringLiteral("LimitFrame"), int32_t(c.limitFrame));
    m_profile->writeInt(section, QStringLiteral("Mp4Quality"), c.mp4Quality);
    m_profile->writeInt(section, QStringLiteral("Mp4Speed"), c.mp4Speed);
    return true;
}

// Fills the shared LiveServices with callbacks into this object, which must therefore outlive
// their use. Profile entries are read inside the callbacks, so a changed setting acts on the next
// call. Whether the record wizard is installed is decided just once, here, from the edition.
void CScopeApp::InstallRecordingServices()
{
    LiveServices& s = TheLiveServices();
    s.makeRecordFileName = [this](bool allowRename) {
        return NextRecordFile(
            allowRename, m_settings.astro,
            m_profile->getInt(QStringLiteral("Record"), QStringLiteral("ShowRenameDlg"), 0) != 0);
    };
    // The chooser names the recordings that start without the record dialog (quick ones): they
    // ask for the name when the user said so, as the dialog's tick and the quick-record page
    // promise.
    MicroChooser() = [this](bool, bool& showRename) {
        // The quick flag is ignored, and the false picks the microscope branch of NextRecordFile()
        // in either edition. showRename is only read, so the library gets it back as it came.
        return NextRecordFile(true, false, showRename);
    };
    // Handed over after the closure is set, so a call from the library finds it filled.
    tesvik_put_record_chooser(&ChooseMicroRecording);
    if (!m_settings.astro) {
        MicroWizard() = [this](TesvikRecordSetup& setup) { return RunRecordWizard(setup); };
        tesvik_put_record_wizard(&RunMicroRecordWizard);
    }
    s.recordFolder = [this] { return RecordFolder(); };
    // Builds a fresh set of values on each call. Without stored entries a run is limited to 100
    // captures, 6 seconds apart. The count is filled in even when limit is false, so it means
    // something only together with that flag.
    s.autoastroSettings = [this] {
        AutoastroRun run;
        const auto i = [this](const char* key, int fallback) {
            return m_profile->getInt(QStringLiteral("Autoastro"), QString::fromLatin1(key),
                                     fallback);
        };
        run.captureAll = i("AutoastroAll", 0) != 0;
        run.limit = i("bAutoastroTimes", 1) != 0;
        run.count = std::clamp(i("AutoastroTimes", 100), 1, 99999);
        // One second to one day. The key has to match the stored spelling letter for letter,
        // otherwise the default of 6 applies.
        run.intervalSeconds = std::clamp(i("AutoastroInteval", 6), 1, 86400);
        return run;
    };
    // Gives index 0 as long as there is no main window or no camera pane.
    s.captureFormatIndex = [this]() -> uint32_t {
        return m_frame && m_frame->cameraPane() ? m_frame->cameraPane()->GetCaptureFormatIndex()
                                                : 0;
    };
    // Collects the naming state and the message callbacks into a context for the sheet and runs it
    // modally, so the settings reference stays valid throughout. True means the user pressed OK.
    s.timeLapseWizard = [this](TimeLapseSettings& settings) {
        AutoSheetContext context;
        context.captureFormat = int32_t(TheLiveServices().captureFormatIndex());
        context.keepBmp = m_profile->getInt(QStringLiteral("Auto"), QStringLiteral("BMP"), 0) != 0;
        context.prefix = m_naming.prefix;
        context.nameStyle = m_naming.nameStyle;
        context.dateSubfolder = m_naming.dateSubfolder;
        context.extension = m_naming.extension;
        // captureFolder is itself a callback that may be unset, and calling an empty one would
        // throw.
        context.captureFolder = m_naming.captureFolder ? m_naming.captureFolder() : QString();
        // From style 6 on the name is the number, padded to four digits: 7 gives "0007", and 12345
        // stays whole. Lower styles use the current time and ignore the number.
        context.stem = [](int32_t style, uint32_t number) {
            return style >= 6 ? QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'))
                              : FormatTimestampName(style, QDateTime::currentDateTime());
        };
        // The date subfolder is held in m_naming and in m_settings, and both are set here so that
        // they agree.
        context.storeNaming = [this](const QString& prefix, int32_t nameStyle,
                                     const QString& extension, int32_t dateSubfolder) {
            m_naming.prefix = prefix;
            m_naming.nameStyle = nameStyle;
            m_naming.extension = extension;
            m_naming.dateSubfolder = dateSubfolder;
            m_settings.autoSubdir = uint32_t(dateSubfolder);
        };
        QWidget* owner = m_frame.data();
        context.refuse = [owner](const QString& text) {
            ShowDialogMessage(owner, MsgIcon::Information, text);
        };
        context.warn = [owner](const QString& text) {
            ShowDialogMessage(owner, MsgIcon::Exclamation, text);
        };
        context.ask = [owner](const QString& text) { return AskBeforeLosingData(owner, text); };
        CAutoSheet sheet(std::move(context), settings, owner);
        return sheet.exec() == QDialog::Accepted;
    };
    s.queueSeriesCapture = [this](PackedDibPtr image, const CaptureMetadata& metadata,
                                  int32_t format, uint32_t number) {
        // The stills of one run are a series: the first that cannot be saved ends it.
        const CScopeFrame* live = LiveFrame();
        // The image is moved, so the caller no longer holds it. Without a live frame the run
        // number is 0.
        QueueCaptureSave(std::move(image), metadata, format, number,
                         live ? live->timeLapseRun() : 0);
    };
    // The hook is optional: when none is set, a capture may be queued.
    s.canQueueCapture = [] {
        return !TheTriggeredFrameHook().canQueue || TheTriggeredFrameHook().canQueue();
    };
    // With ScreenSaver at 0 even a call with true takes the second branch, so a hold from an
    // earlier call is let go instead of lasting until the video stops.
    s.keepAwake = [this](bool awake) {
        // Settings\ScreenSaver off lets the display sleep during live video too; read each time
        // so the preferences page acts at once.
        if (awake &&
            m_profile->getInt(QStringLiteral("Settings"), QStringLiteral("ScreenSaver"), 1))
            m_keepAwake.Hold(m_identity.product, QStringLiteral("live video"));
        else
            m_keepAwake.Release();
    };
    s.openFolder = [](const QString& folder) {
        // The desktop's file manager, by URL: nothing of the name reaches a shell, and a folder
        // whose name is not text is addressed by its bytes.
        QDesktopServices::openUrl(QUrl::fromEncoded(FileUri(folder)));
    };
}

namespace {

// Null until InstallSdkDeBayer() sets it. DeBayerThroughSdk() calls it without a test because it
// is registered only together with a routine that is not null.
PfnDeBayerV2 SdkDeBayer = nullptr;

// Fits the SDK routine to the signature SetSdkDeBayer() takes. It returns 0 for every frame, so
// the return value says nothing about the input.
int DeBayerThroughSdk(uint32_t fourcc, int32_t width, int32_t height, const void* input,
                      void* output, uint8_t bitDepth, uint8_t bitCount)
{
    SdkDeBayer(fourcc, width, height, input, output, bitDepth, bitCount);
    return 0;
}

} // namespace

void InstallSdkDeBayer(PfnDeBayerV2 deBayer)
{
    // Raw frames of SER and FITS files are demosaiced by the camera SDK's own routine.
    SdkDeBayer = deBayer;
    // A null routine takes the wrapper out again instead of leaving it to call through a null
    // pointer. The routine is stored before the wrapper is registered for the same reason.
    SetSdkDeBayer(deBayer ? &DeBayerThroughSdk : nullptr);
}
