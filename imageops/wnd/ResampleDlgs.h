// The dialogs of a rotation by any angle and of a new image size, with the interpolation
// each keeps in the image operations' settings.
#pragma once

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Rotate": an angle in degrees, clockwise or counter-clockwise, bilinear or bicubic.
class CRotateDlg : public QDialog {
public:
    CRotateDlg(int32_t quality, QWidget* parent = nullptr);
    int32_t direction() const { return m_direction; } // 1 clockwise, -1 counter-clockwise
    int32_t quality() const { return m_quality; }     // 0 bilinear, 1 bicubic
    float angle() const { return m_angle; }

    QLineEdit* angleEdit() const { return m_edit; }
    QRadioButton* clockwise() const { return m_cw; }
    QRadioButton* counterClockwise() const { return m_ccw; }
    QComboBox* qualityBox() const { return m_combo; }
    QPushButton* okButton() const { return m_ok; }
    // OK: the angle must be a number; the quality is stored for the next time.
    void accept() override;

private:
    int32_t m_direction = 1;
    int32_t m_quality;
    float m_angle = 0;
    QLineEdit* m_edit;
    QRadioButton* m_cw;
    QRadioButton* m_ccw;
    QComboBox* m_combo;
    QPushButton* m_ok = nullptr;
};

// "Image Size": a new width and height, kept in proportion when asked, and the resampling.
class CScaleDlg : public QDialog {
public:
    CScaleDlg(int32_t width, int32_t height, int32_t method, QWidget* parent = nullptr);
    int32_t newWidth() const { return m_width; }
    int32_t newHeight() const { return m_height; }
    int32_t method() const { return m_method; } // 0 bilinear, 1 bicubic

    QLineEdit* widthEdit() const { return m_widthEdit; }
    QLineEdit* heightEdit() const { return m_heightEdit; }
    QCheckBox* proportions() const { return m_keep; }
    QComboBox* methodBox() const { return m_combo; }
    QPushButton* resetButton() const { return m_reset; }
    QPushButton* okButton() const { return m_ok; }
    // OK: height, then width, must be 1..65534; the method is stored for the next time.
    void accept() override;

private:
    void OnWidthChanged();
    void OnHeightChanged();
    void UpdateOk();

    bool m_ready = false;
    bool m_updating = false;
    bool m_keepProportions = true;
    double m_ratio;
    int32_t m_width;
    int32_t m_height;
    int32_t m_initialWidth;
    int32_t m_initialHeight;
    int32_t m_method;
    QLineEdit* m_widthEdit;
    QLineEdit* m_heightEdit;
    QCheckBox* m_keep;
    QComboBox* m_combo;
    QPushButton* m_reset;
    QPushButton* m_ok = nullptr;
};
