// CDialogDyeList: the dye list editor (names, wavelengths, display colours) and its name dialog.
#pragma once

#include "multiimage/composite/DyeFile.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class CExtraColorButton;
class CGradient;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;

class CDialogDyeList : public QDialog {
public:
    explicit CDialogDyeList(QWidget* parent = nullptr);

    // Reads the user's copy, else the program's (programOnly: the program's only); false with
    // a message when neither opens.
    bool ReadDyeFile(bool programOnly);
    bool WriteDyeFile();
    // The dyes in combo (name) order.
    QStringList names() const;
    QComboBox* combo() const { return m_combo; }
    bool modified() const { return m_modified; }
    // The editor's commands.
    void OnNew();
    void OnDelete();
    void OnSave();
    void OnReset();
    void OnReloadAll();
    void SetCurrentValues(int32_t excitation, int32_t emission, uint32_t colour);
    // Adds a dye as "New..." does after its name was accepted; false when refused (with the
    // message shown).
    bool AddDye(const QString& name);
    void done(int result) override;

private:
    void ShowCurrentDye();
    void LoadSelected();
    void StoreSelected();
    int SelectedRecord() const;
    void OnSelectionChanged(int index);
    void SetModified(bool on);
    // Names the rows of the file just read that are not in the list, once.
    void TellSkippedRows(bool fromUserCopy);

    DyeFileContents m_file; // header and rows; row order is the record index
    int m_current = -1;     // combo index
    int32_t m_excitation = 546;
    int32_t m_emission = 647;
    uint32_t m_colour = 255;
    bool m_modified = false;
    bool m_initialised = false;
    bool m_updating = false;
    // The user's copy holds rows the list does not: it goes aside before it is next written.
    bool m_keepUserFileAside = false;

    QComboBox* m_combo;
    QSpinBox* m_excitationBox;
    QSpinBox* m_emissionBox;
    CGradient* m_strip;
    QSlider* m_hue;
    CExtraColorButton* m_swatch;
    QLineEdit* m_rgb;
    QPushButton* m_save;
    QPushButton* m_reset;
};

// The next "New Dye %d" proposal; the counter grows with every proposal.
QString NextNewDyeName();

// The rows of a dye list that did not read, as the notice lists them: the first shownRows
// ("line: text"), then "…" when there were more. Each row is one line of plain characters:
// tabs, line ends and other blanks collapse to one space (a run of tabs would draw as wide as
// the screen), other control characters show as U+FFFD, and the row is cut with "…" at
// maxChars characters or at about 400 pixels of the program's font, whichever comes first.
QString SkippedDyeRowsText(const std::vector<DyeSkippedLine>& rows, size_t shownRows = 5,
                           qsizetype maxChars = 80);
