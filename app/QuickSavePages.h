// CQuickSavePage (microscope edition) and CAutoastroPage (astronomy edition): where and under
// which names captures are saved automatically; the astro page also sets the automatic
// capture's mode (every frame or one per interval) and count.
#pragma once

#include "ui/widgets/PreferencesSheet.h"

#include <QDateTime>

#include <functional>

class CSpinButtonCtrl;
class QCheckBox;
class QComboBox;
class QLabel;
class CMFCEditBrowseCtrlEx;
class QLineEdit;
class QRadioButton;

struct NamingPageHooks {
    std::function<void(const QString& text)> refuse;
    std::function<QString(const QString& section)> folder; // the section's folder, made
    std::function<QString(int32_t style, uint32_t number)> stem;
    QString target;      // the current observation target (astro sub-folders)
    QStringList formats; // the offered "ext (description)" labels
    // The camera's capture format (0 RGB24, 1 RAW, 2 RGB48): raw frames can only be kept as
    // FITS by the astro page, and 48-bit ones are always written as FITS.
    int32_t captureFormat = 0;
};

class CNamingPage : public CPreferencesPage {
public:
    CMFCEditBrowseCtrlEx* folderEdit() const { return m_folder; }
    QComboBox* subfolderList() const { return m_subfolder; }
    QComboBox* nameFormatList() const { return m_nameFormat; }
    QLineEdit* prefixEdit() const { return m_prefix; }
    QComboBox* formatList() const { return m_format; }
    QLineEdit* exampleEdit() const { return m_example; }
    QString ExamplePath(bool messages);

protected:
    CNamingPage(const PreferencesContext& context, NamingPageHooks hooks, bool astro,
                const QString& section, QWidget* parent);
    // Checks folder and prefix, then hands the naming to the program; false after a refusal.
    bool ApplyNaming(QString& folder, QString& prefix);
    void Refuse(QWidget* focus, const char* key);
    void UpdateExample();

    PreferencesContext m_context;
    NamingPageHooks m_hooks;
    bool m_astro;
    QString m_section;
    CMFCEditBrowseCtrlEx* m_folder;
    QString m_shownFolder; // the folder the page opened with
    QComboBox* m_subfolder;
    QComboBox* m_nameFormat;
    QLineEdit* m_prefix;
    QComboBox* m_format;
    QLineEdit* m_example;
};

class CQuickSavePage : public CNamingPage {
public:
    CQuickSavePage(const PreferencesContext& context, NamingPageHooks hooks,
                   QWidget* parent = nullptr);
    bool OnApply() override;
    QCheckBox* renameCheck() const { return m_rename; }
    QLabel* noteLabel() const { return m_note; }

private:
    QCheckBox* m_rename;
    QLabel* m_note;
};

class CAutoastroPage : public CNamingPage {
public:
    CAutoastroPage(const PreferencesContext& context, NamingPageHooks hooks,
                   QWidget* parent = nullptr);
    bool OnApply() override;
    QRadioButton* everyFrameRadio() const { return m_everyFrame; }
    QLineEdit* intervalEdit() const { return m_interval; }
    QCheckBox* limitCheck() const { return m_limit; }
    QLineEdit* countEdit() const { return m_count; }
    CSpinButtonCtrl* intervalSpin() const { return m_intervalSpin; }
    CSpinButtonCtrl* countSpin() const { return m_countSpin; }

private:
    void UpdateEnabled();
    QRadioButton* m_everyFrame;
    QRadioButton* m_slot;
    QLineEdit* m_interval;
    CSpinButtonCtrl* m_intervalSpin;
    QCheckBox* m_limit;
    QLineEdit* m_count;
    CSpinButtonCtrl* m_countSpin;
};

// Registers both pages unless pages of those names are registered already.
void RegisterQuickSavePages(std::function<NamingPageHooks()> makeHooks);
