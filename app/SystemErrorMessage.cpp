// System error texts through strerrordesc_np, which tells unknown codes apart.
#include "app/SystemErrorMessage.h"

#include "platform/i18n/I18n.h"

#include <cerrno>
#include <cstring>

QString SystemErrorText(int code)
{
    const QString generic = i18n_string(QStringLiteral("ids_errgeneric"));
    // Code 0 leaves before the lookup, because strerrordesc_np(0) would answer "Success".
    if (code == 0)
        return generic;
    if (const char* text = strerrordesc_np(code))
        return QString::fromLocal8Bit(text);
    // The cast prints a negative code as its 32-bit pattern: -1 ends in 0xffffffff, and 5000 in
    // 0x00001388.
    return QStringLiteral("%1. 0x%2").arg(generic).arg(uint32_t(code), 8, 16, QLatin1Char('0'));
}

void ShowSystemErrorMessage(int code, const MessageSink& sink)
{
    if (sink)
        sink(MessageIcon::Exclamation, SystemErrorText(code));
}

void ShowLastErrorMessage(const MessageSink& sink)
{
    // errno is copied into the argument here, before the text lookup makes calls that could change
    // it.
    ShowSystemErrorMessage(errno, sink);
}
