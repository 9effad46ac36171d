// The numeric boxes' range check.
#include "ui/widgets/ValidateIntRange.h"

#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "ui/widgets/DialogMessages.h"
#include "ui/widgets/FieldRefusal.h"

#include <QLineEdit>

// Parses the box's text, stores a number within the inclusive bounds, and otherwise refocuses the
// box before showing why.
bool ValidateIntRange(QWidget* dialog, QLineEdit* box, int32_t min, int32_t max, int32_t& value)
{
    const std::optional<int64_t> typed = ParseWholeNumber(box->text());
    if (typed && *typed >= min && *typed <= max) {
        // Range-checked at 64 bits before narrowing: 4294967301 is refused, never stored as 5.
        value = int32_t(*typed);
        return true;
    }
    const QString text = WholeNumberRefusal(box->text(), min, max);
    box->setFocus();
    box->selectAll();
    ShowDialogMessage(dialog, MsgIcon::Exclamation, text);
    return false;
}
