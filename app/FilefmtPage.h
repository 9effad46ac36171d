// CFilefmtPage: the "File" preferences page, one row per extension of the browse file-format
// table with a check box that decides whether the image browser lists files of it, and the
// way to each format's default options.
#pragma once

#include "app/AppSettings.h"
#include "ui/widgets/PreferencesSheet.h"

#include <cstdint>
#include <functional>

class QPushButton;
class QTreeWidget;

// The image-file library's format id of an extension (a leading "." skipped, letter case
// ignored); 0 when the library does not know it.
int32_t FormatIdOfExtension(const QString& ext);
// The astronomy edition keeps its own FITS options for "fit" and "fits".
bool IsFitsOptionsRow(const QString& ext, bool astro);
// Whether the Options button can open anything for the row's extension.
bool FormatOptionsOffered(const QString& ext, bool astro);

struct FilefmtPageHooks {
    // The table as the program holds it now.
    std::function<BrowseFormatTable()> table;
    // Apply: the enabled flags, one a row in table order.
    std::function<void(const std::vector<bool>& enabled)> apply;
    // The astronomy edition: FITS rows open the FITS options.
    bool astro = false;
};

class CFilefmtPage : public CPreferencesPage {
public:
    CFilefmtPage(FilefmtPageHooks hooks, QWidget* parent = nullptr);
    bool OnApply() override;
    QTreeWidget* list() const { return m_list; }
    QPushButton* optionsButton() const { return m_options; }
    // The default options of the row's format: the FITS dialog for the astronomy edition's
    // FITS rows, else the image-file library's dialog, which keeps what is chosen.
    void ShowFormatOptions(int row);
    void OnSelectionChanged();

private:
    FilefmtPageHooks m_hooks;
    QTreeWidget* m_list;
    QPushButton* m_options;
};

// Registers the page with the preferences sheet (once).
void RegisterFilefmtPage(std::function<FilefmtPageHooks()> makeHooks);
