// CSaveDlg: the Save As dialog with the file types the image-file library can write and the
// format's options.
#pragma once

#include "imagesave/SaveFilters.h"
#include "platform/imgora/ImgoraFormats.h"
#include "ui/widgets/DialogFolderAlias.h"

#include <QFileDialog>

#include <array>
#include <cstdint>
#include <vector>

class QPushButton;

class CSaveDlg : public QFileDialog {
public:
    // bitDepth: bits per channel of the image (for the FITS options); folder and fileName:
    // where the dialog opens and the name it proposes.
    CSaveDlg(int32_t bitDepth, const QString& folder, const QString& fileName,
             QWidget* parent = nullptr);

    // The file types; every one but the last (all files) takes part in matching.
    void SetFilters(std::vector<FileFilter> filters);
    // Chooses the first type from the file name's extension, the default extension or the
    // extension of the last save.
    void SetFileNameAndFilter(const QString& defaultExtension);

    // After OK: the folder and the name in the box; where the proposed name had bytes that are
    // not text (shown as U+FFFD), the parts of it the user did not change keep them.
    QString chosenPath() const;
    int32_t formatId() const { return m_format; }
    const ImgoraOptions& formatOptions() const { return m_options; }
    const std::array<int32_t, 5>& saveOptions() const { return m_save; }
    // The file name box's text (tests type into it).
    QString typedName() const;
    void setTypedName(const QString& name);
    int selectedFilterIndex() const; // 1-based
    void selectFilterIndex(int index);
    QPushButton* optionButton() const { return m_option; }
    int32_t bitDepth() const { return m_bitDepth; }

    void accept() override;

private:
    void OnTypeChange();
    void OnOptions();

    int32_t m_bitDepth;
    // The name as the user (or the program) gave it: the file dialog's own renaming on a
    // type change is replaced by the program's rule, which starts from this.
    QString m_name;
    QString m_proposed; // the name proposed, by its bytes
    CDialogFolderAlias m_place; // the folder the dialog opens at, also when Qt cannot name it
    std::vector<FileFilter> m_filters;
    int m_matched = 0;
    int32_t m_format = 0;
    ImgoraOptions m_options{};
    std::array<int32_t, 5> m_save{};
    QPushButton* m_option = nullptr;
};
