// CQuickSavePage and CAutoastroPage: automatic capture names and, in the astronomy edition, the
// automatic capture's mode.
#include "app/QuickSavePages.h"

#include "app/ChosenFolder.h"
#include "imagesave/CaptureSaveFormats.h"
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/EditControls.h"
#include "ui/widgets/SpinButtonCtrl.h"
#include "video/CaptureNaming.h"
#include "view/wnd/CaptureNamingBox.h"
#include "view/CaptureFolderCheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Lets the user choose folder, sub-folder, name style, prefix and format for automatic captures,
// on two preferences pages that share one base. The base constructor creates and fills the common
// controls, and each derived constructor lays them out, adds its own and then fills the example
// path. Edits refresh that example and mark the page modified. On OK or Apply, OnApply validates
// first and writes to the profile and through setNaming only when every check has passed, so a
// refused page leaves the stored settings as they were. The program's side comes in through hooks,
// which may be empty.
QString QuickSavePagesText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// Highest name style index the pages accept; a larger stored style is clamped to it.
constexpr int NumberedStyle = 6;

} // namespace

// Creates and fills the shared controls but adds no layout and leaves the example empty: the
// derived constructor does both. The body must read m_hooks, since hooks has already been moved
// from.
CNamingPage::CNamingPage(const PreferencesContext& context, NamingPageHooks hooks, bool astro,
                         const QString& section, QWidget* parent)
    : CPreferencesPage(parent), m_context(context), m_hooks(std::move(hooks)), m_astro(astro),
      m_section(section)
{
    m_folder = new CMFCEditBrowseCtrlEx(this);
    m_folder->setText(m_hooks.folder ? m_hooks.folder(section) : QString());
    // ApplyNaming compares against this text to tell whether the user changed the folder.
    m_shownFolder = m_folder->text();
    m_folder->EnableFolderBrowseButton();
    m_subfolder = new QComboBox(this);
    m_subfolder->addItems(SubfolderSchemeLabels(astro));
    // The astro page keeps its own scheme in the profile, with 6 when nothing is stored; without a
    // profile, and on the quick save page, the scheme comes from the shared naming.
    const int scheme =
        astro && context.profile
            ? context.profile->getInt(QStringLiteral("Autoastro"), QStringLiteral("Subdir"), 6)
            : context.naming.dateSubfolder;
    // A stored index outside the list is pulled to its nearest end: with 5 entries, 6 selects the
    // last, index 4.
    m_subfolder->setCurrentIndex(std::clamp(scheme, 0, m_subfolder->count() - 1));
    m_nameFormat = new QComboBox(this);
    m_nameFormat->addItems(NameFormatLabels());
    m_nameFormat->setCurrentIndex(std::clamp(context.naming.nameStyle, 0, NumberedStyle));
    m_prefix = new QLineEdit(context.naming.prefix, this);
    m_format = new QComboBox(this);
    m_format->addItems(m_hooks.formats);
    m_format->setCurrentIndex(FileTypeIndex(m_hooks.formats, context.naming.extension));
    m_example = new QLineEdit(this);
    m_example->setReadOnly(true);
    const auto changed = [this] {
        UpdateExample();
        SetModified();
    };
    // Connected only after the initial values are set: currentIndexChanged also fires for changes
    // made by code, and opening the page would otherwise mark it as modified.
    connect(m_folder, &QLineEdit::textEdited, this, changed);
    connect(m_prefix, &QLineEdit::textEdited, this, changed);
    for (QComboBox* c : {m_subfolder, m_nameFormat, m_format})
        connect(c, &QComboBox::currentIndexChanged, this, changed);
}

// Both parts are optional: a null focus leaves the focus alone, and without a refuse hook no
// message is given.
void CNamingPage::Refuse(QWidget* focus, const char* key)
{
    if (focus)
        focus->setFocus();
    if (m_hooks.refuse)
        m_hooks.refuse(QuickSavePagesText(key));
}

