// A name the user typed for a file: what keeps it from being one, and the message that says so.
#pragma once

#include <QString>

enum class FileNameFault {
    None,
    ForbiddenCharacter, // one of < > : " / \ | ? *
    OnlyDots,           // nothing but dots and blanks: "." and ".." name folders, not files
};

// The fault of a typed name (trimmed or not); an empty name has none here, as its dialog
// refuses it by itself.
FileNameFault CheckTypedFileName(const QString& name);

// The message a dialog shows for the fault ("ids_filenr" for a forbidden character); empty for
// None.
QString FileNameFaultText(FileNameFault fault);
