// The Range and Binary dialogs.
#include "analysis/widgets/LevelDialogs.h"

#include "analysis/widgets/LevelPlotCtrl.h"
#include "platform/i18n/NumberText.h"
#include "platform/win/ScreenDpi.h"
#include "ui/widgets/FieldRefusal.h"
#include "ui/widgets/WholeNumberSpinBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <optional>

namespace {

// A level box that lets a value past 255 stand while it is typed, so that its dialog sees the
// entry and refuses it, and that remembers the level it showed when the user began to type
// (the first key since it took the focus): a refused entry puts that level back, not the part
// typed before the refused digit.
class LevelSpinBox : public WholeNumberSpinBox {
public:
    explicit LevelSpinBox(QWidget* parent) : WholeNumberSpinBox(parent)
    {
        // Each key counts as it is typed, as the dialogs read the level.
        setKeyboardTracking(true);
        findChild<QLineEdit*>()->installEventFilter(this);
    }
    int TypedFrom(int current) const { return m_start.value_or(current); }

protected:
    // Keys reach the box itself (it hands them on to its edit directly) or, from a program,
    // the edit: both are watched.
    void keyPressEvent(QKeyEvent* event) override
    {
        Watch(event);
        WholeNumberSpinBox::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override
    {
        m_start.reset();
        WholeNumberSpinBox::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        m_start.reset();
        WholeNumberSpinBox::focusOutEvent(event);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            m_start.reset();
        else if (event->type() == QEvent::KeyPress)
            Watch(event);
        return WholeNumberSpinBox::eventFilter(watched, event);
    }

private:
    void Watch(QEvent* event)
    {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        if (!m_start && !typed.isEmpty() && typed[0].isPrint())
            m_start = value();
    }

    std::optional<int> m_start;
};

// The level to put back into a box for a refused entry.
int TypedFrom(const QLineEdit* box, int current)
{
    const auto* spin = dynamic_cast<const LevelSpinBox*>(box->parentWidget());
    return spin ? spin->TypedFrom(current) : current;
}

// Puts the level back into a box whose text is no level; a number typed with a separator or an
// exponent ("2,5", "1e2") is refused with a word, never read as another level.
void PutLevelBack(QLineEdit* box, const QString& typed, int level)
{
    box->setText(QString::number(level));
    if (IsNumberWithSeparatorOrExponent(typed))
        SayNotAWholeNumber(box->parentWidget() ? box->parentWidget() : box);
}

// A three-digit level box with its spin buttons.
QLineEdit* LevelBox(QWidget* parent, QSpinBox** spinOut)
{
    auto* spin = new LevelSpinBox(parent);
    spin->setRange(0, 255);
    spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    QLineEdit* edit = spin->findChild<QLineEdit*>();
    edit->setMaxLength(3);
    *spinOut = spin;
    return edit;
}

} // namespace

CRangeDlg::CRangeDlg(RangeDialogData& data, QWidget* parent) : QDialog(parent), m_data(data)
{
    setWindowTitle(QStringLiteral("Range"));
    setObjectName(QStringLiteral("IDD_RANGE"));
    setSizeGripEnabled(true);
    QSpinBox* lowSpin = nullptr;
    QSpinBox* highSpin = nullptr;
    m_low = LevelBox(this, &lowSpin);
    m_high = LevelBox(this, &highSpin);
    lowSpin->setObjectName(QStringLiteral("low"));
    highSpin->setObjectName(QStringLiteral("high"));
    auto* update = new QPushButton(QStringLiteral("Update"), this);
    auto* reset = new QPushButton(QStringLiteral("Reset"), this);
    auto* bestFit = new QPushButton(QStringLiteral("Best Fit"), this);
    auto* invert = new QPushButton(QStringLiteral("Invert"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    ok->setDefault(true);
    bestFit->setVisible(bool(data.bestFit));
    invert->setVisible(bool(data.invert));
    m_ctrl = new CRangeCtrl(data, m_low, m_high, this);

    auto* top = new QHBoxLayout;
    top->addWidget(lowSpin);
    top->addWidget(highSpin);
    for (QPushButton* b : {update, reset, bestFit, invert, ok, cancel})
        top->addWidget(b);
    top->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_ctrl, 1);
    resize(ScaleDpiX(560), ScaleDpiY(300));

    lowSpin->setValue(data.low);
    highSpin->setValue(data.high);
    m_ctrl->setPlotState(data.singleChannel ? 1 : 4, &data.histograms);
    m_ctrl->UpdateLabels();
    connect(m_low, &QLineEdit::textChanged, this, [this] { OnEdit(true); });
    connect(m_high, &QLineEdit::textChanged, this, [this] { OnEdit(false); });
    connect(update, &QPushButton::clicked, this, [this] {
        if (m_data.update)
            m_data.update(m_data);
    });
    connect(reset, &QPushButton::clicked, this, &CRangeDlg::OnReset);
    connect(bestFit, &QPushButton::clicked, this, &CRangeDlg::OnBestFit);
    connect(invert, &QPushButton::clicked, this, [this] {
        if (m_data.invert)
            m_data.invert(m_data);
    });
    connect(ok, &QPushButton::clicked, this, &CRangeDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CRangeDlg::reject);
    m_ready = true;
}

void CRangeDlg::OnEdit(bool isLow)
{
    if (!m_ready)
        return;
    QLineEdit* box = isLow ? m_low : m_high;
    const std::optional<int> v = ParseLevelBoxText(box->text());
    if (!v)
        return;
    const int current = isLow ? m_ctrl->low() : m_ctrl->high();
    if (*v < 0) {
        const int back = TypedFrom(box, current);
        PutLevelBack(box, box->text(), back);
        if (back != current)
            m_ctrl->SetLevel(isLow, back);
        return;
    }
    m_ctrl->SetLevel(isLow, *v);
}

void CRangeDlg::OnReset()
{
    if (m_ctrl->low() == 0 && m_ctrl->high() == 255)
        return;
    m_ctrl->SetRange(0, 255);
    m_ctrl->UpdateLabels();
    m_data.low = 0;
    m_data.high = 255;
    if (m_data.preview)
        m_data.preview(m_data);
}

void CRangeDlg::OnBestFit()
{
    if (!m_data.bestFit)
        return;
    m_data.bestFit(m_data);
    m_ctrl->SetRange(m_data.low, m_data.high);
    m_ctrl->UpdateLabels();
}

void CRangeDlg::accept()
{
    m_data.low = m_ctrl->low();
    m_data.high = m_ctrl->high();
    QDialog::accept();
}

CThresholdDlg::CThresholdDlg(ThresholdDialogData& data, QWidget* parent)
    : QDialog(parent), m_data(data)
{
    setWindowTitle(QStringLiteral("Binary"));
    setObjectName(QStringLiteral("IDD_THRESHOLD"));
    setSizeGripEnabled(true);
    setMinimumSize(550, 160);
    QSpinBox* spin = nullptr;
    m_edit = LevelBox(this, &spin);
    spin->setObjectName(QStringLiteral("threshold"));
    auto* bestFit = new QPushButton(QStringLiteral("Best Fit"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    ok->setDefault(true);
    bestFit->setVisible(bool(data.automatic));
    m_ctrl = new CThresholdCtrl(data, m_edit, this);
    auto* top = new QHBoxLayout;
    top->addWidget(spin);
    top->addWidget(bestFit);
    top->addStretch(1);
    top->addWidget(ok);
    top->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addWidget(m_ctrl, 1);
    resize(ScaleDpiX(560), ScaleDpiY(300));

    spin->setValue(data.threshold);
    m_ctrl->setPlotState(data.colour ? 4 : 1, &data.histograms);
    m_ctrl->UpdateLabel();
    connect(m_edit, &QLineEdit::textChanged, this, &CThresholdDlg::OnEdit);
    connect(bestFit, &QPushButton::clicked, this, &CThresholdDlg::OnBestFit);
    connect(ok, &QPushButton::clicked, this, &CThresholdDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CThresholdDlg::reject);
    m_ready = true;
    // Opens on the automatic threshold, already previewed.
    OnBestFit();
}

void CThresholdDlg::OnEdit()
{
    if (!m_ready)
        return;
    const std::optional<int> v = ParseLevelBoxText(m_edit->text());
    if (!v)
        return;
    if (*v < 0) {
        const int back = TypedFrom(m_edit, m_ctrl->threshold());
        PutLevelBack(m_edit, m_edit->text(), back);
        if (back != m_ctrl->threshold())
            m_ctrl->SetThreshold(back, true);
        return;
    }
    m_ctrl->SetThreshold(*v, true);
}

void CThresholdDlg::OnBestFit()
{
    if (!m_data.automatic)
        return;
    m_data.automatic(m_data);
    m_ctrl->SetThreshold(m_data.threshold, false);
    m_ctrl->UpdateLabel();
}

void CThresholdDlg::accept()
{
    m_data.threshold = m_ctrl->threshold();
    QDialog::accept();
}
