// Modal message boxes of the dialogs.
#include "ui/widgets/DialogMessages.h"

#include "platform/win/MessageBoxFlags.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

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

bool ShowDialogMessage(QWidget* parent, MsgIcon icon, const QString& text)
{
    if (DialogHook())
        return HookedAnswer(icon, text, false);
    const QString title = QApplication::applicationName();
    switch (icon) {
    case MsgIcon::Stop:
        QMessageBox::critical(parent, title, text);
        return true;
    case MsgIcon::Information:
        QMessageBox::information(parent, title, text);
        return true;
    case MsgIcon::Exclamation:
        QMessageBox::warning(parent, title, text);
        return true;
    case MsgIcon::Question:
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::Yes) == QMessageBox::Yes;
    case MsgIcon::None: {
        QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
        box.exec();
        return true;
    }
    }
    return true;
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
