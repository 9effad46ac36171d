// CAutoSheet: the time-lapse wizard of the microscope edition. Page 1 chooses image files or one
// AVI file, the interval (or every frame) and the count; page 2 the folder and names of the
// image files; page 3 the AVI file, its compression and frame rate. Finish fills the live
// window's settings and keeps the choices in the profile section "Auto".
#pragma once

#include "video/TimeLapseSettings.h"

#include <QWizard>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class CMFCEditBrowseCtrlEx;
class QLineEdit;
class QRadioButton;
class QSpinBox;

struct AutoSheetContext {
    int32_t captureFormat = 0; // 0 RGB24, 1 RAW (only DNG files), 2 RGB48
    // The program-wide naming of automatic saves.
    QString prefix;
    int32_t nameStyle = 4; // 0..5 time stamps, 6 numbered
    int32_t dateSubfolder = 0;
    QString extension = QStringLiteral("tif");
    QString captureFolder; // the "Auto" capture folder
    // A file-name stem of a style for the example (number for the numbered style).
    std::function<QString(int32_t style, uint32_t number)> stem;
    // Finish on page 2 hands the new naming to the program.
    std::function<void(const QString& prefix, int32_t nameStyle, const QString& extension,
                       int32_t dateSubfolder)>
        storeNaming;
    // "Auto" "BMP": BMP files are offered too.
    bool keepBmp = false;
    // A refusal (the wizard stays on its page); folder errors come as warnings.
    std::function<void(const QString& text)> refuse;
    std::function<void(const QString& text)> warn;
    // A yes/no question; true for yes.
    std::function<bool(const QString& text)> ask;
};

class CAutoSheet : public QWizard {
public:
    enum PageId { Step1 = 0, Step2 = 1, Step3 = 2 };

    CAutoSheet(AutoSheetContext context, TimeLapseSettings& settings, QWidget* parent = nullptr);

    // The controls, for the pages' logic and for tests.
    QRadioButton* aviRadio() const { return m_aviRadio; }
    QRadioButton* everyFrameRadio() const { return m_everyFrame; }
    QSpinBox* intervalEdit() const { return m_interval; }
    QCheckBox* limitCheck() const { return m_limit; }
    QSpinBox* countEdit() const { return m_count; }
    CMFCEditBrowseCtrlEx* folderEdit() const { return m_folder; }
    QComboBox* subfolderList() const { return m_subfolder; }
    QLineEdit* prefixEdit() const { return m_prefix; }
    QComboBox* nameFormatList() const { return m_nameFormat; }
    QCheckBox* seqCheck() const { return m_seqCheck; }
    QSpinBox* seqEdit() const { return m_seqStart; }
    QComboBox* formatList() const { return m_format; }
    QLabel* exampleLabel() const { return m_example; }
    CMFCEditBrowseCtrlEx* aviFileEdit() const { return m_aviFile; }
    QRadioButton* mjpgRadio() const { return m_mjpg; }
    QLineEdit* qualityEdit() const { return m_quality; }
    QLineEdit* frameRateEdit() const { return m_frameRate; }

    // The example path of page 2 as the controls give it.
    QString ExamplePath() const;
    // Page checks on leaving (page 1) or finishing (pages 2, 3); false keeps the wizard open.
    bool LeaveStep1();
    bool FinishStep2();
    bool FinishStep3();

private:
    void UpdateEnabled();
    // A folder typed into control: resolved (a relative one below the capture folder), made and
    // tested for writing; refusals focus the control and tell the user.
    bool ResolveFolderControl(QLineEdit* control, QString& out, const QString& errorText);
    bool EnsureWritableFolder(const QString& path, QLineEdit* control);
    void Warn(QLineEdit* control, const QString& key);
    void WarnText(QLineEdit* control, const QString& text);

    AutoSheetContext m_context;
    TimeLapseSettings& m_settings;
    QRadioButton* m_aviRadio;
    QRadioButton* m_everyFrame;
    QSpinBox* m_interval;
    QCheckBox* m_limit;
    QSpinBox* m_count;
    CMFCEditBrowseCtrlEx* m_folder;
    QComboBox* m_subfolder;
    QLineEdit* m_prefix;
    QComboBox* m_nameFormat;
    QCheckBox* m_seqCheck;
    QSpinBox* m_seqStart;
    QComboBox* m_format;
    QLabel* m_example;
    CMFCEditBrowseCtrlEx* m_aviFile;
    QRadioButton* m_mjpg;
    QLineEdit* m_quality;
    QLineEdit* m_frameRate;
};
