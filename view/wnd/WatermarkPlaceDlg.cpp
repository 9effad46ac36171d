// Watermark placement dialogs: spin boxes over the library's current offset or angle.
#include "view/wnd/WatermarkPlaceDlg.h"

#include "ui/widgets/DecimalSpinBox.h"
#include "ui/widgets/WholeNumberSpinBox.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace {

// Builds two small dialogs that edit a watermark's offset or angle in spin boxes. Their
// constructors load the starting values, and OkCancel wires the buttons to the dialog's own accept
// and reject. Nothing is applied here: the caller reads x and y, or milliDegrees, from the boxes
// afterwards.
QDialogButtonBox* OkCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

CWatermarkMoveDlg::CWatermarkMoveDlg(int x, int y, int limitX, int limitY, QWidget* parent)
    : QDialog(parent), m_x(new WholeNumberSpinBox(this)), m_y(new WholeNumberSpinBox(this))
{
    setObjectName(QStringLiteral("WatermarkMove"));
    setWindowTitle(QStringLiteral("Move Watermark"));
    // A limit below 1 still leaves the range -1..1. The range must precede setValue, because a
    // spin box starts at 0..99 and would turn -40 into 0.
    m_x->setRange(-std::max(limitX, 1), std::max(limitX, 1));
    m_y->setRange(-std::max(limitY, 1), std::max(limitY, 1));
    m_x->setValue(x);
    m_y->setValue(y);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("X:"), m_x);
    form->addRow(QStringLiteral("Y:"), m_y);
    form->addRow(OkCancel(this));
}

int CWatermarkMoveDlg::x() const
{
    return m_x->value();
}

int CWatermarkMoveDlg::y() const
{
    return m_y->value();
}

CWatermarkRotateDlg::CWatermarkRotateDlg(int milliDegrees, QWidget* parent)
    : QDialog(parent), m_angle(new DecimalSpinBox(this))
{
    setObjectName(QStringLiteral("WatermarkRotate"));
    setWindowTitle(QStringLiteral("Rotate Watermark"));
    m_angle->setRange(0, 359.999);
    m_angle->setDecimals(3);
    m_angle->setWrapping(true);
    m_angle->setSuffix(QStringLiteral("°"));
    // Needs the three decimals set above: 45125 shows as 45.125, which the default two would
    // round.
    m_angle->setValue(milliDegrees / 1000.0);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Angle:"), m_angle);
    form->addRow(OkCancel(this));
}

int CWatermarkRotateDlg::milliDegrees() const
{
    // Rounds because a product just under a whole number would otherwise lose a thousandth when
    // cut to int.
    return std::clamp(int(std::lround(m_angle->value() * 1000)), 0, 359999);
}
