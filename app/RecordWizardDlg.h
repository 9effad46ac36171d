// CRecordWizardDlg: the capture library's record dialog of the microscope edition, shown before
// a recording that is not quick: folder and name of the file, container, time and frame
// limits, the MP4 encoder options and the rename question of quick recordings.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>

class CMFCEditBrowseCtrlEx;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

struct RecordWizardChoice {
    QString folder;
    QString name;          // without the extension, which the container gives
    int32_t container = 0; // 0 MP4, 1 AVI
    bool limitTimeOn = false;
    uint32_t limitTime = 60; // seconds, 1..36000
    bool limitFrameOn = false;
    uint32_t limitFrame = 1000; // 1..1000000
    int32_t mp4Quality = 23;    // 0..51
    int32_t mp4Speed = 0;       // 0..5
    bool showRename = false;    // quick recordings ask for a name
};

// The file a choice records into: the name with the container's extension, in the folder.
QString RecordWizardPath(const RecordWizardChoice& choice);
// ".mp4" or ".avi" of a container index.
QString RecordWizardExtension(int32_t container);

struct RecordWizardHooks {
    std::function<void(const QString& text)> refuse;
    // A yes/no question; true: yes.
    std::function<bool(const QString& text)> ask;
};

class CRecordWizardDlg : public QDialog {
public:
    CRecordWizardDlg(const RecordWizardChoice& initial, RecordWizardHooks hooks,
                     QWidget* parent = nullptr);

    // OK checks every field (a refused one keeps the dialog open with the focus on it) and asks
    // before an existing file is replaced.
    void accept() override;
    // The accepted choice (the folder made absolute and created, the name trimmed).
    const RecordWizardChoice& choice() const { return m_choice; }

    CMFCEditBrowseCtrlEx* folderEdit() const { return m_folder; }
    QLineEdit* nameEdit() const { return m_name; }
    QComboBox* containerList() const { return m_container; }
    QCheckBox* timeLimitCheck() const { return m_timeLimit; }
    QLineEdit* timeLimitEdit() const { return m_time; }
    QCheckBox* frameLimitCheck() const { return m_frameLimit; }
    QLineEdit* frameLimitEdit() const { return m_frames; }
    QSpinBox* qualityBox() const { return m_quality; }
    QComboBox* speedList() const { return m_speed; }
    QCheckBox* renameCheck() const { return m_rename; }

private:
    void UpdateEnabled();
    bool Refuse(QWidget* field, const QString& text);
    bool ReadLimit(QLineEdit* edit, uint32_t max, uint32_t& value);

    RecordWizardChoice m_choice;
    RecordWizardHooks m_hooks;
    CMFCEditBrowseCtrlEx* m_folder;
    QLineEdit* m_name;
    QComboBox* m_container;
    QCheckBox* m_timeLimit;
    QLineEdit* m_time;
    QCheckBox* m_frameLimit;
    QLineEdit* m_frames;
    QSpinBox* m_quality;
    QComboBox* m_speed;
    QCheckBox* m_rename;
};
