// Messages shown to the user during start-up, through a sink that tests can replace.
#pragma once

#include <QString>

#include <functional>

enum class MessageIcon { Error, Information, Exclamation, None };

using MessageSink = std::function<void(MessageIcon icon, const QString& text)>;

// The sink that shows a message box (the default).
MessageSink MessageBoxSink();
