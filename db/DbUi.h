// What the database logic asks of the user interface: messages, questions, the password, the
// wait cursor and the browser frame. The application fills these in; tests replace them.
#pragma once

#include <QString>

#include <functional>
#include <optional>

struct DbConnectionValues;

struct DbUiHooks {
    // An exclamation message box with an OK button.
    std::function<void(const QString& text)> showMessage;
    // A yes/no question with No as the default; true for Yes.
    std::function<bool(const QString& text)> askYesNo;
    // Asks for the password of a connection whose password is not stored; empty when the user
    // cancels (then no connection is tried).
    std::function<std::optional<QString>(const DbConnectionValues& values)> askPassword;
    // The database browser frame: open (or activate) it, and close it.
    std::function<void()> openFrame;
    std::function<void()> closeFrame;
};

// The hooks in use (all empty until the application sets them: messages then go to the log).
const DbUiHooks& DbUi();
void SetDbUiHooks(DbUiHooks hooks);

// Shows a message through the hook, or logs it when there is none.
void ShowDbMessage(const QString& text);
// Asks through the hook; without one the answer is No.
bool AskDbYesNo(const QString& text);

// The wait cursor for the lifetime of the object (nothing without a GUI application).
class DbWaitCursor {
public:
    DbWaitCursor();
    ~DbWaitCursor();
    DbWaitCursor(const DbWaitCursor&) = delete;
    DbWaitCursor& operator=(const DbWaitCursor&) = delete;

private:
    bool m_shown = false;
};
