// CRecordMp4OptionsDlg: quality and speed of MP4 recordings, shown with what each end means.
#include "app/RecordMp4OptionsDlg.h"

#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/WholeNumberSpinBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

#include <algorithm>

// Lets the user set the quality and speed of MP4 recordings within the ranges the header gives.
// The constructor fills the controls, and the two getters read them back directly. Nothing is
// stored here, so the getters still return edited values after Cancel and the caller has to check
// the dialog's result.
QStringList Mp4SpeedLabels()
{
    return {QStringLiteral("Fastest"),       QStringLiteral("Very fast"),
            QStringLiteral("Fast"),          QStringLiteral("Faster than normal"),
            QStringLiteral("Somewhat fast"), QStringLiteral("Normal")};
}

CRecordMp4OptionsDlg::CRecordMp4OptionsDlg(int32_t quality, int32_t speed, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("MP4 Options"));
    m_quality = new WholeNumberSpinBox(this);
    m_quality->setRange(0, 51);
    // Clamping keeps a value from outside usable: a quality of 60 shows as 51, a speed of -1 as 0.
    m_quality->setValue(std::clamp(quality, 0, 51));
    m_speed = new QComboBox(this);
    m_speed->addItems(Mp4SpeedLabels());
    m_speed->setCurrentIndex(std::clamp(speed, 0, 5));
    auto* note = new QLabel(QStringLiteral("Quality: 0 keeps every detail, 51 makes the smallest "
                                           "file (23 is the usual choice). A faster speed "
                                           "drops fewer frames and makes larger files."),
                            this);
    note->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Quality:"), m_quality);
    form->addRow(QStringLiteral("Speed:"), m_speed);
    form->addRow(note);
    form->addRow(buttons);
    i18n_dialog(this, "IDD_RECORDMP4");
}

int32_t CRecordMp4OptionsDlg::quality() const
{
    return m_quality->value();
}

// The list index is the speed itself, so the order of Mp4SpeedLabels is part of the contract:
// index 0 is the fastest, 5 is "Normal".
int32_t CRecordMp4OptionsDlg::speed() const
{
    return m_speed->currentIndex();
}
