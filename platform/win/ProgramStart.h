// Other programs started for the user, their arguments handed over as the bytes they stand for.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

struct ProgramEnd {
    bool signalled = false; // ended by a signal (code is its number), not by exiting
    int code = 0;
};

// Starts program (looked up in PATH when it names no folder) with the arguments, without a
// shell. Every argument reaches the program as the bytes it stands for (FileNameText.h), so a
// file whose name is not text is handed over as itself, where QProcess would hand over U+FFFD
// in place of such bytes. Input comes from /dev/null; output and errors go where ours go.
// Never waits: ended, when given, runs later from this thread's event loop once the program
// has ended, and the program is reaped either way. A program still running when ours ends is
// left running (the user's viewer stays open). False, with the system's reason in *error,
// when the program could not be started. A workingFolder given is the program's current folder
// (by its bytes too); otherwise it starts in ours.
bool StartProgram(const QString& program, const QStringList& arguments,
                  std::function<void(ProgramEnd)> ended = {}, QString* error = nullptr,
                  const QString& workingFolder = QString());
