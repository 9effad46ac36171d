// The two export-option dialogs: the size (zoom of a base size) and weight of texts burnt
// into exported images, kept in the profile.
#pragma once

#include <QDialog>

#include <cstdint>

class QComboBox;
class QLabel;
class QSlider;
class RegistryProfile;

class CExportOptionsBase : public QDialog {
public:
    int32_t baseSize() const { return m_base; }
    int32_t effectiveSize() const { return m_effective; }
    int32_t weight() const { return m_weight; } // 0 normal, 1 bold, 2 heavy
    int32_t zoom() const { return m_zoom; }

    QSlider* trackbar() const { return m_trackbar; }
    QComboBox* weightCombo() const { return m_weightCombo; }
    QLabel* baseLabel() const { return m_baseLabel; }
    QLabel* effectiveLabel() const { return m_effectiveLabel; }

    void OnDefaults();
    void accept() override;

protected:
    struct Keys {
        const char* section;
        const char* zoom;
        const char* weight;
        bool percentLabel; // static 1141 shows "<effective>%" instead of the base size
    };
    CExportOptionsBase(int32_t baseSize, Keys keys, const RegistryProfile* profile,
                       QWidget* parent);

private:
    void showSizes();

    Keys m_keys;
    const RegistryProfile* m_profile;
    int32_t m_base;
    int32_t m_effective = 0;
    int32_t m_weight = 1;
    int32_t m_zoom = 100;
    QSlider* m_trackbar;
    QComboBox* m_weightCombo;
    QLabel* m_baseLabel;
    QLabel* m_effectiveLabel = nullptr;
};

// Base size = argument x 16 / 1024; ExportOptions\fontzoom and \fontweight.
class CExportOptionsDlg : public CExportOptionsBase {
public:
    CExportOptionsDlg(int32_t argument, const RegistryProfile* profile, QWidget* parent = nullptr);
};

// Base size = argument x 100 / 1024; ManualCountExport\zoom and \weight.
class CManualCountExportDlg : public CExportOptionsBase {
public:
    CManualCountExportDlg(int32_t argument, const RegistryProfile* profile,
                          QWidget* parent = nullptr);
};
