// The numeric boxes with their arrows.
#include "imageops/wnd/NumberBox.h"

#include "platform/i18n/NumberText.h"
#include "ui/widgets/FieldRefusal.h"
#include "ui/widgets/ValidateIntRange.h"

#include <QFocusEvent>
#include <QHBoxLayout>

namespace {

// The arrows report their clicks to the box.
class NotifyingSpin : public CSpinButtonCtrl {
public:
    NotifyingSpin(CNumberBox* box, QWidget* parent) : CSpinButtonCtrl(parent), m_box(box) {}

protected:
    void OnDeltaPos(int delta) override
    {
        CSpinButtonCtrl::OnDeltaPos(delta);
        if (m_box->onSpin)
            m_box->onSpin();
    }

private:
    CNumberBox* m_box;
};

// The edit reports the loss of its focus to the box. What the box cannot hold (a number with a
// separator or an exponent, one outside the range, nothing, letters) is refused then with a word
// and the text the edit held before comes back, before the page takes the value.
class FocusEdit : public QLineEdit {
public:
    FocusEdit(CNumberBox* box, QWidget* parent) : QLineEdit(parent), m_box(box) {}

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QLineEdit::focusInEvent(event);
        if (refusal().isEmpty())
            m_before = text();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QLineEdit::focusOutEvent(event);
        const bool moved = event->reason() != Qt::ActiveWindowFocusReason &&
                           event->reason() != Qt::PopupFocusReason;
        if (moved) {
            if (const QString why = refusal(); !why.isEmpty()) {
                setText(m_before);
                SayFieldRefusal(this, why);
            }
        }
        if (m_box->onFocusOut)
            m_box->onFocusOut();
    }

private:
    QString refusal() const
    {
        const QString typed = text().trimmed();
        if (m_box->refusesOutsideRangeOnLeave)
            return WholeNumberRefusal(typed, m_box->min(), m_box->max());
        return IsNumberWithSeparatorOrExponent(typed) ? RefusedWholeNumberText(typed, {}) : QString();
    }

    CNumberBox* m_box;
    QString m_before;
};

} // namespace

CNumberBox::CNumberBox(int32_t min, int32_t max, QWidget* parent)
    : QWidget(parent), m_edit(new FocusEdit(this, this)), m_spin(new NotifyingSpin(this, this)),
      m_min(min), m_max(max)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_spin);
    m_edit->setMaximumWidth(72);
    // The arrows are as tall as the edit, wherever a layout stretches the row.
    m_spin->setFixedHeight(m_edit->sizeHint().height());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_spin->SetBuddy(m_edit);
    SetRange(min, max);
}

void CNumberBox::SetRange(int32_t min, int32_t max)
{
    m_min = min;
    m_max = max;
    m_spin->SetRange32(min, max);
}

void CNumberBox::SetValue(int32_t value)
{
    m_edit->setText(QString::number(value));
    m_spin->SetPos(value);
}

bool CNumberBox::Validate(QWidget* dialog, int32_t& value) const
{
    return ValidateIntRange(dialog, m_edit, m_min, m_max, value);
}
