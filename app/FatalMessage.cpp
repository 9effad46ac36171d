// The message-box sink: a modal box with the program's name as its title.
#include "app/FatalMessage.h"

#include <QApplication>
#include <QMessageBox>

MessageSink MessageBoxSink()
{
    return [](MessageIcon icon, const QString& text) {
        const QString title = QApplication::applicationName();
        switch (icon) {
        case MessageIcon::Error:
            QMessageBox::critical(nullptr, title, text);
            break;
        case MessageIcon::Information:
            QMessageBox::information(nullptr, title, text);
            break;
        case MessageIcon::Exclamation:
            QMessageBox::warning(nullptr, title, text);
            break;
        case MessageIcon::None: {
            QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok);
            box.exec();
            break;
        }
        }
    };
}
