// The user-interface hooks of the database logic, and the wait cursor.
#include "db/DbUi.h"

#include "db/DbLog.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

// Built on first use, so hooks can be set or read at any point of start-up.
DbUiHooks& Hooks()
{
    static DbUiHooks hooks;
    return hooks;
}

} // namespace

const DbUiHooks& DbUi()
{
    return Hooks();
}

void SetDbUiHooks(DbUiHooks hooks)
{
    Hooks() = std::move(hooks);
}

void ShowDbMessage(const QString& text)
{
    if (Hooks().showMessage)
        Hooks().showMessage(text);
    else
        qCWarning(lcDb).noquote() << text;
}

// Without a hook the answer is No, so OnDbDrop then drops nothing.
bool AskDbYesNo(const QString& text)
{
    return Hooks().askYesNo ? Hooks().askYesNo(text) : false;
}

DbWaitCursor::DbWaitCursor()
{
    // Without a GUI application there is no cursor to change; m_shown lets the destructor restore
    // only what was set here.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_shown = true;
    }
}

DbWaitCursor::~DbWaitCursor()
{
    if (m_shown)
        QGuiApplication::restoreOverrideCursor();
}
