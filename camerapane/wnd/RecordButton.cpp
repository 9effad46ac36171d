// The panels' Record buttons: what they show while a recording runs.
#include "camerapane/wnd/RecordButton.h"

#include "platform/i18n/I18n.h"

#include <QPushButton>

void ShowRecordingState(QPushButton* button, bool recording)
{
    if (!button)
        return;
    button->setText(recording ? i18n_string(QStringLiteral("ids_stop")) : QStringLiteral("Record"));
}
