// CFitsDlg: the save options of FITS files: compression (shown, fixed to none) and the stretch
// of 9- to 15-bit samples to the full 16-bit range, kept in Settings\FitsStretch.
#pragma once

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QComboBox;

// Settings\FitsStretch as read: negative counts 0, 2 and more count 1.
int32_t FitsStretchFromProfile(int32_t stored);
// Stretch is a choice only for 9 to 15 significant bits.
bool FitsStretchOffered(int32_t bits);

class CFitsDlg : public QDialog {
public:
    // defaults: the dialog edits the stored defaults (the file-format page).
    CFitsDlg(bool defaults, int32_t bits, QWidget* parent = nullptr);

    int32_t compression() const { return 0; }
    int32_t stretch() const { return m_stretch; }
    QComboBox* stretchList() const { return m_stretchList; }
    QCheckBox* defaultsCheck() const { return m_defaultsCheck; }
    void OnDefaults();
    void accept() override;

private:
    bool m_defaults;
    int32_t m_bits;
    int32_t m_stretch;
    QComboBox* m_compression;
    QComboBox* m_stretchList;
    QCheckBox* m_defaultsCheck;
};
