// CSequencePage: what happens to triggered frames, and the folder and names of saved ones.
#include "view/CaptureFolderCheck.h"
#include "view/wnd/TriggerPages.h"

#include "imagesave/CaptureSaveFormats.h"
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "ui/widgets/DialogMessages.h"
#include "video/CaptureNaming.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QString Tr(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

int32_t ProfileInt(const RegistryProfile* p, const char* section, const char* entry, int32_t def)
{
    return p ? p->getInt(QString::fromLatin1(section), QString::fromLatin1(entry), def) : def;
}

void WriteInt(const RegistryProfile* p, const char* section, const char* entry, int32_t v)
{
    if (p)
        p->writeInt(QString::fromLatin1(section), QString::fromLatin1(entry), v);
}

constexpr int NumberedFormat = 6;

} // namespace

void TriggerPageMessage(QWidget* page, const QString& text)
{
    ShowDialogMessage(page, MsgIcon::Information, text);
}

CSequencePage::CSequencePage(TriggerSheetContext& context, QWidget* parent)
    : CTriggerPage(parent), m_ctx(context)
{
    const char* labels[3] = {"Show in the video window", "Show in a new window", "Save to disk"};
    auto* radios = new QVBoxLayout;
    for (int i = 0; i < 3; ++i) {
        m_radios[size_t(i)] = new QRadioButton(QString::fromLatin1(labels[i]), this);
        radios->addWidget(m_radios[size_t(i)]);
        connect(m_radios[size_t(i)], &QRadioButton::clicked, this, [this, i] {
            if (!raw())
                m_destination = i;
            UpdateControls();
        });
    }
    m_folder = new QLineEdit(this);
    m_folder->setMaxLength(260);
    m_subfolder = new QComboBox(this);
    m_nameFormat = new QComboBox(this);
    m_prefix = new QLineEdit(this);
    m_fileType = new QComboBox(this);
    m_seqCheck = new QCheckBox(QStringLiteral("The sequence begins with:"), this);
    m_seqStart = new QSpinBox(this);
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
    layout->addLayout(radios);
    layout->addWidget(directory);
    layout->addWidget(file);
    layout->addStretch(1);
}

void CSequencePage::OnInitDialog()
{
    const RegistryProfile* p = m_ctx.profile;
    m_destination = std::clamp(ProfileInt(p, "Auto", "seqmode", 0), 0, 2);
    m_seqStart->setValue(std::max(0, ProfileInt(p, "Sequence", "SeqStart", 1)));
    m_seqCheck->setChecked(ProfileInt(p, "Sequence", "SeqEnable", 0) != 0);
    if (raw()) {
        // Raw frames can only be saved.
        for (int i = 0; i < 3; ++i) {
            m_radios[size_t(i)]->setChecked(i == 2);
            m_radios[size_t(i)]->setEnabled(false);
        }
    } else {
        m_radios[size_t(m_destination)]->setChecked(true);
    }
    for (const char* f : {"yymmddHHMMSS", "yyyymmddHHMMSS", "yy-mm-dd-HH-MM-SS",
                          "yyyy-mm-dd-HH-MM-SS", "yyyymmddHHMMSSsss", "yyyy-mm-dd-HH-MM-SS-sss"})
        m_nameFormat->addItem(QString::fromLatin1(f));
    m_nameFormat->addItem(Tr("ids_nameformatnnnn"));
    m_nameFormat->setCurrentIndex(std::clamp(m_ctx.naming.nameFormat, 0, NumberedFormat));
    m_folder->setText(m_ctx.naming.folder);
    m_prefix->setText(m_ctx.naming.prefix);
    // File types: raw frames only as FITS (astronomy) or DNG (microscope).
    QStringList types = m_ctx.formats;
    if (raw())
        types = {m_ctx.astro ? QStringLiteral("fit (FITS)") : QStringLiteral("dng (DNG)")};
    m_fileType->addItems(types);
    int chosen = 0;
    for (int i = 0; i < types.size(); ++i)
        if (!m_ctx.naming.extension.isEmpty() &&
            types[i].startsWith(m_ctx.naming.extension, Qt::CaseInsensitive))
            chosen = i;
    m_fileType->setCurrentIndex(chosen);
    m_subfolder->addItem(Tr("ids_none"));
    const QString date = Tr("ids_date"), year = Tr("ids_year"), month = Tr("ids_month"),
                  day = Tr("ids_day"), target = Tr("ids_target");
    if (m_ctx.astro) {
        m_subfolder->addItem(target);
        m_subfolder->addItem(QStringLiteral("%1(YYYYMMDD)").arg(date));
        m_subfolder->addItem(QStringLiteral("%1(YYYY)\\%2(MM)\\%3(DD)").arg(year, month, day));
        m_subfolder->addItem(QStringLiteral("%1\\%2(YYYYMMDD)").arg(target, date));
        m_subfolder->addItem(
            QStringLiteral("%1\\%2(YYYY)\\%3(MM)\\%4(DD)").arg(target, year, month, day));
        m_subfolder->addItem(QStringLiteral("%1(YYYYMMDD)\\%2").arg(date, target));
        m_subfolder->addItem(
            QStringLiteral("%1(YYYY)\\%2(MM)\\%3(DD)\\%4").arg(year, month, day, target));
    } else {
        m_subfolder->addItem(QStringLiteral("%1(YYYYMMDD)").arg(date));
        m_subfolder->addItem(QStringLiteral("%1(YYYY)\\%2(MM)\\%3(DD)").arg(year, month, day));
    }
    m_subfolder->setCurrentIndex(std::clamp(m_ctx.naming.subfolder, 0, m_subfolder->count() - 1));
    m_formatId = SelectedFormat();
    m_ready = true;
    UpdateNamePreview();
    UpdateControls();

    const auto modified = [this] { UpdateNamePreview(); };
    connect(m_nameFormat, &QComboBox::currentIndexChanged, this, [this] {
        UpdateNamePreview();
        UpdateControls();
    });
    connect(m_fileType, &QComboBox::currentIndexChanged, this, [this] {
        m_formatId = SelectedFormat();
        UpdateNamePreview();
    });
    connect(m_prefix, &QLineEdit::textEdited, this, modified);
    connect(m_folder, &QLineEdit::textEdited, this, modified);
    connect(m_seqStart, &QSpinBox::valueChanged, this, modified);
    connect(m_subfolder, &QComboBox::currentIndexChanged, this, modified);
    connect(m_seqCheck, &QCheckBox::toggled, this, modified);
}

