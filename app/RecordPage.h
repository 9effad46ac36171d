// CRecordPage (astronomy edition): folder, sub-folder scheme, title, name format, container,
// rename question and limits of recordings. CQuickRecordPage (microscope edition): quick
// recording and its rename question.
#pragma once

#include "ui/widgets/PreferencesSheet.h"

#include <QDateTime>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class CMFCEditBrowseCtrlEx;
class QLineEdit;
class QPushButton;

struct RecordPageHooks {
    std::function<void(const QString& text)> refuse;
    // The recording folder as configured (Record\Path resolved), and with a sub-folder scheme
    // applied for the current target.
    std::function<QString()> folder;
    std::function<QString(const QString& base, int scheme)> subfolder;
    // The number the next numbered recording gets.
    std::function<uint32_t()> nextNumber;
    // The program-wide rename switch after Apply.
    std::function<void(bool showRename, bool quickRecord)> applied;
    // The file-name options of quick recordings (microscope edition), a modal dialog of its own
    // over the page. Their folder is picked with the page's folder chooser and kept on OK.
    std::function<void(QWidget* owner)> fileNameOptions;
    // The MP4 encoder options of recordings (CRecordPage's "Option..."), a modal dialog.
    std::function<void(QWidget* owner)> recordOptions;
};

class CRecordPage : public CPreferencesPage {
public:
    CRecordPage(const PreferencesContext& context, RecordPageHooks hooks,
                QWidget* parent = nullptr);
    bool OnApply() override;
    // The example path: the name the next recording gets (empty after a refused prefix).
    QString ExamplePath(bool messages);

    CMFCEditBrowseCtrlEx* folderEdit() const { return m_folder; }
    QComboBox* subfolderList() const { return m_subfolder; }
    QLineEdit* prefixEdit() const { return m_prefix; }
    QComboBox* nameFormatList() const { return m_nameFormat; }
    QComboBox* containerList() const { return m_container; }
    QPushButton* optionButton() const { return m_option; }
    QCheckBox* timeLimitCheck() const { return m_timeLimit; }
    QLineEdit* timeLimitEdit() const { return m_time; }
    QCheckBox* frameLimitCheck() const { return m_frameLimit; }
    QLineEdit* frameLimitEdit() const { return m_frames; }
    QLineEdit* exampleEdit() const { return m_example; }
    QDateTime now; // the time the example shows (tests fix it)

private:
    void UpdateExample();
    void UpdateEnabled();
    bool ReadLimit(QLineEdit* edit, uint32_t max, uint32_t& value);

    const RegistryProfile* m_profile;
    RecordPageHooks m_hooks;
    CMFCEditBrowseCtrlEx* m_folder;
    QString m_shownFolder; // the folder the page opened with
    QComboBox* m_subfolder;
    QLineEdit* m_prefix;
    QComboBox* m_nameFormat;
    QComboBox* m_container;
    QPushButton* m_option;
    QCheckBox* m_rename;
    QCheckBox* m_timeLimit;
    QLineEdit* m_time;
    QCheckBox* m_frameLimit;
    QLineEdit* m_frames;
    QLineEdit* m_example;
};

class CQuickRecordPage : public CPreferencesPage {
public:
    CQuickRecordPage(const PreferencesContext& context, RecordPageHooks hooks,
                     QWidget* parent = nullptr);
    bool OnApply() override;
    QCheckBox* enableCheck() const { return m_enable; }
    QCheckBox* renameCheck() const { return m_rename; }
    QPushButton* fileNameOptionsButton() const { return m_fileNameOptions; }
    QPushButton* directoryOptionsButton() const { return m_directoryOptions; }
    QLabel* noteLabel() const { return m_note; }
    // "Directory Options...": the folder chooser. A folder longer than a folder field keeps is
    // refused at once; the one picked is checked as a typed folder is, and kept on OK.
    void OnDirectoryOptions();

private:
    const RegistryProfile* m_profile;
    RecordPageHooks m_hooks;
    std::optional<QString> m_chosenFolder; // picked, not kept yet
    QCheckBox* m_enable;
    QCheckBox* m_rename;
    QPushButton* m_fileNameOptions;
    QPushButton* m_directoryOptions;
    QLabel* m_note;
};

// Registers both pages unless pages of those names are registered already.
void RegisterRecordPages(std::function<RecordPageHooks()> makeHooks);
