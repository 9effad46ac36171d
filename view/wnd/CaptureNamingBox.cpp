// CCaptureNamingBox: the naming controls of saved captures, their example path and their checks.
#include "view/wnd/CaptureNamingBox.h"

#include "imagesave/CaptureSaveFormats.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/EditControls.h"
#include "ui/widgets/WholeNumberSpinBox.h"
#include "video/CaptureNaming.h"
#include "view/CaptureFolderCheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Collects the folder, sub-folder scheme, name format, prefix, file type and sequence start of
// saved captures, and shows a live example path. Fill loads a setup while updates are switched off
// and then turns them on; from there a change in a control runs UpdateSample, which rebuilds the
// path through SamplePath. Read makes the final checks and fills the caller's structure only when
// they pass.
QString Tr(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

} // namespace

// The position of a label is the name format's number, so reordering the list would change the
// meaning of stored choices.
QStringList NameFormatLabels()
{
    return {QStringLiteral("yymmddHHMMSS"),        QStringLiteral("yyyymmddHHMMSS"),
            QStringLiteral("yy-mm-dd-HH-MM-SS"),   QStringLiteral("yyyy-mm-dd-HH-MM-SS"),
            QStringLiteral("yyyymmddHHMMSSsss"),   QStringLiteral("yyyy-mm-dd-HH-MM-SS-sss"),
            Tr("ids_nameformatnnnn")};
}

// The position is the scheme's number, and its meaning depends on astro: 1 is the target with it
// but the date without it. There are eight entries in the first case and three in the second.
QStringList SubfolderSchemeLabels(bool astro)
{
    const QString date = Tr("ids_date"), year = Tr("ids_year"), month = Tr("ids_month"),
                  day = Tr("ids_day"), target = Tr("ids_target");
    QStringList schemes{Tr("ids_none")};
    if (astro)
        schemes << target << QStringLiteral("%1(YYYYMMDD)").arg(date)
                << QStringLiteral("%1(YYYY)\\%2(MM)\\%3(DD)").arg(year, month, day)
                << QStringLiteral("%1\\%2(YYYYMMDD)").arg(target, date)
                << QStringLiteral("%1\\%2(YYYY)\\%3(MM)\\%4(DD)").arg(target, year, month, day)
                << QStringLiteral("%1(YYYYMMDD)\\%2").arg(date, target)
                << QStringLiteral("%1(YYYY)\\%2(MM)\\%3(DD)\\%4").arg(year, month, day, target);
    else
        schemes << QStringLiteral("%1(YYYYMMDD)").arg(date)
                << QStringLiteral("%1(YYYY)\\%2(MM)\\%3(DD)").arg(year, month, day);
    return schemes;
}

// The last match wins, and 0 is the answer when nothing matches: "tif" among "jpg", "tif", "TIFF"
// gives 2. Without the empty test an empty extension would match each label and choose the last.
int FileTypeIndex(const QStringList& labels, const QString& extension)
{
    int chosen = 0;
    for (int i = 0; i < labels.size(); ++i)
        if (!extension.isEmpty() && labels[i].startsWith(extension, Qt::CaseInsensitive))
            chosen = i;
    return chosen;
}

// Id 17 gives false in both modes and id 0 gives true with astro only; any other id gives true.
bool NamingTakesExtension(int32_t formatId, bool astro)
{
    return (formatId != 0 && formatId != 17) || (astro && formatId == 0);
}

