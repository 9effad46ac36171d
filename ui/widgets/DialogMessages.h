// Message boxes of the dialogs, through a hook that tests replace.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <utility>

class QMessageBox;
class QWidget;

enum class MsgIcon { Stop, Information, Exclamation, Question, None };

// Shows a modal message box (title: the program's name). Question boxes ask Yes/No and return
// true for Yes; the others return true. None shows the text without an icon.
bool ShowDialogMessage(QWidget* parent, MsgIcon icon, const QString& text);
// The same with a title of the caller's (empty: the program's name).
bool ShowTitledMessage(QWidget* parent, MsgIcon icon, const QString& title, const QString& text);

// Every message box keeps within the screen it opens on: a text taller than the screen allows
// is cut after its first lines with "…", and the whole text is in the box's details, where it
// scrolls. The text is shown as it is, never read as markup.
void FitMessageBoxToScreen(QMessageBox& box, QWidget* parent);

// Asks a Yes/No question whose Yes throws data away (deletes, overwrites, discards changes):
// No is the default button, so Return keeps the data. True for Yes.
bool AskBeforeLosingData(QWidget* parent, const QString& text);

// The program's message box for message-box flags (MsgBox::YesNo | MsgBox::IconQuestion |
// MsgBox::DefButton2 ...) with the MsgBox answer: OK boxes, OK/Cancel, Yes/No and
// Yes/No/Cancel, starting on the default button the flags name (the first one without).
// The title is the program's name; the box is modal to the owner's window.
int RunFlaggedMessageBox(QWidget* owner, const QString& text, uint32_t flags);

// Replaces the message boxes (tests): the hook gets the icon and text and answers Yes/No.
// Returns the previous hook; an empty hook restores the boxes.
using DialogMessageHook = std::function<bool(MsgIcon icon, const QString& text)>;
DialogMessageHook SetDialogMessageHook(DialogMessageHook hook);
// Answers the message boxes for one scope and puts the previous hook back when the scope ends,
// also when a failed assertion leaves it early (the hook's captures die with the scope).
class ScopedDialogMessageHook {
public:
    explicit ScopedDialogMessageHook(DialogMessageHook hook)
        : m_previous(SetDialogMessageHook(std::move(hook)))
    {
    }
    ~ScopedDialogMessageHook() { SetDialogMessageHook(std::move(m_previous)); }
    ScopedDialogMessageHook(const ScopedDialogMessageHook&) = delete;
    ScopedDialogMessageHook& operator=(const ScopedDialogMessageHook&) = delete;

private:
    DialogMessageHook m_previous;
};
// While a hook answers a question: whether the box it stands for starts on No.
bool DialogMessageDefaultsToNo();
