/*
 * Runs the preferences page on which the user picks the default report template and edits, clones,
 * deletes or restores the files in the report folder. The constructor builds the widgets, then
 * OnInitDialog fills a folder that has no templates, loads the combo and sets the buttons. The
 * combo holds full paths and is the page's working list: the handlers act on its current entry.
 * File actions take effect at once, while the chosen default reaches the profile only in OnApply.
 */
#include "app/ReportPage.h"

#include "app/ReportTemplateEdits.h"
#include "browser/reports/ReportTemplates.h"
#include "platform/i18n/I18n.h"
#include "platform/win/FileByName.h"
#include "platform/win/FileNameText.h"
#include "platform/win/RegistryProfile.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// FillTemplateCombo reads this section and entry and OnApply writes them. The report command in
// ReportServices.cpp spells out the same two names, so a change here must be made there too.
const QString ReportPageSection = QStringLiteral("Settings");
const QString Entry = QStringLiteral("Report");

// The wait cursor for as long as the Office clean-up or a copy runs.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore a cursor it never set, popping one that belongs to somebody else.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QPushButton* Button(QWidget* parent, const QString& text, int id)
{
    auto* button = new QPushButton(text, parent);
    SetControlId(button, id);
    return button;
}

} // namespace

CReportPage::CReportPage(const PreferencesContext& context, ReportPageHooks hooks, QWidget* parent)
    : CPreferencesPage(parent), m_profile(context.profile), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("IDD_REPORT"));
    auto* templateBox = new QGroupBox(QStringLiteral("Template"), this);
    templateBox->setObjectName(QStringLiteral("TemplateGroup"));
    m_combo = new QComboBox(templateBox);
    SetControlId(m_combo, 1143);
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_combo->setMinimumContentsLength(24);
    m_edit = Button(templateBox, QStringLiteral("Edit"), 1092);
    m_clone = Button(templateBox, QStringLiteral("Clone..."), 1101);
    m_delete = Button(templateBox, QStringLiteral("Delete"), 1131);
    m_reset = Button(templateBox, QStringLiteral("Reset"), 1097);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_edit, m_clone, m_delete, m_reset})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* templateLayout = new QVBoxLayout(templateBox);
    templateLayout->addWidget(m_combo);
    templateLayout->addLayout(buttons);

    auto* tipsBox = new QGroupBox(QStringLiteral("Tips"), this);
    tipsBox->setObjectName(QStringLiteral("TipsGroup"));
    m_tip = new QPlainTextEdit(tipsBox);
    SetControlId(m_tip, 1141);
    m_tip->setReadOnly(true);
    auto* tipsLayout = new QVBoxLayout(tipsBox);
    tipsLayout->addWidget(m_tip);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(templateBox);
    layout->addWidget(tipsBox, 1);

    // activated fires only when the user picks an entry, not on setCurrentIndex, so filling the
    // combo does not mark the page as modified.
    connect(m_combo, &QComboBox::activated, this, [this] { OnTemplateChanged(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { OnEditTemplate(); });
    connect(m_clone, &QPushButton::clicked, this, [this] { OnCloneTemplate(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDeleteTemplate(); });
    connect(m_reset, &QPushButton::clicked, this, [this] { OnResetTemplates(); });
    // Must come last: it uses the widgets and hooks set up above.
    OnInitDialog();
}

void CReportPage::OnInitDialog()
{
    i18n_dialog(this, QStringLiteral("IDD_REPORT"));
    m_tip->setPlainText(i18n_string(QStringLiteral("ids_reporttip")));
    // A folder without any template gets the installation's ones, as at start-up.
    if (!m_hooks.reportFolder.isEmpty() &&
        ListReportTemplatePaths(m_hooks.reportFolder).isEmpty()) {
        const WaitCursor wait;
        ClearRecoveryFiles();
        CopyAllDefaultTemplates(m_hooks.reportFolder, m_hooks.installFolder);
    }
    FillTemplateCombo();
    UpdateButtons();
}

void CReportPage::ClearRecoveryFiles()
{
    if (m_hooks.clearRecovery)
        m_hooks.clearRecovery();
}

void CReportPage::UpdateButtons()
{
    // With one template left, Edit and Clone stay enabled but Delete does not, so the last entry
    // cannot be deleted here.
    const bool selected = m_combo->currentIndex() >= 0;
    m_delete->setEnabled(m_combo->count() > 1);
    m_edit->setEnabled(selected);
    m_clone->setEnabled(selected);
}

void CReportPage::FillTemplateCombo()
{
    m_combo->clear();
    m_combo->addItems(ListReportTemplatePaths(m_hooks.reportFolder));
    const QString stored = m_profile
                               ? m_profile->getString(ReportPageSection, Entry, m_hooks.product)
                               : m_hooks.product;
    SelectTemplate(stored.isEmpty() ? m_hooks.product : stored);
}

void CReportPage::SelectTemplate(const QString& name)
{
    QStringList paths;
    for (int i = 0; i < m_combo->count(); ++i)
        paths << m_combo->itemText(i);
    // Index -1 for an empty list leaves the combo without a selection, which the handlers test
    // for.
    m_combo->setCurrentIndex(DefaultTemplateIndex(paths, name, m_hooks.product));
}

void CReportPage::OnTemplateChanged()
{
    SetModified();
    UpdateButtons();
}

bool CReportPage::OnApply()
{
    // The file name is stored without its folder, since DefaultTemplateIndex compares file names.
    // Without a profile or a selection nothing is written, yet the page still counts as applied.
    if (m_combo->currentIndex() >= 0 && m_profile)
        m_profile->writeString(ReportPageSection, Entry,
                               QFileInfo(m_combo->currentText()).fileName());
    SetModified(false);
    return true;
}

void CReportPage::OnEditTemplate()
{
    if (m_combo->currentIndex() < 0)
        return;
    const QString path = m_combo->currentText();
    {
        // The inner scope restores the cursor before the edit hook runs.
        const WaitCursor wait;
        ClearRecoveryFiles();
    }
    if (m_hooks.editTemplate)
        m_hooks.editTemplate(path, this);
}

void CReportPage::OnCloneTemplate()
{
    if (m_combo->currentIndex() < 0)
        return;
    const QString source = m_combo->currentText();
    const bool isWorkbook = IsExcelTemplate(source);
    const std::optional<QString> name =
        m_hooks.askCloneName ? m_hooks.askCloneName(isWorkbook, this) : std::nullopt;
    // A cancelled question, or no hook to ask it, leaves before the buttons are disabled, so they
    // need no restoring.
    if (!name)
        return;
    for (QPushButton* b : {m_delete, m_edit, m_clone})
        b->setEnabled(false);
    // ClonePath returns an empty path for a name that would leave the folder; the copy is then
    // skipped and only the buttons are restored.
    const QString target = ClonePath(m_hooks.reportFolder, TemplateFileName(*name, isWorkbook));
    if (!target.isEmpty()) {
        QString error;
        bool copied = false;
        {
            const WaitCursor wait;
            copied = CopyTemplateFile(source, target, &error);
        }
        if (copied) {
            // The clone goes to the end of the list without being selected, so the chosen default
            // stays as it was.
            m_combo->addItem(target);
            if (m_hooks.editTemplate)
                m_hooks.editTemplate(target, this);
        } else {
            ShowDialogMessage(this, MsgIcon::Exclamation, error);
        }
    }
    UpdateButtons();
}

void CReportPage::OnDeleteTemplate()
{
    if (m_combo->count() <= 1 || m_combo->currentText().isEmpty())
        return;
    if (AskBeforeLosingData(this, i18n_string(QStringLiteral("ids_deleteitem")))) {
        const QString path = m_combo->currentText();
        QString why;
        // A file that is already gone counts as deleted, even when the removal itself fails.
        if (RemoveFileByName(path, &why) || !PathExists(path)) {
            m_combo->removeItem(m_combo->currentIndex());
            // The check at the top made sure of at least two entries, so index 0 still exists. It
            // becomes the new default once applied, hence the modified mark.
            m_combo->setCurrentIndex(0);
            SetModified();
        } else {
            // The template is still there: the list keeps showing it.
            ShowDialogMessage(this, MsgIcon::Exclamation, why);
        }
    }
    UpdateButtons();
}

void CReportPage::OnResetTemplates()
{
    if (!AskBeforeLosingData(this, i18n_string(QStringLiteral("ids_reportresall"))))
        return;
    {
        const WaitCursor wait;
        ClearRecoveryFiles();
        ResetReportTemplates(m_hooks.reportFolder, m_hooks.installFolder);
    }
    // The list is rebuilt from the folder, and the selection goes back to the stored default,
    // dropping a choice not yet applied.
    FillTemplateCombo();
    UpdateButtons();
}

void RegisterReportPage(std::function<ReportPageHooks()> makeHooks)
{
    // makeHooks is captured by value because the sheet may call this long after the registration
    // has returned. Without a factory the page gets empty hooks: no folder, an empty list, and
    // Edit, Clone and Delete disabled.
    RegisterPreferencesPage("CReportPage", [makeHooks](const PreferencesContext& context) {
        return new CReportPage(context, makeHooks ? makeHooks() : ReportPageHooks{});
    });
}
