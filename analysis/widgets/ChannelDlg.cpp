// The channel choice of the line profile's export.
#include "analysis/widgets/ChannelDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

// Asks which of four columns to use, with a checkbox for each and an OK button that is enabled
// only while at least one box is ticked. The result flags are written in accept() alone, so Cancel
// leaves them as they were.
CChannelDlg::CChannelDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Channel"));
    setObjectName(QStringLiteral("IDD_CHANNEL"));
    auto* layout = new QVBoxLayout(this);
    const char* names[4] = {"Red", "Green", "Blue", "Brightness"};
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    for (int i = 0; i < 4; ++i) {
        m_boxes[i] = new QCheckBox(QString::fromLatin1(names[i]), this);
        // Ticked before the handler is connected, so the handler first runs on a user's change;
        // with every box ticked, OK can start enabled.
        m_boxes[i]->setChecked(true);
        layout->addWidget(m_boxes[i]);
        // OK needs at least one column.
        connect(m_boxes[i], &QCheckBox::toggled, this, [this] {
            bool any = false;
            for (QCheckBox* b : m_boxes)
                any |= b->isChecked();
            m_ok->setEnabled(any);
        });
    }
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CChannelDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CChannelDlg::accept()
{
    // Box order follows the names array in the constructor. The flags are stored before the base
    // call, so they are ready when accepted() is emitted.
    red = m_boxes[0]->isChecked();
    green = m_boxes[1]->isChecked();
    blue = m_boxes[2]->isChecked();
    brightness = m_boxes[3]->isChecked();
    QDialog::accept();
}
