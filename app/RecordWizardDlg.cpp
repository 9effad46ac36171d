// CRecordWizardDlg: where a recording goes and how it is written, checked field by field on OK.
#include "app/RecordWizardDlg.h"

#include "app/RecordMp4OptionsDlg.h"
#include "platform/i18n/I18n.h"
#include "ui/TypedFileName.h"
#include "ui/widgets/EditControls.h"
#include "ui/widgets/WholeNumberSpinBox.h"
#include "view/CaptureFolderCheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace {

QString WizardText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

} // namespace

// Only container 1 gives ".avi"; every other value, also one out of range, gives ".mp4". The dot
// belongs to the result, so accept() can cut a typed extension off by its length.
QString RecordWizardExtension(int32_t container)
{
    return container == 1 ? QStringLiteral(".avi") : QStringLiteral(".mp4");
}

// Nothing is checked here, and the name must come without its extension: name "a" with container 0
// gives "a.mp4" in the folder. accept() tests this same path for an existing file.
QString RecordWizardPath(const RecordWizardChoice& choice)
{
    return QDir(choice.folder).filePath(choice.name + RecordWizardExtension(choice.container));
}

// m_choice starts as the initial choice, so choice() still returns what was passed in when the
// dialog is cancelled.
CRecordWizardDlg::CRecordWizardDlg(const RecordWizardChoice& initial, RecordWizardHooks hooks,
                                   QWidget* parent)
    : QDialog(parent), m_choice(initial), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("IDD_RECORDWIZARD"));
    setWindowTitle(WizardText("ids_record"));
    m_folder = new CMFCEditBrowseCtrlEx(this);
    m_folder->setText(QDir::toNativeSeparators(initial.folder));
    m_folder->SetBrowseBase(initial.folder);
    m_folder->EnableFolderBrowseButton();
    m_name = new QLineEdit(initial.name, this);
    m_container = new QComboBox(this);
    // The item order is the container numbering: accept() stores the current index as the
    // container, 0 for MP4 and 1 for AVI.
    m_container->addItems({QStringLiteral("MP4 (H.264)"), QStringLiteral("AVI (Motion JPEG)")});
    m_container->setCurrentIndex(std::clamp(initial.container, 0, 1));
    m_timeLimit = new QCheckBox(QStringLiteral("Time Limit (Second(s)):"), this);
    m_timeLimit->setChecked(initial.limitTimeOn);
    // A stored limit outside the range is pulled to the nearest bound, so 0 shows as 1. The field
    // is free text, so ReadLimit() tests the same bounds again on OK.
    m_time =
        new QLineEdit(QString::number(std::clamp<uint32_t>(initial.limitTime, 1, 36000)), this);
    m_frameLimit = new QCheckBox(QStringLiteral("Frame Limit:"), this);
    m_frameLimit->setChecked(initial.limitFrameOn);
    m_frames =
        new QLineEdit(QString::number(std::clamp<uint32_t>(initial.limitFrame, 1, 1000000)), this);
    m_quality = new WholeNumberSpinBox(this);
    m_quality->setRange(0, 51);
    m_quality->setValue(std::clamp(initial.mp4Quality, 0, 51));
    m_quality->setToolTip(QStringLiteral("0 keeps every detail, 51 makes the smallest file "
                                         "(23 is the usual choice)"));
    m_speed = new QComboBox(this);
    m_speed->addItems(Mp4SpeedLabels());
    m_speed->setCurrentIndex(std::clamp(initial.mp4Speed, 0, 5));
    m_rename = new QCheckBox(QStringLiteral("Quick recordings ask for a name"), this);
    m_rename->setChecked(initial.showRename);

    auto* mp4 = new QGroupBox(QStringLiteral("MP4 Options"), this);
    auto* mp4Form = new QFormLayout(mp4);
    mp4Form->addRow(QStringLiteral("Quality:"), m_quality);
    mp4Form->addRow(QStringLiteral("Speed:"), m_speed);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(WizardText("ids_cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Folder:"), m_folder);
    form->addRow(QStringLiteral("File Name:"), m_name);
    form->addRow(QStringLiteral("Format:"), m_container);
    form->addRow(m_timeLimit, m_time);
    form->addRow(m_frameLimit, m_frames);
    form->addRow(mp4);
    form->addRow(m_rename);
    form->addRow(buttons);
    i18n_dialog(this, "IDD_RECORDWIZARD");
    resize(std::max(520, sizeHint().width()), sizeHint().height());
    // Needed once by hand: the boxes were set before the signals below are connected, so no signal
    // has greyed out the fields that do not apply.
    UpdateEnabled();
    connect(m_container, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabled(); });
    for (QCheckBox* c : {m_timeLimit, m_frameLimit})
        connect(c, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    m_name->setFocus();
    m_name->selectAll();
}

