// CBatchSaveDlg: the folder and numbering of a batch save of unnamed images.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QSpinBox;

class CBatchSaveDlg : public QDialog {
public:
    CBatchSaveDlg(const QString& folder, QWidget* parent = nullptr);
    QString folder() const;
    bool numbering() const;
    int start() const;

private:
    QLineEdit* m_folder;
    QCheckBox* m_numbering;
    QSpinBox* m_start;
};
