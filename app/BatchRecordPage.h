// CBatchRecordDlg: the batch recording page of the astronomy edition's preferences: how many
// recordings a batch makes and the pause between them (BatchRecord\Number, \Inteval).
#pragma once

#include "ui/widgets/PreferencesSheet.h"

#include <functional>

class QLineEdit;
class QSpinBox;

// The two fields as typed: 0 both usable; otherwise the field (1 number, 2 interval) and the
// message key ("ids_integerinvalid" or "ids_outofrange").
struct BatchRecordCheck {
    int field = 0;
    const char* messageKey = nullptr;
    uint32_t number = 0;
    uint32_t interval = 0;
};
BatchRecordCheck CheckBatchRecordFields(const QString& number, const QString& interval);

class CBatchRecordDlg : public CPreferencesPage {
public:
    CBatchRecordDlg(const PreferencesContext& context,
                    std::function<void(const QString& text)> refuse, QWidget* parent = nullptr);
    bool OnApply() override;
    QLineEdit* numberEdit() const { return m_number; }
    QLineEdit* intervalEdit() const { return m_interval; }

private:
    const RegistryProfile* m_profile;
    std::function<void(const QString&)> m_refuse;
    QLineEdit* m_number;
    QLineEdit* m_interval;
};

// Registers the page unless a page of that name is registered already.
void RegisterBatchRecordPage(std::function<void(const QString& text)> refuse);
