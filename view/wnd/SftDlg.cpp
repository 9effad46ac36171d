// The measurement-format reminder.
#include "view/wnd/SftDlg.h"

#include "platform/i18n/I18n.h"
#include "platform/imgora/Imgora.h"
#include "platform/imgora/ImgoraFormats.h"
#include "view/ViewServices.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

// Warns before an image is saved in a format that would lose its measurements, and lists the
// formats that would keep them. The list is built from the library's format table for the given
// blob size and appended to the dialog's text. Each way of closing leaves its own number in
// m_answer, which the caller reads after the dialog ends.
QString MeasurementFormatList(uint32_t blobSize)
{
    QString lines;
    for (int32_t fmt = 0; fmt < ImgoraSaveFormatCount; ++fmt) {
        const ImgoraFmtInfo* info = Imgora_GetFmtInfo(fmt);
        if (!info || !(info->flags & ImgoraFmtHoldsMeasurements))
            continue;
        // Format 2 is left out for larger blobs: 65000 bytes still lists it, 65001 does not.
        if (fmt == 2 && blobSize >= 65001)
            continue;
        QStringList masks;
        // The extension table ends at a row with a null ext. A format may own several rows, which
        // are joined as "*.a;*.b".
        for (const ImgoraExtFmt* row = Imgora_ExtFmt(); row->ext; ++row)
            if (row->fmt == fmt)
                masks << QStringLiteral("*.") + QString::fromUtf16(row->ext);
        lines +=
            QStringLiteral("\n    %1 (%2)").arg(QString::fromUtf16(info->name), masks.join(u';'));
    }
    return lines;
}

CSftDlg::CSftDlg(uint32_t blobSize, QWidget* parent) : QDialog(parent), m_blobSize(blobSize)
{
    setObjectName(QStringLiteral("IDD_SFT"));
    setWindowTitle(i18n_string(QStringLiteral("ids_sfttitle")));
    m_text = new QLabel(
        i18n_string(QStringLiteral("ids_sftinfo")) + MeasurementFormatList(blobSize), this);
    m_text->setWordWrap(true);
    auto* remind = new QCheckBox(i18n_string(QStringLiteral("ids_sftnoremind")), this);
    remind->setObjectName(QStringLiteral("NoRemind"));
    // Written the moment the box is toggled, so the choice stays even if the dialog is then
    // cancelled.
    connect(remind, &QCheckBox::toggled, this, [](bool checked) {
        ViewWriteProfileInt(QStringLiteral("Settings"), QStringLiteral("RemindSaveNotSft"),
                            checked ? 0 : 1);
    });
    auto* proceed = new QPushButton(i18n_string(QStringLiteral("ids_sftcontinue")), this);
    proceed->setObjectName(QStringLiteral("Continue"));
    auto* cancel = new QPushButton(i18n_string(QStringLiteral("ids_cancel")), this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    auto* reselect = new QPushButton(i18n_string(QStringLiteral("ids_sftreselect")), this);
    reselect->setObjectName(QStringLiteral("Reselect"));
    proceed->setDefault(true);
    connect(proceed, &QPushButton::clicked, this, &CSftDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSftDlg::reject);
    connect(reselect, &QPushButton::clicked, this, &CSftDlg::Reselect);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(remind);
    buttons->addStretch(1);
    buttons->addWidget(reselect);
    buttons->addWidget(proceed);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addLayout(buttons);
}

QString CSftDlg::explanation() const
{
    return m_text->text();
}

void CSftDlg::accept()
{
    QDialog::accept();
    m_answer = 1;
}

// Escape and the window's close button also arrive here through QDialog, so they count as Cancel.
void CSftDlg::reject()
{
    QDialog::reject();
    m_answer = 2;
}

void CSftDlg::Reselect()
{
    // Calls the base version, so the override's Cancel answer is not involved. The dialog result
    // is Rejected for Cancel and Reselect alike; only answer() tells them apart.
    QDialog::reject();
    m_answer = 3;
}
