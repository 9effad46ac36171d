// The clip amounts of Auto Level and Auto Contrast: four fractions of the pixels, kept in the
// image operations' settings.
#pragma once

#include <QDialog>

#include <array>

class CNumEdit;
class QPushButton;

class CAutoClippingDlg : public QDialog {
public:
    explicit CAutoClippingDlg(QWidget* parent = nullptr);

    // The edits in order: level low, level high, contrast low, contrast high.
    CNumEdit* edit(int index) const { return m_edits[size_t(index)]; }
    QPushButton* okButton() const { return m_ok; }
    // OK: every edit must hold a fraction of 0..0.0999; then the four are stored.
    void accept() override;

private:
    std::array<CNumEdit*, 4> m_edits{};
    QPushButton* m_ok = nullptr;
};
