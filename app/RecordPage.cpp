// CRecordPage and CQuickRecordPage: how recordings are named and limited.
#include "app/RecordPage.h"

#include "app/ChosenFolder.h"
#include "app/RecordFileName.h"
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/EditControls.h"
#include "ui/widgets/ModalChoosers.h"
#include "video/CaptureNaming.h"
#include "view/wnd/CaptureNamingBox.h"
#include "view/CaptureFolderCheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Two preferences pages edit the recording settings kept in this profile section. Each constructor
// loads the stored values into its controls, edits stay in the page until OnApply, and OnApply
// checks them, writes them and reports the rename and quick-record switches through the applied
// hook. Both pages share the Path, ShowRenameDlg and QuickRecord entries. The profile and each
// hook may be missing: reads then give defaults, writes and calls are skipped. RegisterRecordPages
// at the end makes the pages available by name.
const QString RecordPageSection = QStringLiteral("Record");

QString RecordPageText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// Returns the stored number as it is, so callers that use it as a list index or limit clamp it
// themselves.
int32_t Get(const RegistryProfile* p, const char* entry, int32_t def)
{
    return p ? p->getInt(RecordPageSection, QString::fromLatin1(entry), def) : def;
}

void Put(const RegistryProfile* p, const char* entry, int32_t v)
{
    if (p)
        p->writeInt(RecordPageSection, QString::fromLatin1(entry), v);
}

} // namespace

// The controls are filled before any signal is connected, so loading the stored values does not
// mark the page as modified. The enabled states and the example are therefore set by direct calls.
CRecordPage::CRecordPage(const PreferencesContext& context, RecordPageHooks hooks, QWidget* parent)
    : CPreferencesPage(parent), now(QDateTime::currentDateTime()), m_profile(context.profile),
      m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("IDD_RECORD"));
    m_folder = new CMFCEditBrowseCtrlEx(this);
    m_folder->setText(m_hooks.folder ? m_hooks.folder() : QString());
    // Read back from the field rather than from the hook, so that OnApply compares against the
    // text the field really held.
    m_shownFolder = m_folder->text();
    m_folder->EnableFolderBrowseButton();
    m_subfolder = new QComboBox(this);
    m_subfolder->addItems(SubfolderSchemeLabels(true));
    // The index is the stored scheme number; a stored 9 would select 7, and a missing entry gives
    // 6.
    m_subfolder->setCurrentIndex(std::clamp(Get(m_profile, "Subdir", 6), 0, 7));
    m_prefix = new QLineEdit(
        m_profile ? m_profile->getString(RecordPageSection, QStringLiteral("Title"), QString())
                  : QString(),
        this);
    m_nameFormat = new QComboBox(this);
    m_nameFormat->addItems(NameFormatLabels());
    m_nameFormat->setCurrentIndex(std::clamp(Get(m_profile, "Format", 4), 0, 6));
    m_container = new QComboBox(this);
    m_container->addItems({QStringLiteral("SER"), QStringLiteral("AVI"), QStringLiteral("MP4")});
    m_container->setCurrentIndex(std::clamp(Get(m_profile, "Ext", 0), 0, 2));
    m_option = new QPushButton(QStringLiteral("Option..."), this);
    m_rename = new QCheckBox(QStringLiteral("Show the rename dialog"), this);
    m_rename->setChecked(Get(m_profile, "ShowRenameDlg", 0) != 0);
    m_timeLimit = new QCheckBox(QStringLiteral("Time Limit (Second(s)):"), this);
    m_timeLimit->setChecked(Get(m_profile, "bLimitTime", 0) != 0);
    // A stored limit outside 1..36000 is pulled into the range before it is shown: 0 becomes 1,
    // 50000 becomes 36000.
    m_time =
        new QLineEdit(QString::number(std::clamp(Get(m_profile, "LimitTime", 60), 1, 36000)), this);
    m_frameLimit = new QCheckBox(QStringLiteral("Frame Limit:"), this);
    m_frameLimit->setChecked(Get(m_profile, "bLimitFrame", 0) != 0);
    m_frames = new QLineEdit(
        QString::number(std::clamp(Get(m_profile, "LimitFrame", 1000), 1, 1000000)), this);
    m_example = new QLineEdit(this);
    m_example->setReadOnly(true);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Folder:"), m_folder);
    form->addRow(QStringLiteral("Sub:"), m_subfolder);
    form->addRow(QStringLiteral("Prefix:"), m_prefix);
    form->addRow(QStringLiteral("Name Format:"), m_nameFormat);
    auto* containerRow = new QHBoxLayout;
    containerRow->addWidget(m_container, 1);
    containerRow->addWidget(m_option);
    form->addRow(QStringLiteral("Format:"), containerRow);
    form->addRow(m_rename);
    form->addRow(m_timeLimit, m_time);
    form->addRow(m_frameLimit, m_frames);
    form->addRow(QStringLiteral("Example:"), m_example);
    i18n_dialog(this, "IDD_RECORD");
    UpdateEnabled();
    UpdateExample();
    // Shared by the controls that can change the example or the enabled state of others. The limit
    // fields affect neither, so they only mark the page as modified.
    const auto changed = [this] {
        UpdateExample();
        UpdateEnabled();
        SetModified();
    };
    connect(m_folder, &QLineEdit::textEdited, this, changed);
    connect(m_prefix, &QLineEdit::textEdited, this, changed);
    for (QComboBox* c : {m_subfolder, m_nameFormat, m_container})
        connect(c, &QComboBox::currentIndexChanged, this, changed);
    for (QCheckBox* c : {m_rename, m_timeLimit, m_frameLimit})
        connect(c, &QCheckBox::toggled, this, changed);
    connect(m_time, &QLineEdit::textEdited, this, [this] { SetModified(); });
    connect(m_frames, &QLineEdit::textEdited, this, [this] { SetModified(); });
    connect(m_option, &QPushButton::clicked, this, [this] {
        if (m_hooks.recordOptions)
            m_hooks.recordOptions(this);
    });
}

