// The pseudo-colour dialog.
#include "analysis/widgets/PseudoColorDlg.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Keeps a button's face equal to the gradient end it stands for. The constructor calls it for the
// initial colours, and SetStartColor and SetEndColor after a change.
void Paint(QPushButton* b, GradientColour c)
{
    b->setStyleSheet(
        QStringLiteral("background: rgb(%1,%2,%3)").arg(c.red).arg(c.green).arg(c.blue));
}

} // namespace

CVuzevGradient::CVuzevGradient(QWidget* parent) : QWidget(parent)
{
    // At 256 pixels wide, paintEvent asks BuildGradient for 256 colours, one per pixel column.
    setFixedSize(256, 20);
}

void CVuzevGradient::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const std::vector<GradientColour> c = BuildGradient(startColor, endColor, width());
    // The second bound keeps the index inside the vector should BuildGradient return fewer colours
    // than the strip has columns.
    for (int x = 0; x < width() && x < int(c.size()); ++x) {
        p.setPen(QColor(c[size_t(x)].red, c[size_t(x)].green, c[size_t(x)].blue));
        p.drawLine(x, 0, x, height() - 1);
    }
}

// m_image refers to the caller's own pointer, which must outlive the dialog. Apply and reject
// replace the DIB behind it, so a raw pointer taken earlier from it must not be kept.
CPseudoColorDlg::CPseudoColorDlg(PackedDibPtr& image, std::function<void()> refresh,
                                 QWidget* parent)
    : QDialog(parent), m_image(image), m_refresh(std::move(refresh))
{
    setWindowTitle(QStringLiteral("Pseudo Color"));
    setObjectName(QStringLiteral("IDD_PSEUDOCOLOR"));
    m_start = new QPushButton(this);
    m_end = new QPushButton(this);
    m_start->setFixedSize(50, 20);
    m_end->setFixedSize(50, 20);
    m_gradient = new CVuzevGradient(this);
    Paint(m_start, m_gradient->startColor);
    Paint(m_end, m_gradient->endColor);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(m_start);
    row->addWidget(m_gradient);
    row->addWidget(m_end);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPseudoColorDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    auto pick = [this](bool start) {
        const GradientColour c = start ? m_gradient->startColor : m_gradient->endColor;
        const QColor chosen = QColorDialog::getColor(QColor(c.red, c.green, c.blue), this);
        // A cancelled colour picker returns an invalid colour; the old end colour then stays.
        if (!chosen.isValid())
            return;
        const GradientColour g{uint8_t(chosen.red()), uint8_t(chosen.green()),
                               uint8_t(chosen.blue())};
        start ? SetStartColor(g) : SetEndColor(g);
    };
    connect(m_start, &QPushButton::clicked, this, [pick] { pick(true); });
    connect(m_end, &QPushButton::clicked, this, [pick] { pick(false); });
    // The backup has to be taken before the first Apply, which already recolours the image with
    // the default gradient.
    m_backup = CopyDib(m_image.get());
    Apply();
}

void CPseudoColorDlg::Apply()
{
    if (!m_backup)
        return;
    // Every change starts again from the image as it came, so palettes never accumulate.
    m_image = CopyDib(m_backup.get());
    ApplyPseudoPalette(m_image.get(), m_gradient->startColor, m_gradient->endColor);
    if (m_refresh)
        m_refresh();
}

// The colour must be stored in the gradient before Apply runs, because Apply reads both ends from
// there.
void CPseudoColorDlg::SetStartColor(GradientColour c)
{
    m_gradient->startColor = c;
    Paint(m_start, c);
    m_gradient->update();
    Apply();
}

void CPseudoColorDlg::SetEndColor(GradientColour c)
{
    m_gradient->endColor = c;
    Paint(m_end, c);
    m_gradient->update();
    Apply();
}

// Cancel, Escape and closing the window end up here. The image becomes a fresh copy of the backup,
// and the view is refreshed before the dialog closes.
void CPseudoColorDlg::reject()
{
    if (m_backup)
        m_image = CopyDib(m_backup.get());
    if (m_refresh)
        m_refresh();
    QDialog::reject();
}
