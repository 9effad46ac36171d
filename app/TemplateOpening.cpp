/*
 * Hands a report template to the desktop's program for its file type. OpenTemplateForEditing
 * chooses by IsExcelTemplate, and both branches end in one helper, differing only in the message
 * shown when no program is found.
 */
#include "app/TemplateOpening.h"

#include "browser/reports/ReportTemplates.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogMessages.h"

#include <QPointer>
#include <QWidget>

namespace {

void OpenTemplate(const QString& path, QWidget* owner, const char* missingKey)
{
    // If the owner is destroyed before the callback runs, this yields null, not a dangling
    // pointer.
    QPointer<QWidget> parent(owner);
    const QString text = i18n_string(QString::fromLatin1(missingKey));
    OpenWithDesktopProgram(
        path, [parent, text] { ShowDialogMessage(parent.data(), MsgIcon::Exclamation, text); });
}

} // namespace

void OpenTemplateInWord(const QString& path, QWidget* owner)
{
    OpenTemplate(path, owner, "ids_noword");
}

void OpenTemplateInExcel(const QString& path, QWidget* owner)
{
    OpenTemplate(path, owner, "ids_noexcel");
}

void OpenTemplateForEditing(const QString& path, QWidget* owner)
{
    if (IsExcelTemplate(path))
        OpenTemplateInExcel(path, owner);
    else
        OpenTemplateInWord(path, owner);
}
