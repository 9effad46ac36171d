// The application object's UI style switch and its preferences sheet.
#include "app/ScopeApp.h"

#include "app/AppServices.h"
#include "app/AutoFileName.h"
#include "app/BatchRecordPage.h"
#include "app/CapturePage.h"
#include "app/FilefmtPage.h"
#include "app/MainFrame.h"
#include "app/MessageIds.h"
#include "app/QuickSavePages.h"
#include "app/RecordMp4OptionsDlg.h"
#include "app/RecordNameOptionsDlg.h"
#include "app/RecordPage.h"
#include "app/ReportNameDlg.h"
#include "app/ReportPage.h"
#include "app/TargetPage.h"
#include "app/TemplateOpening.h"
#include "browser/reports/ReportTemplates.h"
#include "browser/wnd/BrowseView.h"
#include "browser/wnd/MetadataPage.h"
#include "camerapane/wnd/CameraPane.h"
#include "imagesave/CaptureSaveFormats.h"
#include "platform/i18n/I18n.h"
#include "platform/tesvik/TesvikRecording.h"
#include "platform/win/FileNameText.h"
#include "platform/win/FolderMaking.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/WindowMessages.h"
#include "ui/PreferencesPages.h"
#include "ui/widgets/PreferencesSheet.h"
#include "ui/widgets/UiStyleSwitch.h"
#include "video/CaptureNaming.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

// Switches the look of the running program and runs the preferences sheet. ShowPreferences
// registers the pages with hooks that reach back into this object, then builds a context from the
// present values and opens the sheet as a modal dialog. What the user applies comes back through
// those hooks and the context's callbacks, which change the profile, the settings and the naming
// state. ApplyMp4Options belongs to the same path: the record page's MP4 dialog calls it after
// writing its choices to the profile.
void CScopeApp::ApplyUiStyle(int32_t code)
{
    // The leading :: picks the free function instead of this method. The code it returns is what
    // is kept, not the one passed in, since the two can differ.
    m_settings.uiStyle = ::ApplyUiStyle(code, m_profile.get(), m_frame.data());
}

// Gathers what the sheet starts from and the callbacks through which it reports changes.
// ShowPreferences calls it anew for each sheet, so values changed by an earlier one are picked up.
PreferencesContext CScopeApp::MakePreferencesContext()
{
    PreferencesContext context;
    context.astro = m_settings.astro;
    // The value of the camera pane's exposure or trigger panel; the pane has no panels yet,
    // which is the "other panel layouts" case.
    context.astroPageValue = 0;
    context.profile = m_profile.get();
    // Without a profile the batch record values stay as PreferencesContext sets them up.
    if (m_profile)
        context.batchRecord = ReadBatchRecordValues(*m_profile);
    context.gridColor = m_settings.gridColor;
    context.reticuleColor = m_settings.reticuleColor;
    context.targets = m_targets;
    // The fields are filled by position, so their order must match PreferencesNaming; prefix and
    // extension swapped there would still compile.
    context.naming = {m_naming.prefix, m_naming.extension, m_naming.nameStyle,
                      m_naming.dateSubfolder};
    context.uiStyle = m_settings.uiStyle;

    context.setTargetList = [this](const QStringList& targets) { SetTargetList(targets); };
    context.setNaming = [this](const PreferencesNaming& naming) {
        // Prefix, extension and name style go to the profile at exit; the page writes the
        // date sub-folder itself.
        m_naming.prefix = naming.prefix;
        m_naming.extension = naming.extension;
        m_naming.nameStyle = naming.nameStyle;
        m_naming.dateSubfolder = naming.dateSubfolder;
        // The sub-folder scheme goes to the naming state and to the setting, which must agree. In
        // the astronomy edition autoastroSubdir is read back from the profile instead: a missing
        // entry gives 6, a stored 9 becomes 7 and -1 becomes 0.
        m_settings.autoSubdir = uint32_t(naming.dateSubfolder);
        // The astronomy page keeps its own scheme, which it has just written.
        if (m_settings.astro && m_profile)
            m_settings.autoastroSubdir = uint32_t(std::clamp(
                m_profile->getInt(QStringLiteral("Autoastro"), QStringLiteral("Subdir"), 6), 0, 7));
    };
    context.applyUiStyle = [this](int32_t code) { ApplyUiStyle(code); };
    return context;
}