// Builds the path a capture would get with the controls as they stand, touching no setting.
// Returns an empty text for an invalid prefix, and on the quick save page also for a format it
// doesn't know; messages decides whether a bad prefix is also reported.
QString CNamingPage::ExamplePath(bool messages)
{
    // List entries read "ext (description)", so "fit (FITS)" is cut down to "fit" before the
    // format is looked up.
    QString label = m_format->currentText();
    TrimAtFirstSpace(label);
    if (label.startsWith(QLatin1Char('.')))
        label.remove(0, 1);
    const bool known = SaveFormatOfLabel(label) != 0;
    if (!known && !m_astro)
        return QString();
    // The astro page shows "fit" for an unknown format and for every 48-bit capture: with
    // captureFormat 2 a chosen "tif" still gives a name ending in ".fit". The quick save page has
    // already returned for unknown formats.
    const bool fits = !known || (m_astro && m_hooks.captureFormat == 2);
    const QString extension = fits ? QStringLiteral("fit") : label.toLower();
    const QString prefix = m_prefix->text().trimmed();
    if (!IsValidFileNamePart(prefix)) {
        if (messages)
            Refuse(m_prefix, "ids_filenr");
        return QString();
    }
    const int style = m_nameFormat->currentIndex();
    // The example uses running number 1, not the number the next capture will get.
    const QString stem = m_hooks.stem ? m_hooks.stem(style, 1) : QString();
    const QString base = m_folder->text().trimmed();
    // The index means a different scheme on each page, as the two lists are filled with different
    // labels; only the astro variant can use the observation target.
    const QString folder = m_astro ? AppendDateSubfolder(base, m_subfolder->currentIndex(),
                                                         m_hooks.target, QDate::currentDate())
                                   : AppendSimpleDateSubfolder(base, m_subfolder->currentIndex(),
                                                               QDate::currentDate());
    return QDir::toNativeSeparators(
        QDir(folder).filePath(prefix + SafePathPart(stem) + QLatin1Char('.') + extension));
}

// An empty result keeps the previous example on show, so the field isn't blanked while the prefix
// is invalid.
void CNamingPage::UpdateExample()
{
    const QString path = ExamplePath(true);
    if (!path.isEmpty())
        m_example->setText(path);
}

// Only checks and fills the two output texts; storing them is left to OnApply. After false the
// outputs must not be used, as folder is set before the checks run.
bool CNamingPage::ApplyNaming(QString& folder, QString& prefix)
{
    const QString configured = m_hooks.folder ? m_hooks.folder(m_section) : QString();
    folder = ResolveFolderText(m_folder->text(), configured);
    // Only a folder the user changed is checked: the one the page opened with is not theirs
    // to answer for, so a page left as it was never holds up OK for what another page changed.
    const bool untouched =
        !folder.isEmpty() && m_folder->text().trimmed() == m_shownFolder.trimmed();
    // An untouched folder gives an empty problem and skips the check. A folder that resolves to an
    // empty text never counts as untouched, so it is still checked.
    if (const QString problem =
            untouched ? QString() : ChosenFolderProblem(folder, m_folder->PathLimit());
        !problem.isEmpty()) {
        m_folder->setFocus();
        if (m_hooks.refuse)
            m_hooks.refuse(problem);
        return false;
    }
    prefix = m_prefix->text().trimmed();
    if (!IsValidFileNamePart(prefix)) {
        Refuse(m_prefix, "ids_filenr");
        return false;
    }
    return true;
}

// Passes astro as false, which selects the simple date sub-folders and the shared naming's scheme,
// and "QuickSave" as the section the folder hook is asked for.
CQuickSavePage::CQuickSavePage(const PreferencesContext& context, NamingPageHooks hooks,
                               QWidget* parent)
    : CNamingPage(context, std::move(hooks), false, QStringLiteral("QuickSave"), parent)
{
    setObjectName(QStringLiteral("IDD_BATCHSAVE"));
    m_rename = new QCheckBox(QStringLiteral("Show the rename dialog"), this);
    // Stays clear when there is no profile or no stored entry.
    m_rename->setChecked(context.profile &&
                         context.profile->getInt(QStringLiteral("QuickSave"),
                                                 QStringLiteral("ShowRenameDlg"), 0) != 0);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Folder:"), m_folder);
    form->addRow(QStringLiteral("Sub:"), m_subfolder);
    form->addRow(QStringLiteral("Name Format:"), m_nameFormat);
    form->addRow(QStringLiteral("Prefix:"), m_prefix);
    form->addRow(QStringLiteral("Format:"), m_format);
    form->addRow(m_rename);
    form->addRow(QStringLiteral("Example:"), m_example);
    m_note = new QLabel(QStringLiteral("Note:\n"
                                       "1. These settings apply to the Quick Save command and "
                                       "toolbar button.\n"
                                       "2. RGB48 images are always saved as TIF or PNG: only those "
                                       "formats hold RGB48."),
                        this);
    m_note->setWordWrap(true);
    form->addRow(m_note);
    i18n_dialog(this, "IDD_BATCHSAVE");
    connect(m_rename, &QCheckBox::toggled, this, [this] { SetModified(); });
    UpdateExample();
}

