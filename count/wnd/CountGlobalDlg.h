// The program-wide count settings: outline style, approximation, label method and type, holes.
#pragma once

#include "count/CountRecords.h"

#include <QDialog>

class QCheckBox;
class QComboBox;

class CCountGlobalDlg : public QDialog {
public:
    explicit CCountGlobalDlg(QWidget* parent = nullptr);

    // The settings the controls show.
    CountGlobalSettings Settings() const;
    // OK: the settings are taken over and stored in the profile.
    void accept() override;

private:
    QComboBox* m_os = nullptr;
    QComboBox* m_shape = nullptr;
    QComboBox* m_label = nullptr;
    QComboBox* m_labelType = nullptr;
    QCheckBox* m_holes = nullptr;
};