CCaptureNamingBox::CCaptureNamingBox(QWidget* parent) : QWidget(parent)
{
    m_folder = new CMFCEditBrowseCtrlEx(this);
    m_folder->EnableFolderBrowseButton();
    m_subfolder = new QComboBox(this);
    m_nameFormat = new QComboBox(this);
    m_prefix = new QLineEdit(this);
    m_fileType = new QComboBox(this);
    m_seqCheck = new QCheckBox(QStringLiteral("The sequence begins with:"), this);
    m_seqStart = new WholeNumberSpinBox(this);
    m_seqStart->setRange(0, 2147483647);
    m_sample = new QLineEdit(this);
    m_sample->setReadOnly(true);
    auto* directory = new QGroupBox(QStringLiteral("Directory:"), this);
    auto* dirForm = new QFormLayout(directory);
    dirForm->addRow(QStringLiteral("Base:"), m_folder);
    dirForm->addRow(QStringLiteral("Sub:"), m_subfolder);
    auto* file = new QGroupBox(QStringLiteral("File:"), this);
    auto* fileForm = new QFormLayout(file);
    fileForm->addRow(QStringLiteral("Name Format:"), m_nameFormat);
    fileForm->addRow(QStringLiteral("File Prefix:"), m_prefix);
    fileForm->addRow(QStringLiteral("File Type:"), m_fileType);
    auto* seqRow = new QHBoxLayout;
    seqRow->addWidget(m_seqCheck);
    seqRow->addWidget(m_seqStart);
    fileForm->addRow(seqRow);
    fileForm->addRow(QStringLiteral("Sample:"), m_sample);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(directory);
    layout->addWidget(file);

    const auto changed = [this] { UpdateSample(); };
    // The name format also decides whether the sequence controls are enabled, so the last saving
    // state is applied again here.
    connect(m_nameFormat, &QComboBox::currentIndexChanged, this, [this] {
        UpdateSample();
        EnableForSaving(m_saving);
    });
    connect(m_fileType, &QComboBox::currentIndexChanged, this, changed);
    // Unlike textChanged, textEdited is not emitted by setText, so text set by the program does
    // not refresh the sample.
    connect(m_prefix, &QLineEdit::textEdited, this, changed);
    connect(m_folder, &QLineEdit::textEdited, this, changed);
    connect(m_seqStart, &QSpinBox::valueChanged, this, changed);
    connect(m_subfolder, &QComboBox::currentIndexChanged, this, changed);
    connect(m_seqCheck, &QCheckBox::toggled, this, changed);
}

void CCaptureNamingBox::Fill(const CaptureNamingSetup& setup, uint32_t seqStart, bool seqEnabled)
{
    // Clearing and refilling the lists emits index changes. While this flag is false UpdateSample
    // ignores them, so no sample is built, and no prefix message shown, from half-filled controls.
    m_ready = false;
    m_setup = setup;
    // Capped before the cast so that a large start cannot turn negative: 3000000000 becomes
    // 2147483647.
    m_seqStart->setValue(int(std::min<uint32_t>(seqStart, 2147483647u)));
    m_seqCheck->setChecked(seqEnabled);
    m_nameFormat->clear();
    m_nameFormat->addItems(NameFormatLabels());
    m_nameFormat->setCurrentIndex(std::clamp(setup.naming.nameFormat, 0, NumberedNameFormat));
    m_folder->setText(setup.naming.folder);
    m_prefix->setText(setup.naming.prefix);
    m_fileType->clear();
    m_fileType->addItems(setup.formats);
    m_fileType->setCurrentIndex(FileTypeIndex(setup.formats, setup.naming.extension));
    m_subfolder->clear();
    m_subfolder->addItems(SubfolderSchemeLabels(setup.astro));
    // Clamped after the list is filled, because its length depends on astro: scheme 5 stays 5 with
    // it and becomes 2 without.
    m_subfolder->setCurrentIndex(std::clamp(setup.naming.subfolder, 0, m_subfolder->count() - 1));
    m_ready = true;
    UpdateSample();
    EnableForSaving(m_saving);
}

// Remembers the state so that a later change of name format can apply it again. The start box
// follows the name format here, not the tick beside it.
void CCaptureNamingBox::EnableForSaving(bool saving)
{
    m_saving = saving;
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_nameFormat, m_folder, m_fileType, m_prefix, m_subfolder})
        w->setEnabled(saving);
    const bool numbered = saving && m_nameFormat->currentIndex() == NumberedNameFormat;
    m_seqCheck->setEnabled(numbered);
    m_seqStart->setEnabled(numbered);
}

void CCaptureNamingBox::Tell(const QString& text) const
{
    if (message)
        message(text);
}

int32_t CCaptureNamingBox::formatId() const
{
    return SaveFormatOfLabel(m_fileType->currentText());
}

