// The Range and Binary (threshold) dialogs over the image's histograms; every change goes to
// the caller's record and its preview callback.
#pragma once

#include "analysis/LevelPlot.h"

#include <QDialog>

// Each dialog puts level boxes above a plot control and keeps the two in step: box edits go to the
// control, which holds the current levels until accept copies them into the record. The record is
// held by reference and must outlive the dialog.
class CRangeCtrl;
class CThresholdCtrl;
class QLineEdit;
class QPushButton;

class CRangeDlg : public QDialog {
public:
    CRangeDlg(RangeDialogData& data, QWidget* parent = nullptr);
    CRangeCtrl* control() const { return m_ctrl; }
    QLineEdit* lowEdit() const { return m_low; }
    QLineEdit* highEdit() const { return m_high; }
    void accept() override;
    void OnReset();
    void OnBestFit();

private:
    void OnEdit(bool isLow);
    RangeDialogData& m_data;
    QLineEdit* m_low;
    QLineEdit* m_high;
    CRangeCtrl* m_ctrl;
    // False until the constructor ends; OnEdit ignores text changes before then.
    bool m_ready = false;
};

class CThresholdDlg : public QDialog {
public:
    CThresholdDlg(ThresholdDialogData& data, QWidget* parent = nullptr);
    CThresholdCtrl* control() const { return m_ctrl; }
    QLineEdit* edit() const { return m_edit; }
    void accept() override;
    void OnBestFit();

private:
    void OnEdit();
    ThresholdDialogData& m_data;
    QLineEdit* m_edit;
    CThresholdCtrl* m_ctrl;
    bool m_ready = false;
};