// Only greys fields out and clears nothing. Quality and speed keep their values under AVI and are
// still stored on OK, while a limit that is switched off is not read.
void CRecordWizardDlg::UpdateEnabled()
{
    const bool mp4 = m_container->currentIndex() == 0;
    m_quality->setEnabled(mp4);
    m_speed->setEnabled(mp4);
    m_time->setEnabled(m_timeLimit->isChecked());
    m_frames->setEnabled(m_frameLimit->isChecked());
}

// Returns false in every case so that ReadLimit() can pass it straight on. Without a refuse hook
// the field is still refused, just without a message.
bool CRecordWizardDlg::Refuse(QWidget* field, const QString& text)
{
    field->setFocus();
    if (m_hooks.refuse)
        m_hooks.refuse(text);
    return false;
}

// Writes value only on success. With a maximum of 36000, "0" and "36001" are out of range, while
// "", "abc" and "-5" are no integer. Parsing in 64 bits keeps 4294967297 from wrapping round to 1.
bool CRecordWizardDlg::ReadLimit(QLineEdit* edit, uint32_t max, uint32_t& value)
{
    bool ok = false;
    const qulonglong v = edit->text().trimmed().toULongLong(&ok, 10);
    if (!ok || v < 1 || v > max)
        return Refuse(edit, WizardText(ok ? "ids_outofrange" : "ids_integerinvalid"));
    value = uint32_t(v);
    return true;
}

void CRecordWizardDlg::accept()
{
    if (!CommitWholeNumberBoxes(this))
        return;
    // All checks work on a copy that replaces m_choice at the very end, so a refused field leaves
    // choice() as it was. A limit that is switched off keeps its earlier number through this copy.
    RecordWizardChoice c = m_choice;
    c.folder = ResolveFolderText(m_folder->text(), m_choice.folder);
    // Refused before the folder is made: a path cut to the limit would be another folder.
    if (c.folder.size() > m_folder->PathLimit()) {
        Refuse(m_folder, PathTooLongText(m_folder->PathLimit()));
        return;
    }
    // The empty text is tested first, so no attempt is made on a folder without a name. The folder
    // is made before the name is checked and remains if a later field is refused.
    if (c.folder.isEmpty() || EnsureWritableFolder(c.folder) != FolderCheck::Ok) {
        Refuse(m_folder, WizardText("ids_writabledir"));
        return;
    }
    c.container = m_container->currentIndex();
    c.name = m_name->text().trimmed();
    // A name typed with the container's extension gets it once.
    const QString extension = RecordWizardExtension(c.container);
    // With MP4 chosen, "run1.MP4" becomes "run1", but "run1.avi" stays whole and records into
    // "run1.avi.mp4". A bare ".mp4" leaves nothing and is refused below.
    if (c.name.endsWith(extension, Qt::CaseInsensitive))
        c.name = c.name.left(c.name.size() - extension.size()).trimmed();
    // The name is one level in the folder: it may neither be empty nor climb out of it.
    if (c.name.isEmpty()) {
        Refuse(m_name, WizardText("ids_errnullname"));
        return;
    }
    if (const FileNameFault fault = CheckTypedFileName(c.name); fault != FileNameFault::None) {
        Refuse(m_name, FileNameFaultText(fault));
        return;
    }
    c.limitTimeOn = m_timeLimit->isChecked();
    c.limitFrameOn = m_frameLimit->isChecked();
    // A limit is read only when its box is ticked, so bad text in a greyed field does not block
    // OK.
    if (c.limitTimeOn && !ReadLimit(m_time, 36000, c.limitTime))
        return;
    if (c.limitFrameOn && !ReadLimit(m_frames, 1000000, c.limitFrame))
        return;
    c.mp4Quality = m_quality->value();
    c.mp4Speed = m_speed->currentIndex();
    c.showRename = m_rename->isChecked();
    const QString path = RecordWizardPath(c);
    // Comes last, so the user is asked only about a choice that is otherwise valid. Without an ask
    // hook an existing file counts as a No.
    if (QFileInfo::exists(path) &&
        !(m_hooks.ask &&
          m_hooks.ask(WizardText("ids_savedlgreplace").arg(QDir::toNativeSeparators(path))))) {
        m_name->setFocus();
        return;
    }
    m_choice = c;
    QDialog::accept();
}
