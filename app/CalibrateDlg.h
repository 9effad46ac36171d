// The modeless calibration dialog of an image view: a known length along the view's
// calibration line becomes a magnification entry and, on request, the image's pixel scale.
#pragma once

#include "view/CalibrationDialogLink.h"

#include <QDialog>

class CScopeView;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

// Settings\EndPoint: 0 square handles, 1 guides through both ends.
int32_t ReadEndPointStyle();

class CCalibrateDlg : public QDialog, public CalibrationDialogLink {
public:
    explicit CCalibrateDlg(CScopeView* view);
    ~CCalibrateDlg() override;

    void SetMeasuredLine(double x1, double y1, double x2, double y2) override;
    QString FormatCalibration() const override;
    int EndPointStyle() const override { return m_endPointStyle; }

    // The resolution of the current inputs (pixels per metre), -1 on any error; the error
    // shows in the resolution field.
    double ComputeResolution(QString* unitAbbreviation, bool moveFocus);

    QLineEdit* lengthEdit() const { return m_length; }
    QLineEdit* resolutionEdit() const { return m_resolution; }
    QComboBox* unitCombo() const { return m_unit; }
    QComboBox* magnificationCombo() const { return m_magnification; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* applyButton() const { return m_apply; }

    void accept() override; // OK: store the entry
    void reject() override; // Cancel: close

private:
    void OnInputChanged();
    void OnApply();
    void SetEndPointStyle(int32_t style);
    bool AppliesToView() const;
    void Refuse(QWidget* control, const QString& text);

    CScopeView* m_view;
    QLineEdit* m_pixels;
    QLineEdit* m_length;
    QComboBox* m_unit;
    QLineEdit* m_resolution;
    QComboBox* m_magnification;
    QToolButton* m_endPoint;
    QPushButton* m_apply;
    QPushButton* m_ok;
    double m_distance = 0;
    double m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
    int32_t m_endPointStyle = 0;
};
