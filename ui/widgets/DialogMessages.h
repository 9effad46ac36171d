// Message boxes of the dialogs, through a hook that tests replace.
#pragma once

#include <QString>

#include <functional>

class QWidget;

enum class MsgIcon { Stop, Information, Exclamation, Question, None };

// Shows a modal message box (title: the program's name). Question boxes ask Yes/No and return
// true for Yes; the others return true. None shows the text without an icon.
bool ShowDialogMessage(QWidget* parent, MsgIcon icon, const QString& text);

// Replaces the message boxes (tests): the hook gets the icon and text and answers Yes/No.
// Returns the previous hook; an empty hook restores the boxes.
using DialogMessageHook = std::function<bool(MsgIcon icon, const QString& text)>;
DialogMessageHook SetDialogMessageHook(DialogMessageHook hook);
