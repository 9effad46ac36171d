// The preferences sheet: the running edition's pages in a navigation list, opened at the page a
// command asks for. Pages of the subsystems register a factory under their class name and are
// made when first shown.
#pragma once

#include "platform/win/ColorRef.h"
#include "ui/PreferencesPages.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <vector>

class QListWidget;
class QPushButton;
class QStackedWidget;
class RegistryProfile;

// The automatic file names of captures as the program holds them (quick-save and
// astro auto-capture pages).
struct PreferencesNaming {
    QString prefix;
    QString extension; // without the dot
    int32_t nameStyle = 0;
    int32_t dateSubfolder = 0;
};

// What the sheet hands its pages when it makes them.
struct PreferencesContext {
    bool astro = false;
    int32_t astroPageValue = 0; // the camera pane's active exposure or trigger panel
    const RegistryProfile* profile = nullptr;
    BatchRecordValues batchRecord;
    COLORREF gridColor = RGB(255, 0, 0);
    COLORREF reticuleColor = RGB(255, 0, 0);
    QStringList targets; // observation targets (astronomy edition)
    PreferencesNaming naming;
    int32_t uiStyle = 0; // the UI style code in use

    // A page's Apply hands the running program the values it holds in memory through these;
    // each may be empty (the gallery and tests without a program).
    std::function<void(const QStringList& targets)> setTargetList;
    std::function<void(const PreferencesNaming& naming)> setNaming;
    std::function<void(int32_t code)> applyUiStyle;
};

// A page: it reads its values when made and writes them in OnApply.
class CPreferencesPage : public QWidget {
public:
    explicit CPreferencesPage(QWidget* parent = nullptr) : QWidget(parent) {}
    // False refuses the values (after the page has said why): the sheet stays on this page.
    virtual bool OnApply() { return true; }
    // Marks the page changed: the sheet enables Apply.
    void SetModified(bool modified = true);
    bool IsModified() const { return m_modified; }
    void setModifiedChanged(std::function<void()> changed) { m_changed = std::move(changed); }

private:
    bool m_modified = false;
    std::function<void()> m_changed;
};

using PreferencesPageFactory = std::function<CPreferencesPage*(const PreferencesContext&)>;
// A page class of a later subsystem plugs in here (e.g. "CMiscPage"); a later registration
// under the same name replaces the former one.
void RegisterPreferencesPage(const char* pageClass, PreferencesPageFactory factory);
void UnregisterPreferencesPage(const char* pageClass);
bool IsPreferencesPageRegistered(const char* pageClass);

class CPreferencesSheet : public QDialog {
public:
    // startPage is a position of the edition's page table (see PreferencesStartPage).
    CPreferencesSheet(QWidget* parent, PreferencesContext context, int startPage);

    int pageCount() const;
    // The page table's slots that have a page here, in navigation order.
    const std::vector<PreferencesPageSlot>& pageSlots() const { return m_slots; }
    int currentPage() const;
    void setCurrentPage(int index);
    // The page at a navigation index, made on first use.
    CPreferencesPage* page(int index);
    bool pageMade(int index) const;

    QListWidget* navigation() const { return m_list; }
    QPushButton* applyButton() const { return m_apply; }

    // Apply every page that was shown; false (and that page current) when one refuses.
    bool ApplyPages();
    void accept() override;

private:
    void updateApply();

    PreferencesContext m_context;
    std::vector<PreferencesPageSlot> m_slots;
    std::vector<PreferencesPageFactory> m_factories;
    std::vector<CPreferencesPage*> m_pages; // null until made
    QListWidget* m_list;
    QStackedWidget* m_stack;
    QPushButton* m_apply;
};
