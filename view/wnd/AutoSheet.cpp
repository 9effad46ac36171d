// CAutoSheet: the three wizard pages, their profile values and their checks.
#include "view/wnd/AutoSheet.h"

#include "imagesave/CaptureSaveFormats.h"
#include "platform/i18n/I18n.h"
#include "ui/DialogRules.h"
#include "ui/TypedFileName.h"
#include "ui/widgets/EditControls.h"
#include "ui/widgets/WholeNumberSpinBox.h"
#include "video/CaptureNaming.h"
#include "view/CaptureFolderCheck.h"
#include "view/ViewServices.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWizardPage>

#include <algorithm>
#include <climits>

namespace {

// Runs a three-page wizard that fills a settings object owned by the caller and remembers the
// choices in the profile. The constructor loads and clamps the stored values, builds the pages and
// connects their controls; page 1 then leads to page 3 for AVI or to page 2 for images. Each
// page's validate callback reads its controls, returns false to refuse bad input, and writes
// settings and profile once its checks pass. LeaveStep1 has to run before the finishing checks,
// because it sets the avi flag they test. The settings are held by reference and must outlive the
// wizard.
const QString Section = QStringLiteral("Auto");

int32_t Read(const char* key, int32_t fallback)
{
    return ViewProfileInt(Section, QString::fromLatin1(key), fallback);
}

void Write(const char* key, int32_t value)
{
    ViewWriteProfileInt(Section, QString::fromLatin1(key), value);
}

// Format labels begin with the extension the files get; raw grabs are written as DNG only.
QStringList FormatLabels(int32_t captureFormat, bool keepBmp)
{
    if (captureFormat == 1)
        return {QStringLiteral("dng (DNG)")};
    return FillSaveFormatList(false, keepBmp);
}

// Takes its own copy of the label because the trimming works in place: "dng (DNG)" comes back as
// "dng".
QString ExtensionOfLabel(QString label)
{
    TrimAtFirstSpace(label);
    return label;
}

// The image-file library's id of its own measurement format: not a capture default.
constexpr int32_t MeasurementFormatId = 17;

// The position of "nnnn" in the name-format list of page 2, counted from 0. The list's order and
// this number must change together, or the sequence controls would follow a time-stamp style.
constexpr int32_t NumberedStyle = 6;

// A page whose next page, checks and end are the sheet's.
class AutoPage : public QWizardPage {
public:
    // Either callback may stay empty: without next the page ends the wizard with -1, without
    // validate it lets the user pass.
    std::function<int()> next;
    std::function<bool()> validate;
    int nextId() const override { return next ? next() : -1; }
    bool validatePage() override { return validate ? validate() : true; }
};

// Whole numbers of an edit: false for anything else.
bool WholeNumber(const QLineEdit* edit, int32_t& value)
{
    bool ok = false;
    // toInt gives 0 when it fails, so value is overwritten even if the result is false. Empty text
    // fails too.
    value = edit->text().trimmed().toInt(&ok);
    return ok;
}

} // namespace

