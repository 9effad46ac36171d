// A numeric edit that keeps its text a valid number within a range, and the spin control that
// steps it.
#pragma once

#include "ui/widgets/SpinButtonCtrl.h"

#include <QLineEdit>

#include <cfloat>
#include <cstdint>
#include <optional>

class CNumEdit : public QLineEdit {
public:
    explicit CNumEdit(QWidget* parent = nullptr);

    virtual void ChangeBy(int n);
    virtual float GetDelta() const { return m_delta; }
    virtual void SetDelta(float delta) { m_delta = delta; }
    virtual void GetRange(float& minimum, float& maximum) const;
    virtual void SetRange(float minimum, float maximum);
    virtual int32_t GetShowErrors() const { return m_showErrors; }
    virtual void SetShowErrors(int32_t show) { m_showErrors = show; }
    // Validation codes of NumEditRules.h; failures show a message box when errors are shown.
    virtual int32_t ValidateText(const QString& text) const;
    virtual int32_t Validate() const;
    // False, and nothing shown, for a value outside the range.
    virtual bool SetValue(float x);
    // The minimum when the text is not a valid number in range.
    virtual float GetValue() const;
    virtual QString GetFormatString(float x);

    uint8_t decimals() const { return m_decimals; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void report(int32_t code, const QString& text) const;

    uint8_t m_decimals = 0;
    int32_t m_showErrors = 0;
    float m_delta = 1;
    float m_minimum = -FLT_MAX;
    float m_maximum = FLT_MAX;
    bool m_dropping = false;
    // The value shown when the user began to type (set by SetValue and on taking the focus): a
    // refused character puts it back, not a value half typed.
    std::optional<float> m_startValue;
};

class CNumSpinCtrl : public CSpinButtonCtrl {
public:
    explicit CNumSpinCtrl(QWidget* parent = nullptr);

    virtual void SetDelta(float delta);
    virtual float GetDelta() const;
    // Makes the edit the buddy; a CNumEdit shows 0.
    virtual void SetBuddyEdit(QLineEdit* edit);
    virtual CNumEdit* GetBuddyEdit() const;
    virtual void GetRange(float& minimum, float& maximum) const;
    // The arrows run 0..1000; the buddy takes the range.
    virtual void SetRange(float minimum, float maximum);
    virtual float GetPos() const;
    virtual void SetPos(float x);

protected:
    void OnDeltaPos(int delta) override;
};
