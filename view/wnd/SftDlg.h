// CSftDlg: the reminder shown when the chosen format cannot hold the image's measurements.
#pragma once

#include <QDialog>

#include <cstdint>

class QLabel;

class CSftDlg : public QDialog {
public:
    CSftDlg(uint32_t blobSize, QWidget* parent = nullptr);
    // 1 Continue (save without measurements), 2 Cancel, 3 Reselect; 0 before an answer.
    int answer() const { return m_answer; }
    // The explanation with the list of formats that hold measurements.
    QString explanation() const;

    void accept() override;
    void reject() override;
    void Reselect();

private:
    uint32_t m_blobSize;
    int m_answer = 0;
    QLabel* m_text;
};

// The lines listing the formats that can hold a blob of that size, each "\n    Name (*.ext)".
QString MeasurementFormatList(uint32_t blobSize);
