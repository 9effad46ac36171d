// One QApplication per test program, a language of the test's own, and the dialogs' message
// boxes caught as a list of texts.
#pragma once

#include "../TestLanguage.h"
#include "tests/app/QtAppEnvironment.h"
#include "ui/widgets/DialogMessages.h"

#include <QString>

#include <utility>
#include <vector>

// Catches every message box while alive; answers questions with `answer`.
class CaughtMessages {
public:
    explicit CaughtMessages(bool answer = true)
    {
        m_previous = SetDialogMessageHook([this, answer](MsgIcon icon, const QString& text) {
            shown.emplace_back(icon, text);
            return answer;
        });
    }
    ~CaughtMessages() { SetDialogMessageHook(std::move(m_previous)); }
    std::vector<std::pair<MsgIcon, QString>> shown;

private:
    DialogMessageHook m_previous;
};
