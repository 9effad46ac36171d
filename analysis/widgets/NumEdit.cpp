// Numeric edit and its spin control.
#include "analysis/widgets/NumEdit.h"

#include "analysis/NumEditRules.h"
#include "platform/i18n/NumberText.h"
#include "ui/widgets/DialogMessages.h"

#include <QKeyEvent>
#include <QTimer>

// Keeps a line edit's text a number within a float range and steps it from spin arrows. A typed
// character goes into the edit first and is validated afterwards; a text that fails is replaced
// through SetValue, the path by which this code writes text. The spin control stores no number of
// its own: it passes values, range and step to its buddy edit, and its arrow position serves only
// to deliver steps.
CNumEdit::CNumEdit(QWidget* parent) : QLineEdit(parent) {}

void CNumEdit::GetRange(float& minimum, float& maximum) const
{
    minimum = m_minimum;
    maximum = m_maximum;
}

// The text is not checked again: with 50 shown and a new range of 0 to 10, GetValue returns 0
// until the text changes.
void CNumEdit::SetRange(float minimum, float maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
}

void CNumEdit::report(int32_t code, const QString& text) const
{
    // A number refused only for a point that could be a thousands mark says so.
    if (m_showErrors && (code == NUM_OUT_OF_RANGE || code == NUM_NOT_A_NUMBER))
        ShowTitledMessage(const_cast<CNumEdit*>(this), MsgIcon::Stop, windowTitle(),
                          code == NUM_NOT_A_NUMBER
                              ? RefusedNumberText(text, NumValidationMessage(code))
                              : NumValidationMessage(code));
}

int32_t CNumEdit::ValidateText(const QString& text) const
{
    const int32_t code = ValidateNumberText(text, m_minimum, m_maximum);
    report(code, text);
    return code;
}

int32_t CNumEdit::Validate() const
{
    return ValidateText(text());
}

float CNumEdit::GetValue() const
{
    float value = m_minimum;
    const int32_t code = ValidateNumberText(text(), m_minimum, m_maximum, &value);
    if (code != NUM_VALID) {
        report(code, text());
        return m_minimum;
    }
    return value;
}

QString CNumEdit::GetFormatString(float x)
{
    m_decimals = GrowDecimals(m_decimals, x);
    return NumFormatString(m_decimals);
}

bool CNumEdit::SetValue(float x)
{
    if (x < m_minimum || x > m_maximum)
        return false;
    m_decimals = GrowDecimals(m_decimals, x);
    setText(FormatNumber(x, m_decimals));
    m_startValue = x;
    return true;
}

void CNumEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    float value = 0;
    // An invalid text leaves the earlier start value in place.
    if (ValidateNumberText(text(), m_minimum, m_maximum, &value) == NUM_VALID)
        m_startValue = value;
}

void CNumEdit::ChangeBy(int n)
{
    SetValue(NumChangeBy(GetValue(), n, m_delta, m_minimum, m_maximum));
}

void CNumEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    // Backspace, Delete and shortcuts go straight to the edit unchecked, so the text may become
    // empty or leave the range.
    const bool character = !typed.isEmpty() && typed[0].isPrint() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!character) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (m_dropping) { // the rest of a burst after a refused character
        event->accept();
        return;
    }
    if (typed == QLatin1String(" ")) {
        event->accept();
        return;
    }
    // Read before the edit changes; used when there is no start value or the range no longer
    // admits it.
    const float before = GetValue();
    QLineEdit::keyPressEvent(event);
    float now = 0;
    const int32_t code = ValidateNumberText(text(), m_minimum, m_maximum, &now);
    if (code == NUM_VALID) {
        m_decimals = GrowDecimals(m_decimals, now); // the text stays as typed
        return;
    }
    // A sign alone may stand, as digits can still follow it.
    if (code == NUM_LONE_SIGN)
        return;
    report(code, text());
    // Starting at 7 in a range of 0 to 100, typing 1, 5, 0 over the selected text brings back 7,
    // not 15.
    if (!m_startValue || !SetValue(*m_startValue))
        SetValue(before);
    selectAll();
    // The restored text is selected, so further characters already queued would replace it; they
    // are dropped until the event loop runs the timer.
    m_dropping = true;
    QTimer::singleShot(0, this, [this] { m_dropping = false; });
}

CNumSpinCtrl::CNumSpinCtrl(QWidget* parent) : CSpinButtonCtrl(parent)
{
    SetRange32(0, NumSpinRange);
    CSpinButtonCtrl::SetPos(NumSpinRest);
}

CNumEdit* CNumSpinCtrl::GetBuddyEdit() const
{
    return dynamic_cast<CNumEdit*>(GetBuddy());
}

void CNumSpinCtrl::SetDelta(float delta)
{
    if (CNumEdit* edit = GetBuddyEdit())
        edit->SetDelta(delta);
}

float CNumSpinCtrl::GetDelta() const
{
    const CNumEdit* edit = GetBuddyEdit();
    return edit ? edit->GetDelta() : 0;
}

void CNumSpinCtrl::SetBuddyEdit(QLineEdit* edit)
{
    SetBuddy(edit);
    if (CNumEdit* num = GetBuddyEdit())
        num->SetValue(0);
}

void CNumSpinCtrl::GetRange(float& minimum, float& maximum) const
{
    minimum = maximum = 0;
    if (const CNumEdit* edit = GetBuddyEdit())
        edit->GetRange(minimum, maximum);
}

void CNumSpinCtrl::SetRange(float minimum, float maximum)
{
    SetRange32(0, NumSpinRange);
    if (CNumEdit* edit = GetBuddyEdit())
        edit->SetRange(minimum, maximum);
}

float CNumSpinCtrl::GetPos() const
{
    const CNumEdit* edit = GetBuddyEdit();
    return edit ? edit->GetValue() : 0;
}

void CNumSpinCtrl::SetPos(float x)
{
    // The qualified call sets the arrow position; the unqualified name would be this float
    // version.
    CSpinButtonCtrl::SetPos(NumSpinRest);
    if (CNumEdit* edit = GetBuddyEdit())
        edit->SetValue(x);
}

void CNumSpinCtrl::OnDeltaPos(int delta)
{
    // The arrow position is kept apart from the value, which steps from the buddy's GetValue; an
    // invalid text therefore steps from the minimum.
    const int pos = NumSpinPosition(CSpinButtonCtrl::GetPos(), delta);
    CSpinButtonCtrl::SetPos(pos + delta);
    CNumEdit* edit = GetBuddyEdit();
    if (!edit)
        return;
    float minimum = 0, maximum = 0;
    edit->GetRange(minimum, maximum);
    edit->SetValue(NumChangeBy(edit->GetValue(), delta, edit->GetDelta(), minimum, maximum));
}
