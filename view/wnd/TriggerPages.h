// The pages of the trigger sheet: options for triggered frames (CSequencePage), the sequencer
// plan (CSequencerPage), the IO lines (CIoControlPage) and the advanced signals and UART
// (CIoAdvancedPage).
#pragma once

#include "view/wnd/TriggerSheet.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class CMFCEditBrowseCtrlEx;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

// Where triggered frames go and under which names.
class CSequencePage : public CTriggerPage {
public:
    explicit CSequencePage(TriggerSheetContext& context, QWidget* parent = nullptr);
    void OnInitDialog() override;
    bool OnApply() override;

    // 0 show in the video window, 1 show in a new window, 2 save to disk.
    int32_t destination() const { return m_destination; }
    QRadioButton* destinationRadio(int i) const { return m_radios[size_t(i)]; }
    CMFCEditBrowseCtrlEx* folderEdit() const { return m_naming->folderEdit(); }
    QComboBox* subfolderList() const { return m_naming->subfolderList(); }
    QComboBox* nameFormatList() const { return m_naming->nameFormatList(); }
    QLineEdit* prefixEdit() const { return m_naming->prefixEdit(); }
    QComboBox* fileTypeList() const { return m_naming->fileTypeList(); }
    QCheckBox* sequenceCheck() const { return m_naming->sequenceCheck(); }
    QSpinBox* sequenceStart() const { return m_naming->sequenceStartEdit(); }
    QLineEdit* sampleEdit() const { return m_naming->sampleEdit(); }
    // The sample path as the controls give it (empty when a value is missing).
    QString SamplePath(bool messages) { return m_naming->SamplePath(messages); }

private:
    void UpdateControls();
    bool raw() const { return m_ctx.captureFormat == 1; }

    TriggerSheetContext& m_ctx;
    int32_t m_destination = 0;
    std::array<QRadioButton*, 3> m_radios{};
    CCaptureNamingBox* m_naming;
};

// The live window's exposure/gain/delay plan and its presets.
class CSequencerPage : public CTriggerPage {
public:
    explicit CSequencerPage(TriggerSheetContext& context, QWidget* parent = nullptr);
    void OnInitDialog() override;
    bool OnApply() override;

    // The rows as a plan; false after telling the user why. allowEmpty: a count of 0 gives an
    // empty plan.
    bool CollectSteps(std::vector<SequencerStep>& steps, bool allowEmpty);
    void ShowPlan(const std::vector<SequencerStep>& steps);
    void SetStepCount(int count);
    void OnStepCountEntered(bool verbose);
    void OnStepCellDoubleClick(int row, int column);
    void SavePresetAs();
    void ApplyPreset(int index);
    // Runs the manager on the presets stored in the profile; OK stores its list and the page
    // takes it.
    void ManagePresets();

    QComboBox* modeList() const { return m_mode; }
    QLineEdit* countEdit() const { return m_count; }
    QTableWidget* stepList() const { return m_list; }
    QPushButton* presetButton() const { return m_preset; }
    const std::vector<SequencerPlan>& presets() const { return m_presets; }
    std::vector<uint32_t>& exposures() { return m_exposures; }
    std::vector<uint32_t>& delays() { return m_delays; }

private:
    // The presets of the profile; a damaged value is reported and gives none.
    std::vector<SequencerPlan> StoredPresets();
    void LoadPresets();
    void WritePresets();
    void FillPresetMenu();
    void Recolour();

    TriggerSheetContext& m_ctx;
    std::vector<SequencerPlan> m_presets;
    std::vector<uint32_t> m_exposures;
    std::vector<uint32_t> m_delays;
    QComboBox* m_mode;
    QLineEdit* m_count;
    QSpinBox* m_spin;
    QPushButton* m_preset;
    QTableWidget* m_list;
};

// The camera's IO lines: direction, inverter, activation, debouncer, delays, counter, strobe.
class CIoControlPage : public CTriggerPage {
public:
    explicit CIoControlPage(TriggerSheetContext& context, QWidget* parent = nullptr);
    void OnInitDialog() override;
    bool OnApply() override;
    void OnLineSelected();
    void UpdateOutputControls();
    bool IsInputSelected() const;

    QComboBox* lineList() const { return m_line; }
    QComboBox* gpioMode() const { return m_gpio; }
    QComboBox* outputMode() const { return m_outputMode; }
    QLineEdit* counterEdit() const { return m_counter; }
    QLineEdit* strobeDuration() const { return m_strobeDuration; }

private:
    int32_t Read(uint32_t line, uint32_t type, bool& ok) const;
    void Write(uint32_t line, uint32_t type, int32_t value) const;
    // An unsigned field up to max; empty fields are skipped (has false).
    bool ReadField(QLineEdit* edit, uint32_t max, uint32_t min, bool& has, uint32_t& value);

    TriggerSheetContext& m_ctx;
    QComboBox* m_line;
    QComboBox* m_gpio;
    QLabel* m_format;
    QComboBox* m_inverter;
    QComboBox* m_activation;
    QLineEdit* m_debouncer;
    QLineEdit* m_triggerDelay;
    QComboBox* m_counterSource;
    QLineEdit* m_counter;
    QPushButton* m_counterReset;
    QComboBox* m_pwmSource;
    QComboBox* m_outputMode;
    QComboBox* m_strobeMode;
    QLineEdit* m_strobeDelay;
    QLineEdit* m_strobeDuration;
    QLineEdit* m_userValue;
};

// Shutter mode, exposure-active signal, the software-trigger switch and the UART.
class CIoAdvancedPage : public CTriggerPage {
public:
    explicit CIoAdvancedPage(TriggerSheetContext& context, QWidget* parent = nullptr);
    void OnInitDialog() override;
    bool OnApply() override;
    void OnUartEnable();
    void OnBaudRateChanged();
    void OnLineModeChanged();
    void OnUartSend();
    void OnUartReceive();

    QCheckBox* triggerMixCheck() const { return m_mix; }
    QCheckBox* uartCheck() const { return m_uart; }
    QComboBox* baudList() const { return m_baud; }
    QLineEdit* txEdit() const { return m_tx; }
    QLineEdit* rxEdit() const { return m_rx; }

private:
    void UpdateExposureLineControls();

    TriggerSheetContext& m_ctx;
    QComboBox* m_shutter;
    QComboBox* m_expActive;
    QLineEdit* m_startLine;
    QLineEdit* m_endLine;
    QCheckBox* m_mix;
    QCheckBox* m_uart;
    QComboBox* m_baud;
    QComboBox* m_lineMode;
    QLineEdit* m_tx;
    QPushButton* m_send;
    QPushButton* m_recv;
    QLineEdit* m_rx;
};

// The message of the sheet's pages (an information box), behind the dialogs' message hook.
void TriggerPageMessage(QWidget* page, const QString& text);
