// CPromptSaveDlg: the question asked before several modified images are closed.
#pragma once

#include <QDialog>

#include <cstdint>

class CPromptSaveDlg : public QDialog {
public:
    explicit CPromptSaveDlg(QWidget* parent = nullptr);
    // The buttons' answers, stored in PromptSaveAnswer: 1 Yes, 2 No, 3 Cancel, 4 Yes to All,
    // 5 No to All, 6 Batch Save. Escape and the close box store nothing.
    void Answer(int32_t answer);
};