bool CCaptureNamingBox::sequenceEnabled() const
{
    return m_seqCheck->isChecked();
}

uint32_t CCaptureNamingBox::sequenceStart() const
{
    return uint32_t(m_seqStart->value());
}

// Gives an empty string as soon as a part is unusable. A bad prefix is the one case that can also
// move the focus and tell the user, if messages is true.
QString CCaptureNamingBox::SamplePath(bool messages)
{
    QString label = m_fileType->currentText();
    TrimAtFirstSpace(label);
    if (label.startsWith(QLatin1Char('.')))
        label.remove(0, 1);
    QString extension;
    // A label without a known format still gets a sample with astro, ending in "fit"; otherwise
    // there is none.
    if (SaveFormatOfLabel(label) != 0)
        extension = label.toLower();
    else if (m_setup.astro)
        extension = QStringLiteral("fit");
    else
        return QString();
    const int format = m_nameFormat->currentIndex();
    // An empty combo box reports index -1, which must not reach the stem callback.
    if (format < 0)
        return QString();
    const QString prefix = m_prefix->text().trimmed();
    if (!IsValidFileNamePart(prefix)) {
        if (messages) {
            m_prefix->setFocus();
            Tell(Tr("ids_filenr"));
        }
        return QString();
    }
    const uint32_t number =
        format == NumberedNameFormat && m_seqCheck->isChecked() ? sequenceStart() : 1;
    // Without a stem callback the number itself serves as the stem, so the sample still has a
    // name.
    const QString stem = m_setup.stem ? m_setup.stem(format, number) : QString::number(number);
    const QString base = m_folder->text().trimmed();
    const QString folder = m_setup.astro ? AppendDateSubfolder(base, m_subfolder->currentIndex(),
                                                               m_setup.target, QDate::currentDate())
                                         : AppendSimpleDateSubfolder(
                                               base, m_subfolder->currentIndex(), QDate::currentDate());
    const QString safeStem = SafePathPart(stem);
    // Giving arg all the strings in one call replaces the markers together, so a "%2" typed in the
    // prefix is kept as text.
    const QString name = prefix.isEmpty() ? QStringLiteral("%1.%2").arg(safeStem, extension)
                                          : QStringLiteral("%1%2.%3").arg(prefix, safeStem, extension);
    return QDir::toNativeSeparators(QDir(folder).filePath(name));
}

void CCaptureNamingBox::UpdateSample()
{
    if (!m_ready)
        return;
    const QString sample = SamplePath(true);
    // With no new path the last good sample stays visible.
    if (!sample.isEmpty())
        m_sample->setText(sample);
}

// Checks the path length, then the folder if asked, then the prefix. The first failure focuses its
// control and ends the call with out untouched.
bool CCaptureNamingBox::Read(bool checkFolder, TriggerNaming& out)
{
    const QString path = ResolveFolderText(m_folder->text(), m_setup.captureFolder);
    if (path.size() > m_folder->PathLimit()) {
        m_folder->setFocus();
        Tell(PathTooLongText(m_folder->PathLimit()));
        return false;
    }
    if (checkFolder) {
        // An empty path counts as failed without a folder test, yet is reported below with the
        // same text as a folder that cannot be written. Without checkFolder an empty path is
        // accepted.
        const FolderCheck check = path.isEmpty() ? FolderCheck::Failed : EnsureWritableFolder(path);
        if (check != FolderCheck::Ok) {
            m_folder->setFocus();
            if (check == FolderCheck::NotWritable || path.isEmpty())
                Tell(Tr("ids_writabledir"));
            return false;
        }
    }
    const QString prefix = m_prefix->text().trimmed();
    if (!IsValidFileNamePart(prefix)) {
        m_prefix->setFocus();
        Tell(Tr("ids_filenr"));
        return false;
    }
    // Taken from the label as it stands up to the first space; the sample's lower-casing is not
    // applied here.
    QString extension = m_fileType->currentText();
    TrimAtFirstSpace(extension);
    out.prefix = prefix;
    out.extension = extension;
    out.nameFormat = m_nameFormat->currentIndex();
    out.subfolder = m_subfolder->currentIndex();
    out.folder = path;
    return true;
}