// Registers the pages and shows the sheet, returning once the user has closed it. The sheet's
// pages fetch what they need through the hooks set up here, so the registrations come before the
// sheet is built.
void CScopeApp::ShowPreferences(uint32_t command)
{
    // The frame is the sheet's parent and the target of the posted message, so without it nothing
    // is shown.
    if (!m_frame)
        return;
    CapturePageHooks capture;
    // The text is dropped when no message sink was given. This page warns with an exclamation
    // icon, while the refuse callback shared by the others uses the information icon.
    capture.refuse = [this](const QString& text) {
        if (m_opt.messages)
            m_opt.messages(MessageIcon::Exclamation, text);
    };
    // The callback keeps a copy of the window handle instead of a pointer to the frame object, and
    // it posts, so the page does not wait for the overlay work.
    const WindowHandle frame = m_frame->handle();
    capture.applied = [frame] { PostMessage(frame, Msg::OverlayPage, 3, 0); };
    RegisterCapturePage(std::move(capture));
    const auto refuse = [this](const QString& text) {
        if (m_opt.messages)
            m_opt.messages(MessageIcon::Information, text);
    };
    // The capture pages register once; a page registered before under the same name keeps
    // its place. Those registered here reach this program object and go with it.
    for (const char* page : {"CBatchRecordDlg", "CQuickSavePage", "CAutoastroPage", "CRecordPage",
                             "CQuickRecordPage", "CFilefmtPage", "CMetadataPage", "CTargetPage"})
        if (!IsPreferencesPageRegistered(page))
            m_ownPages.push_back(page);
    // Registering starts only after the loop above, which must see what was registered before. The
    // other way round, this program's own pages would look like earlier ones and be missing from
    // m_ownPages. When the sheet is opened again they are found registered and are not listed
    // twice.
    RegisterBatchRecordPage(refuse);
    // The page gets a function that builds its hooks, so target, formats and capture format are
    // read when it is called and not at registration. refuse is captured by copy because it is a
    // local that ends with ShowPreferences, while the registration stays.
    RegisterQuickSavePages([this, refuse] {
        NamingPageHooks hooks;
        hooks.refuse = refuse;
        hooks.folder = [this](const QString& section) {
            const QString folder = ResolveCaptureFolder(
                m_profile->getString(section, QStringLiteral("Path"), QString()),
                QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                m_identity.product, CurrentFolderPath());
            // The folder is made here if needed, before the page gets its path; the record page's
            // folder hook below only works the path out.
            MakeFolderPath(folder);
            return folder;
        };
        // Styles from 6 up give the running number with at least four digits: 7 becomes "0007" and
        // 12345 stays as it is. Lower styles give a name from the present time and ignore the
        // number.
        hooks.stem = [](int32_t style, uint32_t number) {
            return style >= 6 ? QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'))
                              : FormatTimestampName(style, QDateTime::currentDateTime());
        };
        hooks.target = currentTarget();
        hooks.formats = FillSaveFormatList(m_settings.astro, m_naming.keepBmp);
        // With no camera pane the capture format keeps the initial value of the hooks.
        if (m_frame && m_frame->cameraPane())
            hooks.captureFormat = int32_t(m_frame->cameraPane()->GetCaptureFormatIndex());
        return hooks;
    });
    RegisterRecordPages([this, refuse] {
        RecordPageHooks hooks;
        hooks.refuse = refuse;
        hooks.folder = [this] {
            return ResolveCaptureFolder(
                m_profile->getString(QStringLiteral("Record"), QStringLiteral("Path"), QString()),
                QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                m_identity.product, CurrentFolderPath());
        };
        hooks.subfolder = [this](const QString& base, int scheme) {
            return AppendDateSubfolder(base, scheme, currentTarget(), QDate::currentDate());
        };
        // Shows the number the next recording would get, 1 when none has been counted yet, without
        // advancing the counter.
        hooks.nextNumber = [this] { return m_recordCounter + 1; };
        hooks.applied = [this](bool showRename, bool quickRecord) {
            m_settings.recordShowRenameDlg = showRename;
            m_settings.quickRecord = quickRecord;
        };
        // Quick recordings take their prefix and name format from this dialog (Record\Title and
        // Format), which keeps its choice at once; their folder (Record\Path) is the page's.
        hooks.fileNameOptions = [this, refuse](QWidget* owner) {
            const QString section = QStringLiteral("Record");
            // Entries not yet in the profile open the dialog with an empty title and format 4.
            CRecordNameOptionsDlg dialog(
                m_profile->getString(section, QStringLiteral("Title"), QString()),
                m_profile->getInt(section, QStringLiteral("Format"), 4), m_recordCounter + 1,
                owner);
            dialog.refuse = refuse;
            // Cancelling leaves both profile entries as they were.
            if (dialog.exec() != QDialog::Accepted)
                return;
            m_profile->writeString(section, QStringLiteral("Title"), dialog.title());
            m_profile->writeInt(section, QStringLiteral("Format"), dialog.format());
        };
        // MP4 recordings take the encoder options at once; the profile keeps them for later
        // runs.
        hooks.recordOptions = [this](QWidget* owner) {
            const QString section = QStringLiteral("Record");
            // The fallbacks come from a fresh TesvikMp4Options, the same defaults ApplyMp4Options
            // uses, so the dialog shows what is in force when nothing is stored.
            CRecordMp4OptionsDlg dialog(
                m_profile->getInt(section, QStringLiteral("Mp4Quality"), TesvikMp4Options{}.quality),
                m_profile->getInt(section, QStringLiteral("Mp4Speed"), TesvikMp4Options{}.speed),
                owner);
            if (dialog.exec() != QDialog::Accepted)
                return;
            m_profile->writeInt(section, QStringLiteral("Mp4Quality"), dialog.quality());
            m_profile->writeInt(section, QStringLiteral("Mp4Speed"), dialog.speed());
            // This reads the options back from the profile, so it has to follow the two writes;
            // before them it would hand over the old values.
            ApplyMp4Options();
        };
        return hooks;
    });
    RegisterFilefmtPage([this] {
        FilefmtPageHooks hooks;
        hooks.astro = m_settings.astro;
        // The lambda returns a copy, so changes made by the page reach the program's table only
        // through apply.
        hooks.table = [this] { return m_browseFormats; };
        hooks.apply = [this](const std::vector<bool>& enabled) {
            // Stops at the shorter of the two lists: five flags for seven rows set the first five
            // and leave the last two unchanged.
            for (size_t i = 0; i < enabled.size() && i < m_browseFormats.rows.size(); ++i)
                m_browseFormats.rows[i].enabled = enabled[i];
            // The browser lists the folder again with the new choice.
            if (m_frame)
                if (CBrowseView* view = m_frame->browseView())
                    view->ChangeCurrentFolder();
        };
        return hooks;
    });
    RegisterReportPage([this] {
        ReportPageHooks hooks;
        hooks.reportFolder = ReportTemplateFolder(m_identity.company, m_identity.product);
        hooks.installFolder = InstalledTemplateFolder(QCoreApplication::applicationFilePath());
        hooks.product = m_identity.product;
        hooks.clearRecovery = [] { ClearOfficeRecoveryFiles(TemporaryFolderPath()); };
        hooks.editTemplate = [](const QString& path, QWidget* owner) {
            OpenTemplateForEditing(path, owner);
        };
        // The folder is copied into the callback because hooks is a local here and a reference to
        // it would dangle after the return. An empty optional means the user cancelled.
        hooks.askCloneName = [folder = hooks.reportFolder](
                                 bool isWorkbook, QWidget* owner) -> std::optional<QString> {
            CReportNameDlg dlg(isWorkbook, folder, owner);
            if (dlg.exec() != QDialog::Accepted)
                return std::nullopt;
            return dlg.acceptedName();
        };
        return hooks;
    });
    RegisterMetadataPage([this] {
        // The page edits the program's list in place (under its lock); Apply writes it to the
        // profile.
        MetadataPageHooks hooks;
        hooks.store = [this] { SaveMetadataList(); };
        return hooks;
    });
    // The page itself is passed in so that the name and file dialogs open over it. The callbacks
    // keep that bare pointer and must not run once the page is destroyed.
    RegisterTargetPage([refuse](QWidget* page) {
        TargetPageHooks hooks;
        hooks.inform = refuse;
        hooks.askName = [page]() -> std::optional<QString> {
            CTargetNameDlg dlg(page);
            if (dlg.exec() != QDialog::Accepted)
                return std::nullopt;
            return dlg.name();
        };
        // Qt splits the filters at ";;"; the translated "all files" text takes the place of %1.
        const QString filter = QStringLiteral("Target Files (*.tgt);;%1 (*)")
                                   .arg(i18n_string(QStringLiteral("ids_allfiles")));
        hooks.openFile = [page, filter] {
            return QFileDialog::getOpenFileName(page, QString(), QString(), filter);
        };
        // A dialog object is used because the default suffix can be set only on an instance: "m31"
        // typed without an extension comes back as "m31.tgt". Cancelling gives an empty string.
        hooks.saveFile = [page, filter] {
            QFileDialog dialog(page, QString(), QString(), filter);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setDefaultSuffix(QStringLiteral("tgt"));
            return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                       ? dialog.selectedFiles().constFirst()
                       : QString();
        };
        return hooks;
    });
    // The command decides which page is in front, and the edition is passed along because the
    // choice depends on it too.
    CPreferencesSheet sheet(m_frame.data(), MakePreferencesContext(),
                            PreferencesStartPage(command, m_settings.astro));
    sheet.exec();
}

// Reads the encoder options from the profile and hands them to the capture library. Each field's
// default serves as its own fallback, so a missing entry leaves that default in place. The profile
// must be open.
void CScopeApp::ApplyMp4Options()
{
    TesvikMp4Options options;
    options.quality = m_profile->getInt(QStringLiteral("Record"), QStringLiteral("Mp4Quality"),
                                        options.quality);
    options.speed =
        m_profile->getInt(QStringLiteral("Record"), QStringLiteral("Mp4Speed"), options.speed);
    tesvik_put_mp4_options(options);
}
