// The once-a-run notice of settings that could not be written.
#include "app/SettingsWriteNotice.h"

#include "platform/i18n/I18n.h"

#include <QDir>
#include <QMetaObject>

SettingsWriteNotice::SettingsWriteNotice(MessageSink sink, std::function<bool()> canTellNow)
    : m_sink(std::move(sink)), m_canTellNow(std::move(canTellNow))
{
}

void SettingsWriteNotice::Failed(const QString& file, const QString& reason)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_told || !m_file.isEmpty())
            return;
        m_file = file;
        m_reason = reason;
    }
    // A box opened while the main window closes would be ended by the program's quit at once.
    QMetaObject::invokeMethod(
        &m_uiThread,
        [this] {
            if (!m_canTellNow || m_canTellNow())
                TellPending();
        },
        Qt::QueuedConnection);
}

void SettingsWriteNotice::TellPending()
{
    QString text;
    {
        std::lock_guard lock(m_mutex);
        if (m_told || m_file.isEmpty())
            return;
        m_told = true;
        text = i18n_string(QStringLiteral("ids_settingsnotsaved"))
                   .arg(QDir::toNativeSeparators(m_file), m_reason);
    }
    // The box runs its own loop: the flag is set before, so nothing in it tells again.
    if (m_sink)
        m_sink(MessageIcon::Exclamation, text);
}
