// CReportPage: the "Report" page of the preferences sheet. It lists the templates of the report
// folder, keeps the chosen one as the default of the current-report command, and edits, clones,
// deletes and restores templates.
#pragma once

#include "ui/widgets/PreferencesSheet.h"

#include <functional>
#include <optional>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

struct ReportPageHooks {
    QString reportFolder;  // the per-user report folder; empty when there is none
    QString installFolder; // the installation's default templates
    QString product;       // the default template's name while none is stored
    // Removes what interrupted reports left behind (the page shows the wait cursor).
    std::function<void()> clearRecovery;
    // Opens a template itself, not a copy, in the desktop's program for it; says so itself
    // when there is none.
    std::function<void(const QString& path, QWidget* owner)> editTemplate;
    // Asks the name of a clone (CReportNameDlg): the accepted name without extension.
    std::function<std::optional<QString>(bool isWorkbook, QWidget* owner)> askCloneName;
};

class CReportPage : public CPreferencesPage {
public:
    CReportPage(const PreferencesContext& context, ReportPageHooks hooks,
                QWidget* parent = nullptr);
    bool OnApply() override;

    void OnEditTemplate();
    void OnCloneTemplate();
    void OnDeleteTemplate();
    void OnResetTemplates();
    void OnTemplateChanged();
    void FillTemplateCombo();

    QComboBox* templateCombo() const { return m_combo; }
    QPushButton* editButton() const { return m_edit; }
    QPushButton* cloneButton() const { return m_clone; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* resetButton() const { return m_reset; }
    QPlainTextEdit* tipEdit() const { return m_tip; }

private:
    void OnInitDialog();
    void SelectTemplate(const QString& name);
    void UpdateButtons();
    void ClearRecoveryFiles();

    const RegistryProfile* m_profile;
    ReportPageHooks m_hooks;
    QComboBox* m_combo;
    QPushButton* m_edit;
    QPushButton* m_clone;
    QPushButton* m_delete;
    QPushButton* m_reset;
    QPlainTextEdit* m_tip;
};

// Puts the page into the preferences sheet under its class name; the hooks are made each time
// the sheet makes the page.
void RegisterReportPage(std::function<ReportPageHooks()> makeHooks);
