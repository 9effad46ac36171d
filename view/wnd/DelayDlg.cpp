// CDelayDlg: minutes and seconds as decimal fractions, milliseconds as an integer.
#include "view/wnd/DelayDlg.h"

#include "camerapane/TriggerRules.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

CDelayDlg::CDelayDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("IDD_DELAY"));
    setWindowTitle(i18n_string(QStringLiteral("ids_delay")));
    auto* form = new QFormLayout(this);
    const char* labels[3] = {"Minutes:", "Seconds:", "Milliseconds:"};
    // The order of the labels fixes the meaning of m_fields: 0 minutes, 1 seconds, 2 milliseconds.
    // accept() passes the texts to the parser in that order and uses the parser's field number as
    // an index here, so a reordering has to be made in both places.
    for (int i = 0; i < 3; ++i) {
        m_fields[i] = new QLineEdit(QStringLiteral("0"), this);
        m_fields[i]->setMaxLength(6);
        form->addRow(QString::fromLatin1(labels[i]), m_fields[i]);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK goes to the override below, so the dialog cannot close through it with a field that does
    // not parse.
    connect(buttons, &QDialogButtonBox::accepted, this, &CDelayDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDelayDlg::reject);
    form->addRow(buttons);
    i18n_dialog(this, "IDD_DELAY");
}

// Parses the three fields together and closes only when all are accepted. A refusal leaves the
// dialog open, the typed texts as they were and m_ms at its earlier value.
void CDelayDlg::accept()
{
    const DelayParse r = ParseDelay(m_fields[0]->text(), m_fields[1]->text(), m_fields[2]->text());
    // A negative number means that no field was refused; otherwise it is the index of the one at
    // fault, so 1 puts the focus on the seconds.
    if (r.invalidField >= 0) {
        QLineEdit* field = m_fields[r.invalidField];
        field->setFocus();
        // Minutes and seconds may have decimals; milliseconds are whole.
        const QString invalid = i18n_string(QStringLiteral("ids_inputv"));
        ShowDialogMessage(this, MsgIcon::Information,
                          r.invalidField == 2 ? RefusedWholeNumberText(field->text(), invalid)
                                              : RefusedNumberText(field->text(), invalid));
        return;
    }
    m_ms = r.milliseconds;
    QDialog::accept();
}
