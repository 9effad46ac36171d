// The numeric boxes' range check.
#include "ui/widgets/ValidateIntRange.h"

#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogMessages.h"

#include <QLineEdit>

bool ValidateIntRange(QWidget* dialog, QLineEdit* box, int32_t min, int32_t max, int32_t& value)
{
    bool ok = false;
    const qlonglong typed = box->text().trimmed().toLongLong(&ok);
    if (ok && typed >= min && typed <= max) {
        value = int32_t(typed);
        return true;
    }
    QString text = i18n_string(QStringLiteral("ids_intminmax"));
    text = text.arg(min).arg(max);
    box->setFocus();
    box->selectAll();
    ShowDialogMessage(dialog, MsgIcon::Exclamation, text);
    return false;
}
