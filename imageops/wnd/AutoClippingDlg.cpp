// The Auto Range dialog: clip fractions of the automatic stretches.
#include "imageops/wnd/AutoClippingDlg.h"

#include "analysis/widgets/NumEdit.h"
#include "imageops/ImageOpsKey.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Edits the low and high clip amounts of Auto Level and Auto Contrast as fractions, while the
// settings keep them as whole numbers of ten-thousandths. The constructor reads the stored four,
// fills two groups of two rows and enables OK only after an edit's text changes. On OK every edit
// is parsed and checked against this upper limit, and the four are written together only when all
// pass. The order level low, level high, contrast low, contrast high holds for the values, the
// control ids and m_edits alike, and must stay the same in all of them.
constexpr double MaxFraction = 0.0999;

} // namespace

CAutoClippingDlg::CAutoClippingDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Auto Range"));
    auto* layout = new QVBoxLayout(this);
    const ClipSettings stored = ReadClipSettings();
    const int32_t values[4] = {stored.lowLevel, stored.highLevel, stored.lowContrast,
                               stored.highContrast};
    const int editIds[4] = {1427, 1472, 1479, 1485}, spinIds[4] = {1469, 1475, 1481, 1489};
    for (int group = 0; group < 2; ++group) {
        auto* box = new QGroupBox(
            group == 0 ? QStringLiteral("Auto Level") : QStringLiteral("Auto Contrast"), this);
        auto* grid = new QGridLayout(box);
        for (int row = 0; row < 2; ++row) {
            // Rows are numbered through both groups: group 1 (Auto Contrast), row 0 (Low Clipping)
            // gives 2, which picks stored.lowContrast, edit 1479 and spin 1481.
            const int i = group * 2 + row;
            auto* caption = new QLabel(
                row == 0 ? QStringLiteral("Low Clipping") : QStringLiteral("High Clipping"), box);
            caption->setObjectName(QStringLiteral("IDC_STATIC_%1").arg(editIds[i]));
            auto* edit = new CNumEdit(box);
            SetControlId(edit, editIds[i]);
            edit->SetRange(0, float(MaxFraction));
            auto* spin = new CNumSpinCtrl(box);
            SetControlId(spin, spinIds[i]);
            spin->SetBuddyEdit(edit);
            spin->SetRange(0, float(MaxFraction));
            // One step of the spin is one stored unit, as the values are kept in ten-thousandths.
            spin->SetDelta(0.0001f);
            // A stored 25 shows as 0.0025. The start value goes in through the spin, whose buddy
            // edit was set above.
            spin->SetPos(float(values[i] / 10000.0));
            grid->addWidget(caption, row, 0);
            grid->addWidget(edit, row, 1);
            grid->addWidget(spin, row, 2);
            m_edits[size_t(i)] = edit;
        }
        layout->addWidget(box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    SetControlId(m_ok, IDOK);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAutoClippingDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    i18n_dialog(this, QStringLiteral("IDD_AUTOSETUP"));
    // The edits are connected only after they were filled, so the start values do not enable OK.
    // Any later change does, even one that is typed back again.
    m_ok->setEnabled(false);
    for (CNumEdit* edit : m_edits)
        connect(edit, &QLineEdit::textChanged, this, [this] { m_ok->setEnabled(true); });
}

void CAutoClippingDlg::accept()
{
    // The fractions are collected first and stored after the loop, so a bad fourth edit does not
    // leave the first three written.
    double fractions[4] = {};
    for (int i = 0; i < 4; ++i) {
        const std::optional<double> f = ParseDecimal(m_edits[size_t(i)]->text());
        // Text that is no number is refused like a number out of range: 0.0999 passes, 0.1 does
        // not. The first edit refused gets the focus with its text selected, ready to be typed
        // over, and the dialog stays open with nothing stored.
        if (!f || *f < 0 || *f > MaxFraction) {
            m_edits[size_t(i)]->setFocus();
            m_edits[size_t(i)]->selectAll();
            ShowDialogMessage(this, MsgIcon::Exclamation,
                              RefusedNumberText(m_edits[size_t(i)]->text(),
                                                i18n_string(QStringLiteral("ids_intminmax"))
                                                    .arg(0)
                                                    .arg(FormatGeneral(MaxFraction))));
            return;
        }
        fractions[i] = *f;
    }
    WriteClipSettings({ClipValueFromFraction(fractions[0]), ClipValueFromFraction(fractions[1]),
                       ClipValueFromFraction(fractions[2]), ClipValueFromFraction(fractions[3])});
    QDialog::accept();
}