// The "Option..." button belongs to container index 2, MP4. Each limit field can be edited only
// while its check box is set.
void CRecordPage::UpdateEnabled()
{
    m_option->setEnabled(m_container->currentIndex() == 2);
    m_time->setEnabled(m_timeLimit->isChecked());
    m_frames->setEnabled(m_frameLimit->isChecked());
}

// Builds the path from the current controls, not from stored settings, so unsaved edits show at
// once. With messages set, a bad prefix moves the focus and is reported; without it the empty
// result is the only sign. Prefix "Moon" with a running number, next number 7 and SER gives
// "Moon-0007.ser" in the chosen folder.
QString CRecordPage::ExamplePath(bool messages)
{
    const QString prefix = m_prefix->text().trimmed();
    if (!IsValidFileNamePart(prefix)) {
        if (messages) {
            m_prefix->setFocus();
            if (m_hooks.refuse)
                m_hooks.refuse(RecordPageText("ids_filenr"));
        }
        return QString();
    }
    const QString base = m_folder->text().trimmed();
    // Without the hook the sub-folder scheme has no effect and the base folder is used as it is.
    const QString folder =
        m_hooks.subfolder ? m_hooks.subfolder(base, m_subfolder->currentIndex()) : base;
    // The same function names the recording itself.
    const QString name = RecordFileNameFor(prefix, m_nameFormat->currentIndex(),
                                           m_hooks.nextNumber ? m_hooks.nextNumber() : 1, now,
                                           m_container->currentIndex());
    return QDir::toNativeSeparators(QDir(folder).filePath(name));
}

void CRecordPage::UpdateExample()
{
    const QString path = ExamplePath(true);
    // After a refused prefix the last good example stays.
    if (!path.isEmpty())
        m_example->setText(path);
}

// Accepts whole numbers from 1 to max. On failure the field gets the focus, the reason is reported
// and value keeps what it had.
bool CRecordPage::ReadLimit(QLineEdit* edit, uint32_t max, uint32_t& value)
{
    bool ok = false;
    // Parsed as 64 bits so that a number such as 5000000000 is still read and reported as out of
    // range, not as an invalid integer. The range check then makes the narrowing below lossless.
    const qulonglong v = edit->text().trimmed().toULongLong(&ok, 10);
    if (!ok || v < 1 || v > max) {
        edit->setFocus();
        if (m_hooks.refuse)
            m_hooks.refuse(ok ? RecordPageText("ids_outofrange")
                              : RecordPageText("ids_integerinvalid"));
        return false;
    }
    value = uint32_t(v);
    return true;
}

