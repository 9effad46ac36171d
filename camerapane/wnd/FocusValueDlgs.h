// The focus panels' value dialogs: a focus position in millimetres (CAf1Dlg) or in motor
// steps (CAf2Dlg), and a zoom factor (CZoomDlg). Bad input is told in a message box and the
// dialog stays open with the focus in its edit.
#pragma once

#include "ui/widgets/VisualManagerDialog.h"

#include <cstdint>

class CUpDownControl;
class QLineEdit;

// Micrometres within minimum..maximum, typed as millimetres.
class CAf1Dlg : public CVisualManagerDialog {
public:
    CAf1Dlg(int32_t maximum, int32_t minimum, int32_t value, const QString& text, QWidget* parent);
    int32_t value() const { return m_value; }
    // The chosen value as the millimetre button shows it ("2.50mm").
    const QString& text() const { return m_text; }
    QLineEdit* edit() const { return m_edit; }
    void accept() override;

private:
    int32_t m_max, m_min, m_value;
    QString m_text;
    QLineEdit* m_edit;
};

// Motor steps within minimum..maximum.
class CAf2Dlg : public CVisualManagerDialog {
public:
    CAf2Dlg(int32_t maximum, int32_t minimum, int32_t value, QWidget* parent);
    int32_t value() const { return m_value; }
    QLineEdit* edit() const { return m_edit; }
    void accept() override;

private:
    int32_t m_max, m_min, m_value;
    QLineEdit* m_edit;
    CUpDownControl* m_spin;
};

// Tenths of magnification within minimum..maximum, typed as a factor ("2.5").
class CZoomDlg : public CVisualManagerDialog {
public:
    CZoomDlg(int32_t maximum, int32_t minimum, int32_t value, QWidget* parent);
    int32_t value() const { return m_value; }
    QLineEdit* edit() const { return m_edit; }
    void accept() override;

private:
    int32_t m_max, m_min, m_value;
    QLineEdit* m_edit;
};
