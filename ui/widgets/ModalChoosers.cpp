// File, folder, colour and font choosers.
#include "ui/widgets/ModalChoosers.h"

#include "ui/widgets/ColorDialogEx.h"
#include "ui/widgets/DialogFolderAlias.h"

#include <QFileDialog>
#include <QFontDialog>
#include <QStringList>

namespace {

// A static inside the function is built on first use, so a hook can be set even while other static
// objects are still being constructed. The reference lets SetChooserHook replace it in place.
ChooserHook& Hook()
{
    static ChooserHook hook;
    return hook;
}

} // namespace

// Passing an empty hook brings the real dialogs back.
ChooserHook SetChooserHook(ChooserHook hook)
{
    return std::exchange(Hook(), std::move(hook));
}

// Names and patterns alternate between the bars. "All Files|*.*||" splits into "All Files", "*.*"
// and two empty parts; the first pair gives "All Files (*.*)" and the empty name at index 2 ends
// the loop.
QString QtFileFilter(const QString& classLibraryFilter)
{
    const QStringList parts = classLibraryFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        // Qt separates patterns by blanks, so "*.jpg;*.png" becomes "*.jpg *.png".
        QString pattern = parts[i + 1];
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        // "Executable Files (*.exe)" already names its pattern; others get it appended.
        filters << (parts[i].contains(QLatin1Char('('))
                        ? parts[i]
                        : QStringLiteral("%1 (%2)").arg(parts[i], pattern));
    }
    return filters.join(QStringLiteral(";;"));
}

std::optional<ChooserAnswer> RunChooser(QWidget* parent, const ChooserRequest& request)
{
    // A set hook answers every kind of request and no dialog is created; it does not get the
    // parent.
    if (Hook())
        return Hook()(request);
    ChooserAnswer answer;
    switch (request.kind) {
    case ChooserKind::OpenFile:
    case ChooserKind::NewFile: {
        // The dialog works with the path place.shown() gives, and the chosen path goes back
        // through place.real(), so place has to outlive the dialog's run.
        const CDialogFolderAlias place(request.initial);
        QFileDialog dialog(parent, request.title, place.shown(), QtFileFilter(request.filter));
        if (request.kind == ChooserKind::OpenFile) {
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
        } else {
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
        }
        if (!request.okText.isEmpty())
            dialog.setLabelText(QFileDialog::Accept, request.okText);
        if (!request.initial.isEmpty())
            dialog.selectFile(place.shown());
        // A cancelled dialog and an accepted one without a file both give the empty answer, which
        // also keeps front() from being called on an empty list.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        answer.path = place.real(dialog.selectedFiles().front());
        return answer;
    }
    case ChooserKind::Folder: {
        const CDialogFolderAlias place(request.initial);
        const QString dir = QFileDialog::getExistingDirectory(parent, request.title, place.shown());
        if (dir.isEmpty())
            return std::nullopt;
        answer.path = place.real(dir);
        return answer;
    }
    case ChooserKind::Colour: {
        CMFCColorDialogEx dialog(request.colour, parent);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        answer.colour = dialog.GetColor();
        return answer;
    }
    case ChooserKind::Font: {
        // The font alone cannot tell a cancel, since getFont returns one either way; ok does.
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, request.font, parent, request.title);
        if (!ok)
            return std::nullopt;
        answer.font = font;
        return answer;
    }
    }
    // Reached only by a kind value outside the enumeration, as each case above returns.
    return std::nullopt;
}
