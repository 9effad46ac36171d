// CRecordNameOptionsDlg: prefix and name format of quick recordings, checked before they are kept.
#include "app/RecordNameOptionsDlg.h"

#include "app/RecordFileName.h"
#include "platform/i18n/I18n.h"
#include "video/CaptureNaming.h"
#include "view/wnd/CaptureNamingBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

// Edits the prefix and name format of quick recordings and shows an example name that follows each
// edit. The constructor fills the controls first and connects them afterwards, then builds the
// first example itself. The caller reads title() and format(), since nothing is stored here.
CRecordNameOptionsDlg::CRecordNameOptionsDlg(const QString& title, int32_t format,
                                             uint32_t number, QWidget* parent)
    : QDialog(parent), m_number(number)
{
    setWindowTitle(QStringLiteral("File Name Options"));
    m_title = new QLineEdit(title, this);
    m_format = new QComboBox(this);
    m_format->addItems(NameFormatLabels());
    m_format->setCurrentIndex(std::clamp(format, 0, 6));
    m_example = new QLabel(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CRecordNameOptionsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Prefix:"), m_title);
    form->addRow(QStringLiteral("Name Format:"), m_format);
    form->addRow(QStringLiteral("Example:"), m_example);
    form->addRow(buttons);
    connect(m_title, &QLineEdit::textEdited, this, [this] { UpdateExample(); });
    connect(m_format, &QComboBox::currentIndexChanged, this, [this] { UpdateExample(); });
    UpdateExample();
}

// Trimmed here once, so the check, the example and the caller see the same text.
QString CRecordNameOptionsDlg::title() const
{
    return m_title->text().trimmed();
}

int32_t CRecordNameOptionsDlg::format() const
{
    return m_format->currentIndex();
}

// An unusable prefix leaves the last good example standing without a message, because the user may
// still be typing; accept() is where it is refused.
void CRecordNameOptionsDlg::UpdateExample()
{
    if (!IsValidFileNamePart(title()))
        return;
    // Quick recordings of the microscope edition are MP4 files.
    m_example->setText(
        RecordFileNameFor(title(), format(), m_number, QDateTime::currentDateTime(), 2));
}

// The OK button is connected to this override, so a bad prefix keeps the dialog open with the
// focus on the field.
void CRecordNameOptionsDlg::accept()
{
    if (!IsValidFileNamePart(title())) {
        m_title->setFocus();
        if (refuse)
            refuse(i18n_string(QStringLiteral("ids_filenr")));
        return;
    }
    QDialog::accept();
}
