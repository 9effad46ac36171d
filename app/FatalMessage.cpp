// The message-box sink: a modal box with the program's name as its title.
#include "app/FatalMessage.h"

#include "ui/widgets/DialogMessages.h"

MessageSink MessageBoxSink()
{
    return [](MessageIcon icon, const QString& text) {
        ShowDialogMessage(nullptr,
                          icon == MessageIcon::Error         ? MsgIcon::Stop
                          : icon == MessageIcon::Information ? MsgIcon::Information
                          : icon == MessageIcon::Exclamation ? MsgIcon::Exclamation
                                                             : MsgIcon::None,
                          text);
    };
}
