// Messages for failed system calls: the system's own text for an error code.
#pragma once

#include "app/FatalMessage.h"

#include <QString>

// The system's text for the code; "<ids_errgeneric>. 0x%08x" when the system has none, and
// "<ids_errgeneric>" alone for code 0.
QString SystemErrorText(int code);

// Shows the text of the code (exclamation icon).
void ShowSystemErrorMessage(int code, const MessageSink& sink);
// The same for errno, read right after the call that failed.
void ShowLastErrorMessage(const MessageSink& sink);
