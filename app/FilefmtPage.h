// CFilefmtPage: the "File" preferences page, one row per extension of the browse file-format
// table with a check box that decides whether the image browser lists files of it.
#pragma once

#include "app/AppSettings.h"
#include "ui/widgets/PreferencesSheet.h"

#include <functional>

class QTreeWidget;

struct FilefmtPageHooks {
    // The table as the program holds it now.
    std::function<BrowseFormatTable()> table;
    // Apply: the enabled flags, one a row in table order.
    std::function<void(const std::vector<bool>& enabled)> apply;
};

class CFilefmtPage : public CPreferencesPage {
public:
    CFilefmtPage(FilefmtPageHooks hooks, QWidget* parent = nullptr);
    bool OnApply() override;
    QTreeWidget* list() const { return m_list; }

private:
    FilefmtPageHooks m_hooks;
    QTreeWidget* m_list;
};

// Registers the page with the preferences sheet (once).
void RegisterFilefmtPage(std::function<FilefmtPageHooks()> makeHooks);