int32_t CSequencePage::SelectedFormat() const
{
    return SaveFormatOfLabel(m_fileType->currentText());
}

void CSequencePage::UpdateControls()
{
    if (raw())
        return;
    const bool save = m_destination == 2;
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_nameFormat, m_folder, m_fileType, m_prefix, m_subfolder})
        w->setEnabled(save);
    const bool numbered = save && m_nameFormat->currentIndex() == NumberedFormat;
    m_seqCheck->setEnabled(numbered);
    m_seqStart->setEnabled(numbered);
}

QString CSequencePage::SamplePath(bool messages)
{
    QString extension;
    if (raw()) {
        extension = m_ctx.astro ? QStringLiteral("fit") : QStringLiteral("dng");
    } else {
        QString label = m_fileType->currentText();
        TrimAtFirstSpace(label);
        if (label.startsWith(QLatin1Char('.')))
            label.remove(0, 1);
        if (SaveFormatOfLabel(label) != 0)
            extension = label.toLower();
        else if (m_ctx.astro)
            extension = QStringLiteral("fit");
        else
            return QString();
    }
    const int format = m_nameFormat->currentIndex();
    if (format < 0)
        return QString();
    const QString prefix = m_prefix->text().trimmed();
    if (!IsValidFileNamePart(prefix)) {
        if (messages) {
            m_prefix->setFocus();
            TriggerPageMessage(this, Tr("ids_filenr"));
        }
        return QString();
    }
    const uint32_t number =
        format == NumberedFormat && m_seqCheck->isChecked() ? uint32_t(m_seqStart->value()) : 1;
    const QString stem = m_ctx.stem ? m_ctx.stem(format, number) : QString::number(number);
    const QString base = m_folder->text().left(260).trimmed();
    const QString folder =
        m_ctx.astro
            ? AppendDateSubfolder(base, m_subfolder->currentIndex(), m_ctx.target,
                                  QDate::currentDate())
            : AppendSimpleDateSubfolder(base, m_subfolder->currentIndex(), QDate::currentDate());
    return QDir::toNativeSeparators(
        QDir(folder).filePath(TriggerSampleName(prefix, SafePathPart(stem), extension)));
}

void CSequencePage::UpdateNamePreview()
{
    if (!m_ready)
        return;
    const QString sample = SamplePath(true);
    if (!sample.isEmpty())
        m_sample->setText(sample);
}

bool CSequencePage::OnApply()
{
    const RegistryProfile* p = m_ctx.profile;
    // The folder: made absolute (a relative one lies below the capture folder), made and
    // tested for writing.
    const QString path = ResolveFolderText(m_folder->text().left(260), m_ctx.captureFolder);
    const bool saving = raw() || m_destination == 2;
    if (saving) {
        const FolderCheck check = path.isEmpty() ? FolderCheck::Failed : EnsureWritableFolder(path);
        if (check != FolderCheck::Ok) {
            m_folder->setFocus();
            if (check == FolderCheck::NotWritable || path.isEmpty())
                TriggerPageMessage(this, Tr("ids_writabledir"));
            return false;
        }
    }
    const int32_t subfolder = m_subfolder->currentIndex();
    const QString prefix = m_prefix->text().trimmed();
    if (!IsValidFileNamePart(prefix)) {
        m_prefix->setFocus();
        TriggerPageMessage(this, Tr("ids_filenr"));
        return false;
    }
    const int32_t nameFormat = m_nameFormat->currentIndex();
    if (nameFormat == NumberedFormat) {
        const bool numbered = m_seqCheck->isChecked();
        if (numbered)
            WriteInt(p, "Sequence", "SeqStart", m_seqStart->value());
        WriteInt(p, "Sequence", "SeqEnable", numbered ? 1 : 0);
    }
    QString extension = m_fileType->currentText();
    TrimAtFirstSpace(extension);
    WriteInt(p, "Auto", "seqmode", m_destination);
    if (!saving)
        return true;
    const char* section = m_ctx.astro ? "Autoastro" : "Auto";
    WriteInt(p, section, "Subdir", subfolder);
    if (!path.isEmpty() && p)
        p->writeString(QString::fromLatin1(section), QStringLiteral("Path"), path);
    TriggerNaming naming;
    naming.prefix = prefix;
    naming.extension = extension;
    naming.nameFormat = nameFormat;
    naming.subfolder = subfolder;
    naming.folder = path;
    // Formats the library does not know (0) and DNG (17) keep the earlier extension, except
    // unknown ones in the astronomy edition.
    const bool extensionToo =
        (m_formatId != 0 && m_formatId != 17) || (m_ctx.astro && m_formatId == 0);
    m_ctx.naming = naming;
    if (m_ctx.storeNaming)
        m_ctx.storeNaming(naming, extensionToo);
    return true;
}
