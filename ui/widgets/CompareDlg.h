// The picker of open images to compare with the current one.
#pragma once

#include <QDialog>

#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

// An image window that may be compared: the view, its file's path and whether it stands for
// the live image.
struct CompareCandidate {
    const void* view = nullptr;
    QString path;
    bool live = false;
};

class CCompareDlg : public QDialog {
public:
    CCompareDlg(std::vector<CompareCandidate> candidates, const QString& currentFileName,
                QWidget* parent = nullptr);

    // The checked candidates in list order (after OK).
    const std::vector<CompareCandidate>& chosen() const { return m_chosen; }
    QListWidget* list() const { return m_list; }
    QPushButton* okButton() const { return m_ok; }
    QLabel* tipLabel() const { return m_tip; }

    void accept() override;

private:
    void updateOk();

    std::vector<CompareCandidate> m_entries; // candidates with a path, in list order
    std::vector<CompareCandidate> m_chosen;
    QListWidget* m_list;
    QLabel* m_tip;
    QPushButton* m_ok;
};
