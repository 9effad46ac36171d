// Modal message boxes of the dialogs.
#include "ui/widgets/DialogMessages.h"

#include <QApplication>
#include <QMessageBox>

namespace {

DialogMessageHook& Hook()
{
    static DialogMessageHook hook;
    return hook;
}

} // namespace

bool ShowDialogMessage(QWidget* parent, MsgIcon icon, const QString& text)
{
    if (Hook())
        return Hook()(icon, text);
    const QString title = QApplication::applicationName();
    switch (icon) {
    case MsgIcon::Stop:
        QMessageBox::critical(parent, title, text);
        return true;
    case MsgIcon::Information:
        QMessageBox::information(parent, title, text);
        return true;
    case MsgIcon::Exclamation:
        QMessageBox::warning(parent, title, text);
        return true;
    case MsgIcon::Question:
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    case MsgIcon::None: {
        QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
        box.exec();
        return true;
    }
    }
    return true;
}

DialogMessageHook SetDialogMessageHook(DialogMessageHook hook)
{
    return std::exchange(Hook(), std::move(hook));
}