// Returns false without storing anything when the folder or prefix is refused; the page then stays
// modified.
bool CQuickSavePage::OnApply()
{
    QString folder, prefix;
    if (!ApplyNaming(folder, prefix))
        return false;
    QString label = m_format->currentText();
    TrimAtFirstSpace(label);
    const int32_t formatId = SaveFormatOfLabel(label);
    const RegistryProfile* p = m_context.profile;
    if (p) {
        p->writeString(QStringLiteral("QuickSave"), QStringLiteral("Path"), folder);
        // This entry lies in the section "Auto", unlike the page's others. The same index also
        // travels in naming.dateSubfolder below, which is the value the constructor shows.
        p->writeInt(QStringLiteral("Auto"), QStringLiteral("Subdir"), m_subfolder->currentIndex());
        p->writeInt(QStringLiteral("QuickSave"), QStringLiteral("ShowRenameDlg"),
                    m_rename->isChecked() ? 1 : 0);
    }
    // Starts from a copy of the naming the page was given, so that fields without a control here
    // are passed on unchanged.
    PreferencesNaming naming = m_context.naming;
    naming.prefix = prefix;
    naming.nameStyle = m_nameFormat->currentIndex();
    naming.dateSubfolder = m_subfolder->currentIndex();
    // Unknown formats (0) and DNG (17) keep the earlier extension.
    if (formatId != 0 && formatId != 17)
        naming.extension = label;
    if (m_context.setNaming)
        m_context.setNaming(naming);
    SetModified(false);
    return true;
}

namespace {

// For raw captures the offered formats are replaced by FITS alone; other capture formats keep the
// program's list.
NamingPageHooks AstroFormats(NamingPageHooks hooks)
{
    if (hooks.captureFormat == 1)
        hooks.formats = {QStringLiteral("fit (FITS)")};
    return hooks;
}

} // namespace

// The hooks pass through AstroFormats on the way to the base, because the base constructor already
// fills the format list from them.
CAutoastroPage::CAutoastroPage(const PreferencesContext& context, NamingPageHooks hooks,
                               QWidget* parent)
    : CNamingPage(context, AstroFormats(std::move(hooks)), true, QStringLiteral("Autoastro"),
                  parent)
{
    setObjectName(QStringLiteral("IDD_AUTO"));
    const RegistryProfile* p = context.profile;
    // Reads an entry of the "Autoastro" section; without a profile each setting takes the default
    // given here.
    const auto get = [p](const char* entry, int def) {
        return p ? p->getInt(QStringLiteral("Autoastro"), QString::fromLatin1(entry), def) : def;
    };
    // Radio buttons with the same parent exclude each other, so checking one of the two is enough
    // to clear the other.
    m_everyFrame = new QRadioButton(QStringLiteral("Capture every frame"), this);
    m_slot = new QRadioButton(QStringLiteral("Time slot(second)"), this);
    (get("AutoastroAll", 0) ? m_everyFrame : m_slot)->setChecked(true);
    // The interval takes five typed characters, so that every interval up to a day (86400 s)
    // can be typed as well as stepped.
    m_interval =
        new QLineEdit(QString::number(std::clamp(get("AutoastroInteval", 6), 1, 86400)), this);
    m_interval->setMaxLength(5);
    m_intervalSpin = new CSpinButtonCtrl(this);
    m_intervalSpin->SetBuddy(m_interval);
    m_intervalSpin->SetRange32(1, 86400);
    m_limit = new QCheckBox(QStringLiteral("Total Images"), this);
    m_limit->setChecked(get("bAutoastroTimes", 1) != 0);
    // The upper limit 99999 is the largest number that fits the five characters the field takes.
    m_count =
        new QLineEdit(QString::number(std::clamp(get("AutoastroTimes", 100), 1, 99999)), this);
    m_count->setMaxLength(5);
    m_countSpin = new CSpinButtonCtrl(this);
    m_countSpin->SetBuddy(m_count);
    m_countSpin->SetRange32(1, 99999);
    const auto withSpin = [this](QLineEdit* edit, CSpinButtonCtrl* spin) {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        row->addWidget(edit, 1);
        row->addWidget(spin);
        return row;
    };
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Folder:"), m_folder);
    form->addRow(QStringLiteral("Sub:"), m_subfolder);
    form->addRow(QStringLiteral("Name Format:"), m_nameFormat);
    form->addRow(QStringLiteral("Prefix:"), m_prefix);
    form->addRow(QStringLiteral("Format:"), m_format);
    form->addRow(m_everyFrame);
    // The radio button serves as the row's label, which puts the interval field right beside the
    // mode it belongs to.
    form->addRow(m_slot, withSpin(m_interval, m_intervalSpin));
    form->addRow(m_limit, withSpin(m_count, m_countSpin));
    form->addRow(QStringLiteral("Example:"), m_example);
    i18n_dialog(this, "IDD_AUTO");
    for (QAbstractButton* b :
         std::initializer_list<QAbstractButton*>{m_everyFrame, m_slot, m_limit})
        connect(b, &QAbstractButton::toggled, this, [this] {
            UpdateEnabled();
            SetModified();
        });
    connect(m_interval, &QLineEdit::textEdited, this, [this] { SetModified(); });
    connect(m_count, &QLineEdit::textEdited, this, [this] { SetModified(); });
    // QLineEdit::textEdited reports only typing by the user, so steps of the spin buttons need
    // their own notice.
    m_intervalSpin->SetStepped([this] { SetModified(); });
    m_countSpin->SetStepped([this] { SetModified(); });
    // The buttons got their state before the handlers were connected, so the first enabling has to
    // be done by hand.
    UpdateEnabled();
    UpdateExample();
}