// All checks come before the first write, so a refused page leaves the profile as it was.
// Returning false tells the caller that the settings were not applied.
bool CRecordPage::OnApply()
{
    const QString folder =
        ResolveFolderText(m_folder->text(), m_hooks.folder ? m_hooks.folder() : QString());
    // Only a folder the user changed is checked: the one the page opened with is not theirs
    // to answer for, so a page left as it was never holds up OK for what another page changed.
    const bool untouched =
        !folder.isEmpty() && m_folder->text().trimmed() == m_shownFolder.trimmed();
    if (const QString problem =
            untouched ? QString() : ChosenFolderProblem(folder, m_folder->PathLimit());
        !problem.isEmpty()) {
        m_folder->setFocus();
        if (m_hooks.refuse)
            m_hooks.refuse(problem);
        return false;
    }
    // A limit that is switched off is not read, so leftover text in its disabled field cannot
    // block OK.
    uint32_t time = 0, frames = 0;
    if (m_timeLimit->isChecked() && !ReadLimit(m_time, 36000, time))
        return false;
    if (m_frameLimit->isChecked() && !ReadLimit(m_frames, 1000000, frames))
        return false;
    const QString title = m_prefix->text().trimmed();
    if (!IsValidFileNamePart(title)) {
        m_prefix->setFocus();
        if (m_hooks.refuse)
            m_hooks.refuse(RecordPageText("ids_filenr"));
        return false;
    }
    if (m_profile) {
        m_profile->writeString(RecordPageSection, QStringLiteral("Path"), folder);
        m_profile->writeString(RecordPageSection, QStringLiteral("Title"), title);
    }
    Put(m_profile, "ShowRenameDlg", m_rename->isChecked() ? 1 : 0);
    Put(m_profile, "Format", m_nameFormat->currentIndex());
    Put(m_profile, "Ext", m_container->currentIndex());
    // The number is written only when it was read above. Otherwise the 0 in frames would replace
    // the stored limit and come back as 1 when the page is next opened.
    if (m_frameLimit->isChecked())
        Put(m_profile, "LimitFrame", int32_t(frames));
    if (m_timeLimit->isChecked())
        Put(m_profile, "LimitTime", int32_t(time));
    Put(m_profile, "bLimitFrame", m_frameLimit->isChecked() ? 1 : 0);
    Put(m_profile, "bLimitTime", m_timeLimit->isChecked() ? 1 : 0);
    Put(m_profile, "Subdir", m_subfolder->currentIndex());
    // This page has no quick-record switch, so the stored one is passed on unchanged.
    if (m_hooks.applied)
        m_hooks.applied(m_rename->isChecked(), Get(m_profile, "QuickRecord", 0) != 0);
    SetModified(false);
    return true;
}

CQuickRecordPage::CQuickRecordPage(const PreferencesContext& context, RecordPageHooks hooks,
                                   QWidget* parent)
    : CPreferencesPage(parent), m_profile(context.profile), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("IDD_RECORD"));
    m_enable = new QCheckBox(QStringLiteral("Enable"), this);
    m_enable->setChecked(Get(m_profile, "QuickRecord", 0) != 0);
    m_rename = new QCheckBox(QStringLiteral("Show the rename dialog"), this);
    m_rename->setChecked(Get(m_profile, "ShowRenameDlg", 0) != 0);
    // Set by hand for the opening state, because the toggled handler that keeps it in step is
    // connected further down.
    m_rename->setEnabled(m_enable->isChecked());
    m_fileNameOptions = new QPushButton(QStringLiteral("File Name Options..."), this);
    m_directoryOptions = new QPushButton(QStringLiteral("Directory Options..."), this);
    m_note = new QLabel(QStringLiteral("Note:\n"
                                       "1. With quick recording the record wizard is not shown: "
                                       "the file name and folder come from the file name and "
                                       "directory options.\n"
                                       "2. The bit rate is the default bit rate of the video size "
                                       "and frame rate, scaled by the percentage of the last "
                                       "recording.\n"
                                       "3. The codec, time-lapse and other options are those of "
                                       "the last recording."),
                        this);
    m_note->setWordWrap(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_fileNameOptions);
    buttons->addWidget(m_directoryOptions);
    buttons->addStretch(1);
    auto* form = new QFormLayout(this);
    form->addRow(m_enable);
    form->addRow(m_rename);
    form->addRow(buttons);
    form->addRow(m_note);
    i18n_dialog(this, "IDD_RECORD");
    connect(m_fileNameOptions, &QPushButton::clicked, this, [this] {
        if (m_hooks.fileNameOptions)
            m_hooks.fileNameOptions(this);
    });
    connect(m_directoryOptions, &QPushButton::clicked, this, [this] { OnDirectoryOptions(); });
    connect(m_enable, &QCheckBox::toggled, this, [this](bool on) {
        m_rename->setEnabled(on);
        SetModified();
    });
    connect(m_rename, &QCheckBox::toggled, this, [this] { SetModified(); });
}