// The settings are overwritten here, before a page is shown, so a cancelled wizard leaves them
// with profile values instead of what the caller had put in.
CAutoSheet::CAutoSheet(AutoSheetContext context, TimeLapseSettings& settings, QWidget* parent)
    : QWizard(parent), m_context(std::move(context)), m_settings(settings)
{
    setObjectName(QStringLiteral("IDD_AUTO"));
    setWindowTitle(i18n_string(QStringLiteral("ids_tl")));
    setOptions(options() | QWizard::NoBackButtonOnStartPage);

    // Construction: profile values clamped into their bounds; each run starts unnumbered.
    m_settings.avi = Read("Avi", 0) != 0;
    m_settings.captureAll = Read("CaptureAll", 0) != 0;
    m_settings.limit = Read("Limit", 1) != 0;
    // The same bounds as the spin box further down, so a stored 0 becomes 1 and 100000 becomes
    // 86400 in the settings as well as on the page.
    m_settings.intervalSeconds = std::clamp(Read("Slot", 6), 1, 86400);
    m_settings.count = std::clamp(Read("Times", 100), 1, 99999);
    m_settings.seqStart = 1;
    m_settings.seqEnable = false;
    // Stays empty until a finishing page accepts its folder or file.
    m_settings.path.clear();
    m_settings.mjpg = Read("Mjpg", 0) != 0;
    m_settings.quality = std::clamp(Read("Quality", 100), 25, 100);
    m_settings.frameRate = std::clamp(Read("FrameRate", 5), 1, 30);

    // Page 1.
    auto* step1 = new AutoPage;
    step1->setTitle(i18n_string(QStringLiteral("ids_tl")));
    auto* imageRadio = new QRadioButton(QStringLiteral("Image"), step1);
    m_aviRadio = new QRadioButton(QStringLiteral("AVI"), step1);
    (m_settings.avi ? m_aviRadio : imageRadio)->setChecked(true);
    auto* fileType = new QGroupBox(QStringLiteral("File Type"), step1);
    auto* fileTypeRow = new QHBoxLayout(fileType);
    // Adding the buttons to a layout installed on the group box makes them its children. Radio
    // buttons exclude each other among siblings, so without this move the mode buttons created
    // next on the page would uncheck the file type.
    fileTypeRow->addWidget(imageRadio);
    fileTypeRow->addWidget(m_aviRadio);
    m_everyFrame = new QRadioButton(QStringLiteral("Capture every frame"), step1);
    auto* slotRadio = new QRadioButton(QStringLiteral("Time slot(second)"), step1);
    (m_settings.captureAll ? m_everyFrame : slotRadio)->setChecked(true);
    m_interval = new WholeNumberSpinBox(step1);
    m_interval->setRange(1, 86400);
    m_interval->setValue(m_settings.intervalSeconds);
    auto* mode = new QGroupBox(QStringLiteral("Mode"), step1);
    auto* modeRows = new QVBoxLayout(mode);
    modeRows->addWidget(m_everyFrame);
    auto* slotRow = new QHBoxLayout;
    slotRow->addWidget(slotRadio);
    slotRow->addWidget(m_interval);
    // slotRow belongs to no widget until this call, which moves slotRadio and the interval box
    // into the group box. Only then is slotRadio a sibling of m_everyFrame again, so that checking
    // one clears the other.
    modeRows->addLayout(slotRow);
    m_limit = new QCheckBox(QStringLiteral("Total Images"), step1);
    m_limit->setChecked(m_settings.limit);
    m_count = new WholeNumberSpinBox(step1);
    m_count->setRange(1, 99999);
    m_count->setValue(m_settings.count);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(m_limit);
    countRow->addWidget(m_count);
    auto* step1Layout = new QVBoxLayout(step1);
    step1Layout->addWidget(fileType);
    step1Layout->addWidget(mode);
    step1Layout->addLayout(countRow);
    // Evaluated when the wizard asks for the next page, so the answer follows the current radio
    // button. Both branches end at their own page, because the callbacks of pages 2 and 3 return
    // -1.
    step1->next = [this] { return m_aviRadio->isChecked() ? Step3 : Step2; };
    step1->validate = [this] { return LeaveStep1(); };

    // Page 2: image files.
    auto* step2 = new AutoPage;
    step2->setTitle(i18n_string(QStringLiteral("ids_tl")));
    step2->setFinalPage(true);
    m_folder = new CMFCEditBrowseCtrlEx(step2);
    m_folder->setText(m_context.captureFolder);
    m_folder->EnableFolderBrowseButton();
    m_subfolder = new QComboBox(step2);
    m_subfolder->addItems({i18n_string(QStringLiteral("ids_none")), QStringLiteral("(YYYYMMDD)"),
                           QStringLiteral("(YYYY)/(MM)/(DD)")});
    // This list has three schemes, so a program-wide number above 2 shows as the year/month/day
    // entry.
    m_subfolder->setCurrentIndex(std::clamp(m_context.dateSubfolder, 0, 2));
    m_prefix = new QLineEdit(m_context.prefix, step2);
    m_nameFormat = new QComboBox(step2);
    m_nameFormat->addItems({QStringLiteral("YYMMDDhhmmss"), QStringLiteral("YYYYMMDDhhmmss"),
                            QStringLiteral("YY-MM-DD-hh-mm-ss"),
                            QStringLiteral("YYYY-MM-DD-hh-mm-ss"),
                            QStringLiteral("YYYYMMDDhhmmssmmm"),
                            QStringLiteral("YYYY-MM-DD-hh-mm-ss-mmm"), QStringLiteral("nnnn")});
    m_nameFormat->setCurrentIndex(std::clamp(m_context.nameStyle, 0, NumberedStyle));
    m_seqCheck = new QCheckBox(QStringLiteral("The sequence begins with:"), step2);
    // The box shows the stored choice although the settings were reset to unnumbered above; they
    // take it over when page 2 finishes with the numbered style.
    m_seqCheck->setChecked(Read("SeqEnable", 0) != 0);
    m_seqStart = new WholeNumberSpinBox(step2);
    m_seqStart->setRange(0, INT_MAX);
    m_seqStart->setValue(std::max(Read("SeqStart", 1), 0));
    m_format = new QComboBox(step2);
    m_format->addItems(FormatLabels(m_context.captureFormat, m_context.keepBmp));
    // The last entry that begins with the stored label, else the first.
    int chosen = 0;
    for (int i = 0; i < m_format->count(); ++i)
        if (m_format->itemText(i).startsWith(m_context.extension, Qt::CaseInsensitive))
            chosen = i;
    m_format->setCurrentIndex(chosen);
    m_example = new QLabel(step2);
    m_example->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long folder must not widen the wizard past the screen: the label shows what fits and its
    // tip the whole path.
    m_example->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* seqRow = new QHBoxLayout;
    seqRow->addWidget(m_seqCheck);
    seqRow->addWidget(m_seqStart);
    auto* step2Form = new QFormLayout(step2);
    step2Form->addRow(QStringLiteral("Folder:"), m_folder);
    step2Form->addRow(QStringLiteral("Sub-folder:"), m_subfolder);
    step2Form->addRow(QStringLiteral("Prefix:"), m_prefix);
    step2Form->addRow(QStringLiteral("Name:"), m_nameFormat);
    step2Form->addRow(seqRow);
    step2Form->addRow(QStringLiteral("Format:"), m_format);
    step2Form->addRow(QStringLiteral("Example:"), m_example);
    step2->next = [] { return -1; };
    step2->validate = [this] { return FinishStep2(); };

    // Page 3: one AVI file.
    auto* step3 = new AutoPage;
    step3->setTitle(i18n_string(QStringLiteral("ids_tl")));
    step3->setFinalPage(true);
    m_aviFile = new CMFCEditBrowseCtrlEx(step3);
    m_aviFile->EnableNewFileBrowseButton(
        QStringLiteral(".avi"),
        QStringLiteral("Avi Files|*.avi|%1|*.*||").arg(i18n_string(QStringLiteral("ids_allfiles"))));
    m_aviFile->SetBrowseBase(m_context.captureFolder);
    auto* none = new QRadioButton(QStringLiteral("None"), step3);
    m_mjpg = new QRadioButton(QStringLiteral("MJPG"), step3);
    (m_settings.mjpg ? m_mjpg : none)->setChecked(true);
    auto* compression = new QGroupBox(QStringLiteral("Compression"), step3);
    auto* compressionRow = new QHBoxLayout(compression);
    compressionRow->addWidget(none);
    compressionRow->addWidget(m_mjpg);
    // A plain edit accepts letters as well, so the length limit is just a first hurdle: three
    // characters leave room for 100, and FinishStep3 checks the number and its range.
    m_quality = new QLineEdit(QString::number(m_settings.quality), step3);
    m_quality->setMaxLength(3);
    m_frameRate = new QLineEdit(QString::number(m_settings.frameRate), step3);
    m_frameRate->setMaxLength(2);
    auto* step3Form = new QFormLayout(step3);
    step3Form->addRow(QStringLiteral("File:"), m_aviFile);
    step3Form->addRow(compression);
    step3Form->addRow(QStringLiteral("Quality (25-100):"), m_quality);
    step3Form->addRow(QStringLiteral("Frame Rate: (FPS)"), m_frameRate);
    step3->next = [] { return -1; };
    step3->validate = [this] { return FinishStep3(); };

    setPage(Step1, step1);
    setPage(Step2, step2);
    setPage(Step3, step3);
    setStartId(Step1);

    // Connected after the three pages are complete: UpdateEnabled touches controls on each of
    // them, and the setChecked and setCurrentIndex calls above would otherwise have run it on
    // pointers not yet assigned.
    for (QRadioButton* r : {m_everyFrame, slotRadio, m_mjpg, none})
        connect(r, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
    connect(m_limit, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    // Enabled states are refreshed along with the text, since the name format decides whether the
    // sequence controls count. The tip is read back from the label so that both show the same
    // path.
    const auto example = [this] {
        UpdateEnabled();
        m_example->setText(QDir::toNativeSeparators(ExamplePath()));
        m_example->setToolTip(m_example->text());
    };
    connect(m_folder, &QLineEdit::textChanged, this, example);
    connect(m_prefix, &QLineEdit::textChanged, this, example);
    connect(m_seqStart, &QSpinBox::valueChanged, this, example);
    connect(m_seqCheck, &QCheckBox::toggled, this, example);
    for (QComboBox* c : {m_subfolder, m_nameFormat, m_format})
        connect(c, &QComboBox::currentIndexChanged, this, example);
    // The controls got their values before the signals were connected, so this first call supplies
    // the initial example and enabled states.
    example();
}

// Works out each state from the controls as they are now and keeps no memory, so it may run after
// any change and in any order. The sequence start needs both the numbered style and its tick; the
// tick itself needs just the style.
void CAutoSheet::UpdateEnabled()
{
    m_interval->setEnabled(!m_everyFrame->isChecked());
    m_count->setEnabled(m_limit->isChecked());
    const bool numbered = m_nameFormat->currentIndex() == NumberedStyle;
    m_seqCheck->setEnabled(numbered);
    m_seqStart->setEnabled(numbered && m_seqCheck->isChecked());
    m_quality->setEnabled(m_mjpg->isChecked());
}

// Builds the path from the controls alone, not from the settings or the disk, so it can follow
// each keystroke. A prefix "cell", a stem "0007" and a label starting with "tif " give
// cell0007.tif below the dated folder.
QString CAutoSheet::ExamplePath() const
{
    const QString folder = AppendSimpleDateSubfolder(
        m_folder->text().trimmed(), m_subfolder->currentIndex(), QDate::currentDate());
    const int32_t style = m_nameFormat->currentIndex();
    // The numbered style starts at 1 unless the sequence start is asked for.
    const uint32_t number =
        style == NumberedStyle && m_seqCheck->isChecked() ? uint32_t(m_seqStart->value()) : 1;
    // Without a stem callback the name shrinks to prefix, dot and extension.
    const QString stem = m_context.stem ? m_context.stem(style, number) : QString();
    const QString name = m_prefix->text().trimmed() + stem + QLatin1Char('.') +
                         ExtensionOfLabel(m_format->currentText());
    // QDir takes an empty path for the current directory, so without a folder the bare name is
    // shown instead.
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

// Stores page 1 as soon as it is left, not at the end of the wizard, so these choices stay in the
// profile even if a later page is cancelled.
bool CAutoSheet::LeaveStep1()
{
    // Has to come before the value() calls below; a refusal here keeps the page open with nothing
    // stored.
    if (!CommitWholeNumberBoxes(this))
        return false;
    m_settings.avi = m_aviRadio->isChecked();
    m_settings.captureAll = m_everyFrame->isChecked();
    m_settings.limit = m_limit->isChecked();
    m_settings.intervalSeconds = m_interval->value();
    m_settings.count = m_count->value();
    Write("Avi", m_settings.avi ? 1 : 0);
    Write("CaptureAll", m_settings.captureAll ? 1 : 0);
    Write("Limit", m_settings.limit ? 1 : 0);
    Write("Slot", m_settings.intervalSeconds);
    Write("Times", m_settings.count);
    return true;
}

// Tests the number boxes, the folder and the prefix in that order and stores afterwards, so a
// refused prefix changes neither settings nor profile.
bool CAutoSheet::FinishStep2()
{
    // With AVI chosen the path belongs to page 3, and this page must not replace it with a folder.
    if (m_settings.avi)
        return true;
    if (!CommitWholeNumberBoxes(this))
        return false;
    QString folder;
    // The order of the two calls matters: the second works on the path that the first has just put
    // into folder.
    if (!ResolveFolderControl(m_folder, folder, QStringLiteral("ids_invaliddir")) ||
        !EnsureWritableFolder(folder, m_folder))
        return false;
    const QString prefix = m_prefix->text().trimmed();
    if (!IsValidFileNamePart(prefix)) {
        m_prefix->setFocus();
        if (m_context.refuse)
            m_context.refuse(i18n_string(QStringLiteral("ids_filenr")));
        return false;
    }
    // The base folder alone; the date scheme is kept apart under "Subdir" and is not part of this
    // path.
    m_settings.path = folder;
    const int32_t style = m_nameFormat->currentIndex();
    // With a time-stamp style the settings keep the 1 and false from the constructor, and the
    // stored sequence values survive for a later numbered run. An unticked box likewise leaves
    // "SeqStart" alone and clears just "SeqEnable".
    if (style == NumberedStyle) {
        m_settings.seqEnable = m_seqCheck->isChecked();
        if (m_settings.seqEnable) {
            m_settings.seqStart = m_seqStart->value();
            Write("SeqStart", m_settings.seqStart);
        }
        Write("SeqEnable", m_settings.seqEnable ? 1 : 0);
    }
    const int32_t subfolder = m_subfolder->currentIndex();
    Write("Subdir", subfolder);
    ViewWriteProfileString(Section, QStringLiteral("Path"), folder);
    // A label the image-file library does not write (DNG of raw grabs) leaves the quick-save
    // format as it was.
    const QString label = m_format->currentText();
    const int32_t formatId = SaveFormatOfLabel(label);
    // Two cases hand back the extension the program already had: id 0, for a label without a
    // format, and the measurement format.
    const QString extension = formatId != 0 && formatId != MeasurementFormatId
                                  ? ExtensionOfLabel(label)
                                  : m_context.extension;
    if (m_context.storeNaming)
        m_context.storeNaming(prefix, style, extension, subfolder);
    return true;
}

void CAutoSheet::Warn(QLineEdit* control, const QString& key)
{
    WarnText(control, i18n_string(key));
}

void CAutoSheet::WarnText(QLineEdit* control, const QString& text)
{
    control->setFocus();
    // Warnings fall back to the refusal callback when no warn callback is set. With neither, the
    // moved focus is the user's only sign.
    const auto& tell = m_context.warn ? m_context.warn : m_context.refuse;
    if (tell)
        tell(text);
}

// Serves the folder of page 2 and the AVI file of page 3 alike, so errorText names the message
// that fits. The output is assigned before the checks and is meaningful only when the result is
// true.
bool CAutoSheet::ResolveFolderControl(QLineEdit* control, QString& out, const QString& errorText)
{
    out = ResolveFolderText(control->text(), m_context.captureFolder);
    if (out.isEmpty()) {
        Warn(control, errorText);
        return false;
    }
    // A path cut to the limit would be another folder: refused, never shortened.
    const auto* browse = dynamic_cast<const CMFCEditBrowseCtrlEx*>(control);
    // The cast gives null for a plain line edit, which then gets 260. A path of exactly the limit
    // still passes.
    const int limit = browse ? browse->PathLimit() : 260;
    if (out.size() > limit) {
        control->setFocus();
        const auto& tell = m_context.warn ? m_context.warn : m_context.refuse;
        if (tell)
            tell(PathTooLongText(limit));
        return false;
    }
    return true;
}

bool CAutoSheet::EnsureWritableFolder(const QString& path, QLineEdit* control)
{
    // The leading :: reaches the free function; without it the name would find this two-argument
    // member and the call would not compile. NotWritable warns at the control, while Failed
    // refuses without a message from here.
    switch (::EnsureWritableFolder(path)) {
    case FolderCheck::Ok:
        return true;
    case FolderCheck::NotWritable:
        Warn(control, QStringLiteral("ids_writabledir"));
        return false;
    case FolderCheck::Failed:
        break;
    }
    return false;
}

// Collects everything in local variables and commits at the end, so a refusal at any check leaves
// settings and profile as they were.
bool CAutoSheet::FinishStep3()
{
    if (!m_settings.avi)
        return true;
    QString path;
    if (!ResolveFolderControl(m_aviFile, path, QStringLiteral("ids_stepdir")))
        return false;
    // The file's own name, as typed (the path above has its ".." levels resolved), obeys the
    // rule of every typed file name.
    if (const FileNameFault fault =
            CheckTypedFileName(QFileInfo(m_aviFile->text().trimmed()).fileName());
        fault != FileNameFault::None) {
        WarnText(m_aviFile, FileNameFaultText(fault));
        return false;
    }
    // Done before the existence test, so that the question concerns the file that will be written.
    // "run" and "run." both become run.avi, "run.AVI" stays, and "run.mp4" becomes run.mp4.avi.
    if (!path.endsWith(QStringLiteral(".avi"), Qt::CaseInsensitive)) {
        if (!path.endsWith(QLatin1Char('.')))
            path += QLatin1Char('.');
        path += QStringLiteral("avi");
    }
    // An existing file needs a clear yes: without an ask callback the answer counts as no and the
    // page stays open.
    if (QFileInfo::exists(path) &&
        !(m_context.ask &&
          m_context.ask(i18n_string(QStringLiteral("ids_savedlgreplace")).arg(path))))
        return false;
    // Comes after the question, so a declined replacement never reaches the folder test.
    if (!EnsureWritableFolder(QFileInfo(path).absolutePath(), m_aviFile))
        return false;
    // Tells two kinds of bad input apart: for the quality, "12a" is reported as not a whole number
    // and "20" as out of range. Both bounds are themselves allowed.
    const auto number = [this](QLineEdit* edit, int32_t low, int32_t high, int32_t& out) {
        if (!WholeNumber(edit, out)) {
            edit->setFocus();
            if (m_context.refuse)
                m_context.refuse(i18n_string(QStringLiteral("ids_integerinvalid")));
            return false;
        }
        if (out < low || out > high) {
            edit->setFocus();
            if (m_context.refuse)
                m_context.refuse(i18n_string(QStringLiteral("ids_outofrange")));
            return false;
        }
        return true;
    };
    // Copies are needed because a failed parse overwrites its target with 0, which would otherwise
    // land in the settings.
    int32_t quality = m_settings.quality, frameRate = m_settings.frameRate;
    const bool mjpg = m_mjpg->isChecked();
    // Quality matters with MJPG only. Without it the edit is disabled and its text ignored, so the
    // earlier quality is kept and written back below.
    if (mjpg && !number(m_quality, 25, 100, quality))
        return false;
    if (!number(m_frameRate, 1, 30, frameRate))
        return false;
    m_settings.path = path;
    m_settings.mjpg = mjpg;
    m_settings.quality = quality;
    m_settings.frameRate = frameRate;
    Write("Mjpg", mjpg ? 1 : 0);
    Write("Quality", quality);
    Write("FrameRate", frameRate);
    return true;
}
