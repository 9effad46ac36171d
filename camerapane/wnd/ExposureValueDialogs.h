// The value dialogs of the exposure panel: exposure time in milliseconds, exposure time in
// minutes to microseconds (for maximum times beyond a minute), and gain.
#pragma once

#include "ui/widgets/VisualManagerDialog.h"

#include <cstdint>

class CUpDownControl;
class QLabel;
class QLineEdit;

// Exposure time typed in milliseconds with three decimals; values in microseconds.
class CExposureTimeDlg : public CVisualManagerDialog {
public:
    CExposureTimeDlg(uint32_t minimum, uint32_t maximum, uint32_t current, QWidget* parent);
    uint32_t chosen() const { return m_chosen; }
    void accept() override;

private:
    // The typed value when valid and in range; with messages the user is told what is wrong.
    bool Parse(bool messages, uint32_t& value);

    uint32_t m_min, m_max, m_chosen;
    QLineEdit* m_edit;
    CUpDownControl* m_spin;
};

// Exposure time typed as minutes, seconds, milliseconds and microseconds.
class CExposureTimeMinDlg : public CVisualManagerDialog {
public:
    CExposureTimeMinDlg(uint32_t minimum, uint32_t maximum, uint32_t current, QWidget* parent);
    uint32_t chosen() const { return m_chosen; }
    void accept() override;

private:
    uint32_t m_min, m_max, m_chosen;
    QLineEdit* m_minutes;
    QLineEdit* m_seconds;
    QLineEdit* m_millis;
    QLineEdit* m_micros;
};

// Analog gain (percent) within the camera's range.
class CGainDlg : public CVisualManagerDialog {
public:
    CGainDlg(uint16_t minimum, uint16_t maximum, uint16_t current, QWidget* parent);
    uint16_t chosen() const { return m_chosen; }
    void accept() override;

private:
    uint16_t m_min, m_max, m_chosen;
    QLineEdit* m_edit;
};