// Only remembers the picked folder; OnApply checks and stores it. A cancelled chooser or an empty
// answer leaves an earlier pick in place.
void CQuickRecordPage::OnDirectoryOptions()
{
    ChooserRequest request;
    request.kind = ChooserKind::Folder;
    request.title = QStringLiteral("Directory Options");
    // An earlier pick that is not applied yet comes first, so reopening the chooser continues from
    // it instead of the configured folder.
    request.initial = m_chosenFolder.value_or(m_hooks.folder ? m_hooks.folder() : QString());
    const std::optional<ChooserAnswer> answer = RunChooser(this, request);
    if (!answer || answer->path.isEmpty())
        return;
    // As the folder fields' browse button: a path cut to the limit would be another folder.
    if (answer->path.size() > DefaultPathLimit) {
        if (m_hooks.refuse)
            m_hooks.refuse(PathTooLongText(DefaultPathLimit));
        return;
    }
    m_chosenFolder = answer->path;
    SetModified();
}

// The stored path is touched only if a folder was picked. A refused pick stays in m_chosenFolder,
// so the next attempt checks it again until another folder is picked.
bool CQuickRecordPage::OnApply()
{
    if (m_chosenFolder) {
        if (const QString problem = ChosenFolderProblem(*m_chosenFolder, DefaultPathLimit);
            !problem.isEmpty()) {
            m_directoryOptions->setFocus();
            if (m_hooks.refuse)
                m_hooks.refuse(problem);
            return false;
        }
        if (m_profile)
            m_profile->writeString(RecordPageSection, QStringLiteral("Path"), *m_chosenFolder);
        // Cleared once handled, so a later Apply neither checks nor writes it again and the
        // chooser starts from the configured folder.
        m_chosenFolder.reset();
    }
    // Written even while quick recording is off, so the choice is still there when it is switched
    // on again.
    Put(m_profile, "ShowRenameDlg", m_rename->isChecked() ? 1 : 0);
    Put(m_profile, "QuickRecord", m_enable->isChecked() ? 1 : 0);
    if (m_hooks.applied)
        m_hooks.applied(m_rename->isChecked(), m_enable->isChecked());
    SetModified(false);
    return true;
}

// Each factory keeps its own copy of makeHooks and calls it when a page is created, so each page
// gets newly made hooks. An empty makeHooks gives a page without hooks. The two names are tested
// separately, so one existing registration does not prevent the other.
void RegisterRecordPages(std::function<RecordPageHooks()> makeHooks)
{
    if (!IsPreferencesPageRegistered("CRecordPage"))
        RegisterPreferencesPage("CRecordPage", [makeHooks](const PreferencesContext& context) {
            return new CRecordPage(context, makeHooks ? makeHooks() : RecordPageHooks{});
        });
    if (!IsPreferencesPageRegistered("CQuickRecordPage"))
        RegisterPreferencesPage("CQuickRecordPage", [makeHooks](const PreferencesContext& context) {
            return new CQuickRecordPage(context, makeHooks ? makeHooks() : RecordPageHooks{});
        });
}
