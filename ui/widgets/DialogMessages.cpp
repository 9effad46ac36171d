// Modal message boxes of the dialogs.
#include "ui/widgets/DialogMessages.h"

#include "platform/win/MessageBoxFlags.h"
#include "ui/MessageFit.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <utility>

namespace {

DialogMessageHook& DialogHook()
{
    static DialogMessageHook hook;
    return hook;
}

bool& HookedDefaultNo()
{
    static bool defaultNo = false;
    return defaultNo;
}

bool HookedAnswer(MsgIcon icon, const QString& text, bool defaultNo)
{
    const bool outer = std::exchange(HookedDefaultNo(), defaultNo);
    const bool answer = DialogHook()(icon, text);
    HookedDefaultNo() = outer;
    return answer;
}

} // namespace

void FitMessageBoxToScreen(QMessageBox& box, QWidget* parent)
{
    // A file name or a line of a damaged file may hold "<": it is shown, not read as markup.
    box.setTextFormat(Qt::PlainText);
    QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The box wraps its text once it would grow past half the screen (at most 500 pixels); the
    // icon and the margins take their share of that. The height leaves room for the title bar,
    // the buttons and the details, which open 100 pixels tall.
    const int width = std::max(std::min(area.width() / 2, 500) - 110, 120);
    const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QFont font = label ? label->font() : box.font();
    const QFontMetrics metrics(font);
    const int height = std::max(area.height() - 360, 3 * metrics.lineSpacing());
    // The text is measured as the box's label lays it out (tabs, blanks and wrapping as it
    // draws them), not by counting characters.
    QLabel probe;
    probe.setFont(font);
    probe.setTextFormat(Qt::PlainText);
    probe.setWordWrap(true);
    if (label) {
        probe.setAlignment(label->alignment());
        probe.setIndent(label->indent());
        probe.setMargin(label->margin());
        probe.setContentsMargins(label->contentsMargins());
        // A selectable label lays its text out as a document, where a lone CR breaks the line.
        probe.setTextInteractionFlags(label->textInteractionFlags());
    }
    const auto laidOut = [&](const QString& t) {
        probe.setText(t);
        return std::max(probe.heightForWidth(width), WrappedTextHeight(t, metrics, width));
    };
    const QString text = box.text();
    const QString breakable = BreakLongWords(text, metrics, width);
    const QString shown = FitMessageText(breakable, laidOut, metrics, width, height);
    if (shown != text)
        box.setText(shown);
    if (shown != breakable)
        box.setDetailedText(text);
}

bool ShowDialogMessage(QWidget* parent, MsgIcon icon, const QString& text)
{
    return ShowTitledMessage(parent, icon, QString(), text);
}

bool ShowTitledMessage(QWidget* parent, MsgIcon icon, const QString& title, const QString& text)
{
    if (DialogHook())
        return HookedAnswer(icon, text, false);
    QMessageBox box(icon == MsgIcon::Stop          ? QMessageBox::Critical
                    : icon == MsgIcon::Information ? QMessageBox::Information
                    : icon == MsgIcon::Exclamation ? QMessageBox::Warning
                    : icon == MsgIcon::Question    ? QMessageBox::Question
                                                   : QMessageBox::NoIcon,
                    title.isEmpty() ? QApplication::applicationName() : title, text,
                    QMessageBox::NoButton, parent);
    const bool question = icon == MsgIcon::Question;
    box.setDefaultButton(box.addButton(question ? QMessageBox::Yes : QMessageBox::Ok));
    // Esc answers No, or closes an OK box; a details button must not take that over.
    box.setEscapeButton(question ? box.addButton(QMessageBox::No) : box.defaultButton());
    FitMessageBoxToScreen(box, parent);
    const int answer = box.exec();
    return !question || answer == QMessageBox::Yes;
}

bool AskBeforeLosingData(QWidget* parent, const QString& text)
{
    if (DialogHook())
        return HookedAnswer(MsgIcon::Question, text, true);
    return RunFlaggedMessageBox(parent, text,
                                MsgBox::YesNo | MsgBox::IconQuestion | MsgBox::DefButton2) ==
           MsgBox::IdYes;
}

int RunFlaggedMessageBox(QWidget* owner, const QString& text, uint32_t flags)
{
    const uint32_t icon = flags & MsgBox::IconMask;
    const uint32_t buttons = flags & MsgBox::ButtonsMask;
    QMessageBox box(icon == MsgBox::IconExclamation   ? QMessageBox::Warning
                    : icon == MsgBox::IconStop        ? QMessageBox::Critical
                    : icon == MsgBox::IconQuestion    ? QMessageBox::Question
                    : icon == MsgBox::IconInformation ? QMessageBox::Information
                                                      : QMessageBox::NoIcon,
                    QApplication::applicationName(), text, QMessageBox::NoButton,
                    owner ? owner->window() : nullptr);
    // The buttons in their order on the box, each with the answer it gives.
    std::vector<std::pair<QMessageBox::StandardButton, int>> order;
    switch (buttons) {
    case MsgBox::OkCancel:
        order = {{QMessageBox::Ok, MsgBox::IdOk}, {QMessageBox::Cancel, MsgBox::IdCancel}};
        break;
    case MsgBox::YesNo:
        order = {{QMessageBox::Yes, MsgBox::IdYes}, {QMessageBox::No, MsgBox::IdNo}};
        break;
    case MsgBox::YesNoCancel:
        order = {{QMessageBox::Yes, MsgBox::IdYes},
                 {QMessageBox::No, MsgBox::IdNo},
                 {QMessageBox::Cancel, MsgBox::IdCancel}};
        break;
    default:
        order = {{QMessageBox::Ok, MsgBox::IdOk}};
        break;
    }
    for (const auto& [button, answer] : order)
        box.addButton(button);
    const size_t first = (flags & MsgBox::DefButtonMask) == MsgBox::DefButton3   ? 2
                         : (flags & MsgBox::DefButtonMask) == MsgBox::DefButton2 ? 1
                                                                                 : 0;
    box.setDefaultButton(order[first < order.size() ? first : 0].first);
    // Esc and the close button answer as the box's own way out: Cancel, No, or OK.
    box.setEscapeButton(order.back().first);
    FitMessageBoxToScreen(box, owner);
    const auto clicked = QMessageBox::StandardButton(box.exec());
    for (const auto& [button, answer] : order)
        if (button == clicked)
            return answer;
    return buttons == MsgBox::YesNo ? MsgBox::IdNo
                                    : (buttons == MsgBox::Ok ? MsgBox::IdOk : MsgBox::IdCancel);
}

DialogMessageHook SetDialogMessageHook(DialogMessageHook hook)
{
    return std::exchange(DialogHook(), std::move(hook));
}

bool DialogMessageDefaultsToNo()
{
    return HookedDefaultNo();
}
