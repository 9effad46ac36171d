// The bit-count and channel choices.
#include "imageops/wnd/ChoiceDlgs.h"

#include "ui/widgets/DialogLayout.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Builds a column of radio buttons from a list of id, text and value, and keeps the value of the
// last one clicked. The derived dialogs only supply the list, the start value and the layout key.
// Cancel does not put the start value back, so value() counts only when the dialog was accepted.
CChoiceDlg::CChoiceDlg(int32_t value, const std::vector<Choice>& choices, const char* caption,
                       const char* layoutKey, const char* group, QWidget* parent)
    : QDialog(parent), m_value(value)
{
    setWindowTitle(QString::fromLatin1(caption));
    auto* layout = new QVBoxLayout(this);
    // The radio buttons need one common parent, the box or the dialog, because Qt makes them
    // exclusive among siblings.
    QWidget* holder = this;
    QVBoxLayout* column = layout;
    if (group) {
        auto* box = new QGroupBox(QString::fromLatin1(group), this);
        column = new QVBoxLayout(box);
        layout->addWidget(box);
        holder = box;
    }
    for (const Choice& c : choices) {
        auto* b = new QRadioButton(QString::fromLatin1(c.text), holder);
        SetControlId(b, c.id);
        column->addWidget(b);
        m_buttons.push_back(b);
        if (c.value == value)
            b->setChecked(true);
        // Connected to clicked, which setChecked does not emit, so only the user changes m_value.
        // The value is copied into the lambda because the list of choices does not outlive the
        // constructor.
        connect(b, &QRadioButton::clicked, this, [this, v = c.value] { m_value = v; });
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    SetControlId(buttons->button(QDialogButtonBox::Ok), IDOK);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    i18n_dialog(this, QString::fromLatin1(layoutKey));
}

// The count is mapped before the base class sees it, so one button is checked from the start: 4 or
// 32 opens on 24 bits.
CClrQuantDlg::CClrQuantDlg(int32_t bitCount, QWidget* parent)
    : CChoiceDlg(bitCount == 1 || bitCount == 8 ? bitCount : 24,
                 {{1231, "1 bit", 1}, {1210, "8 bits", 8}, {1196, "24 bits", 24}}, "Color Bits",
                 "IDD_CLRQUANT", nullptr, parent)
{
}

CColorBitsDlg::CColorBitsDlg(int32_t bitCount, QWidget* parent)
    : CChoiceDlg(bitCount, {{1544, "1 Bit", 1}, {1540, "8 Bits", 8}, {1539, "24 Bits", 24}},
                 "Change Color Bits", "IDD_COLORBITS", "New Color Bits", parent)
{
}

CColorDlg::CColorDlg(QWidget* parent)
    : CChoiceDlg(1, {{1091, "Red", 1}, {1100, "Green", 2}, {1107, "Blue", 3}}, "Select Color",
                 "IDD_COLORSELECT", nullptr, parent)
{
}