// A field is enabled only while its mode uses it; OnApply follows the same two conditions when it
// decides which numbers to check.
void CAutoastroPage::UpdateEnabled()
{
    m_interval->setEnabled(!m_everyFrame->isChecked());
    m_count->setEnabled(m_limit->isChecked());
}

// Checks the numbers first, then folder and prefix, and stops at the first refusal; nothing is
// written until all have passed.
bool CAutoastroPage::OnApply()
{
    // Tells two refusals apart: "12a" or an empty field is no integer, while "0" parses but is out
    // of range. Either one puts the focus on the field concerned.
    const auto number = [this](QLineEdit* edit, int max, int& value) {
        bool ok = false;
        value = edit->text().trimmed().toInt(&ok, 10);
        if (!ok) {
            Refuse(edit, "ids_integerinvalid");
            return false;
        }
        if (value < 1 || value > max) {
            Refuse(edit, "ids_outofrange");
            return false;
        }
        return true;
    };
    int interval = 0, count = 0;
    const bool everyFrame = m_everyFrame->isChecked();
    const bool limited = m_limit->isChecked();
    // A number that its mode doesn't use is not checked, so leftover text in a disabled field
    // can't hold up OK.
    if (!everyFrame && !number(m_interval, 86400, interval))
        return false;
    if (limited && !number(m_count, 99999, count))
        return false;
    QString folder, prefix;
    if (!ApplyNaming(folder, prefix))
        return false;
    QString label = m_format->currentText();
    TrimAtFirstSpace(label);
    const int32_t formatId = SaveFormatOfLabel(label);
    if (const RegistryProfile* p = m_context.profile) {
        const QString s = QStringLiteral("Autoastro");
        p->writeString(s, QStringLiteral("Path"), folder);
        p->writeInt(s, QStringLiteral("Subdir"), m_subfolder->currentIndex());
        p->writeInt(s, QStringLiteral("AutoastroAll"), everyFrame ? 1 : 0);
        p->writeInt(s, QStringLiteral("bAutoastroTimes"), limited ? 1 : 0);
        // An unused number was never parsed and is still 0 here. Skipping the write keeps the
        // stored value, which the constructor shows again next time.
        if (limited)
            p->writeInt(s, QStringLiteral("AutoastroTimes"), count);
        // The entry name must stay spelled exactly as in the constructor, or the stored interval
        // would not be found again.
        if (!everyFrame)
            p->writeInt(s, QStringLiteral("AutoastroInteval"), interval);
    }
    // dateSubfolder is left as it came: this page's scheme lives in its own "Subdir" entry, so it
    // doesn't alter the quick save page's choice.
    PreferencesNaming naming = m_context.naming;
    naming.prefix = prefix;
    naming.nameStyle = m_nameFormat->currentIndex();
    // In the astronomy edition an unknown format keeps its own label too.
    if (formatId != 17)
        naming.extension = label;
    if (m_context.setNaming)
        m_context.setNaming(naming);
    SetModified(false);
    return true;
}

// Each factory holds a copy of makeHooks and calls it whenever a page is built, so a page gets the
// hooks as they are then, not as they were at registration. An empty makeHooks gives default
// hooks, which the pages tolerate because they test each function before calling it.
void RegisterQuickSavePages(std::function<NamingPageHooks()> makeHooks)
{
    if (!IsPreferencesPageRegistered("CQuickSavePage"))
        RegisterPreferencesPage("CQuickSavePage", [makeHooks](const PreferencesContext& context) {
            return new CQuickSavePage(context, makeHooks ? makeHooks() : NamingPageHooks{});
        });
    if (!IsPreferencesPageRegistered("CAutoastroPage"))
        RegisterPreferencesPage("CAutoastroPage", [makeHooks](const PreferencesContext& context) {
            return new CAutoastroPage(context, makeHooks ? makeHooks() : NamingPageHooks{});
        });
}
