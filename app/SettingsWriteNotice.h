// Tells the user once a run that the settings could not be written, naming the file and why.
#pragma once

#include "app/FatalMessage.h"

#include <QObject>
#include <QString>

#include <functional>
#include <mutex>

class SettingsWriteNotice {
public:
    // canTellNow says whether a failure may be told as soon as it happened (the main window is
    // up and not closing); otherwise it waits for the next TellPending().
    SettingsWriteNotice(MessageSink sink, std::function<bool()> canTellNow);
    SettingsWriteNotice(const SettingsWriteNotice&) = delete;
    SettingsWriteNotice& operator=(const SettingsWriteNotice&) = delete;

    // From any thread (the store calls it with its lock held): keeps the first failure and has
    // the UI thread tell it when its event loop next runs, if it can be told then.
    void Failed(const QString& file, const QString& reason);
    // On the UI thread: tells a kept failure once; later failures of the run are not told again.
    void TellPending();

private:
    MessageSink m_sink;
    std::function<bool()> m_canTellNow;
    std::mutex m_mutex;
    QString m_file; // empty while nothing failed
    QString m_reason;
    bool m_told = false;
    QObject m_uiThread; // queued calls go with it
};
