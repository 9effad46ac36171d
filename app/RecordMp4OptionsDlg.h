// CRecordMp4OptionsDlg: the encoder options of MP4 recordings (quality and speed), opened by the
// record page's "Option..." button.
#pragma once

#include <QDialog>
#include <QStringList>

#include <cstdint>

class QComboBox;
class QSpinBox;

// The encoder speeds 0..5, from the fastest to the most careful.
QStringList Mp4SpeedLabels();

class CRecordMp4OptionsDlg : public QDialog {
public:
    // quality 0..51 and speed 0..5 as the capture library takes them.
    CRecordMp4OptionsDlg(int32_t quality, int32_t speed, QWidget* parent = nullptr);

    int32_t quality() const;
    int32_t speed() const;
    QSpinBox* qualityBox() const { return m_quality; }
    QComboBox* speedList() const { return m_speed; }

private:
    QSpinBox* m_quality;
    QComboBox* m_speed;
};
