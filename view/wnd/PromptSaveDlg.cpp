// The save prompt for several modified images.
#include "view/wnd/PromptSaveDlg.h"

#include "image/SaveState.h"
#include "platform/i18n/I18n.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Asks one question with six buttons, laid out under a line of text. Each button hands its number
// to Answer, which stores it in the shared PromptSaveAnswer and closes the dialog as accepted.
// Cancel is accepted too, so a caller has to read the number as well as the dialog's result.
CPromptSaveDlg::CPromptSaveDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("IDD_PROMTSAVE"));
    setWindowTitle(i18n_string(QStringLiteral("ids_promptsavetitle")));
    auto* text = new QLabel(i18n_string(QStringLiteral("ids_promptsavetext")), this);
    auto* grid = new QGridLayout;
    const struct {
        const char* key;
        const char* name;
        int32_t answer;
    } buttons[] = {{"ids_yes", "Yes", 1},         {"ids_no", "No", 2},
                   {"ids_cancel", "Cancel", 3},   {"ids_yestoall", "YesToAll", 4},
                   {"ids_notoall", "NoToAll", 5}, {"ids_batchsave", "BatchSave", 6}};
    int i = 0;
    for (const auto& b : buttons) {
        auto* button = new QPushButton(i18n_string(QString::fromLatin1(b.key)), this);
        button->setObjectName(QString::fromLatin1(b.name));
        // Push buttons in a QDialog are auto-default unless told otherwise; without this, Enter
        // could give an answer nobody chose.
        button->setAutoDefault(false);
        const int32_t answer = b.answer;
        connect(button, &QPushButton::clicked, this, [this, answer] { Answer(answer); });
        // Three to a row: NoToAll has i = 4 and lands in row 1, column 1.
        grid->addWidget(button, i / 3, i % 3);
        ++i;
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(grid);
}

void CPromptSaveDlg::Answer(int32_t answer)
{
    PromptSaveAnswer = answer;
    accept();
}
