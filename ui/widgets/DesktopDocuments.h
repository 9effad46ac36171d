// Files handed to the desktop's programs: a file opened in the program the desktop has for its
// type (started without a shell), and documents the program writes for the user to go on
// with elsewhere (reports, workbooks), kept where they outlive the program and the user is
// told where they are when the desktop has no program for them.
#pragma once

#include <QString>

#include <functional>

class QWidget;

// Starts opener (the desktop's file opener; empty: the one set by SetDesktopOpener) with the
// path as its only argument, by its bytes (a name that is not text reaches it as itself).
// failed runs later, on the UI thread, when the opener cannot be started or ends without
// success (no program for the file, or the program could not be started); not when the opener
// is still running as the program ends, which leaves it running.
void OpenWithDesktopProgram(const QString& path, std::function<void()> failed,
                            const QString& opener = {});

// The desktop's file opener ("xdg-open"); tests set a stand-in.
void SetDesktopOpener(const QString& program);
QString DesktopOpener();

// The folder that documents written for the user are kept in; the application sets it at
// start-up (empty: "Reports" in the user's documents folder).
void SetWrittenDocumentFolder(const QString& folder);
QString WrittenDocumentFolder();

// A new path in that folder named after what the document holds: "<stem> <yyyy-MM-dd
// HH.mm.ss><suffix>", with " (2)", " (3)" ... when that name is taken. The folder is made when
// missing; empty when it cannot be, with the system's reason. Characters a file name cannot hold
// leave the stem.
QString NewWrittenDocumentPath(const QString& stem, const QString& suffix,
                               QString* reason = nullptr);

// Opens a written document in the desktop's program for it. When the desktop has none (or it
// cannot be started), missingText is shown with the exclamation icon, followed by where the
// file is kept.
void OpenWrittenDocument(const QString& path, const QString& missingText, QWidget* owner);
