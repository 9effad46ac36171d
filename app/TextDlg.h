// CTextDlg: the multi-line text of an annotation box.
#pragma once

#include <QDialog>

class QPlainTextEdit;

class CTextDlg : public QDialog {
public:
    explicit CTextDlg(const QString& text, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    QPlainTextEdit* edit() const { return m_edit; }

    void accept() override;

private:
    QString m_text;
    QPlainTextEdit* m_edit;
};
