// CMetadataPage: the "Metadata" preferences page, the program's metadata fields with their
// check boxes and values and, in the astronomy edition, the user's own FITS keywords.
#pragma once

#include "browser/files/MetadataPageRules.h"
#include "ui/widgets/PreferencesSheet.h"

#include <functional>
#include <mutex>
#include <optional>

class QLabel;
class QTableWidget;

struct MetadataPageHooks {
    // The list the page edits in place and the lock it holds while changing it (save workers
    // read the list under that lock); the program's own when null.
    MetadataList* list = nullptr;
    std::mutex* lock = nullptr;
    // Apply: store the list in the profile.
    std::function<void()> store;
    // The dialogs; empty runs CEditDlg and CFitsAddDlg over the page.
    std::function<std::optional<QString>(const MetadataEditRequest& request)> editValue;
    std::function<std::optional<FitsAddCheck>(const MetadataList& list)> addField;
};

class CMetadataPage : public CPreferencesPage {
public:
    CMetadataPage(bool astro, MetadataPageHooks hooks, QWidget* parent = nullptr);
    bool OnApply() override;

    // Rebuilds every row from the list.
    void FillList();
    // The handlers of the list (row and column as shown).
    void OnListClick(int row, int column);
    void OnListDblClick(int row, int column);
    void OnDeleteKey();

    QTableWidget* list() const { return m_list; }
    QLabel* description() const { return m_description; }
    const std::vector<MetadataRowId>& rows() const { return m_rows; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void DrawRow(int row);
    void SizeColumns();
    template <class Change> void Edit(Change change);

    bool m_astro;
    MetadataPageHooks m_hooks;
    MetadataList& m_data;
    QLabel* m_description;
    QTableWidget* m_list;
    std::vector<MetadataRowId> m_rows;
    bool m_columnsSized = false;
};

// Registers the page with the preferences sheet (once); the sheet's edition decides its columns
// and rows.
void RegisterMetadataPage(std::function<MetadataPageHooks()> makeHooks);
