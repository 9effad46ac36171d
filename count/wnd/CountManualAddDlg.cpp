/*
 * Builds the form for a new mark category and keeps its answers until the caller reads them. The
 * shape list paints its icons with the polygons of the manual count module, so a row number
 * doubles as the shape number. The constructor preselects the size and shape stored in the
 * profile, and accept() copies the widgets into the members and stores both again. The getters for
 * name, size and shape therefore hold the user's answers only after the dialog was accepted.
 */
#include "count/wnd/CountManualAddDlg.h"

#include "count/CountPalette.h"
#include "count/ManualCount.h"
#include "image/ImageServices.h"
#include "platform/i18n/I18n.h"
#include "platform/win/ScreenDpi.h"
#include "ui/widgets/ColorButton.h"
#include "ui/widgets/ColorPopupMenu.h"
#include "ui/widgets/DialogLayout.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace {

const QString ManualAddSection = QStringLiteral("CountManual");

// The figure of a shape on a square icon, as the marks draw it.
QIcon ShapeIcon(int32_t shape, int side, const QColor& colour)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // A pen of width 0 is cosmetic in Qt: the outline stays one pixel wide at every icon size.
    painter.setPen(QPen(colour, 0));
    painter.setBrush(colour);
    const QRect box(0, 0, side, side);
    if (shape == 0) {
        painter.fillRect(box, colour);
    } else {
        const std::vector<QPoint> corners = ManualMarkPolygon(shape, box);
        // No corners means a round figure. Its box is one pixel smaller because the outline would
        // otherwise fall outside the right and bottom edges of the pixmap.
        if (corners.empty())
            painter.drawEllipse(box.adjusted(0, 0, -1, -1));
        else
            painter.drawPolygon(corners.data(), int(corners.size()));
    }
    return QIcon(pixmap);
}

} // namespace

CComboBoxCountManualShape::CComboBoxCountManualShape(QWidget* parent) : QComboBox(parent)
{
    SetControlId(this, 1639);
    const char* names[] = {"Square",    "Circle",    "Triangle0", "Triangle1",
                           "Triangle2", "Triangle3", "Diamond"};
    // Rounded down to an even side of at least 8: a text height of 17 less a scaled 2 gives 15,
    // and 15 / 2 * 2 is 14.
    const int side = std::max(8, fontMetrics().height() - ScaleDpiY(2)) / 2 * 2;
    setIconSize(QSize(side, side));
    for (int32_t i = 0; i < 7; ++i)
        addItem(ShapeIcon(i, side, palette().color(QPalette::WindowText)),
                QString::fromLatin1(names[i]));
}

CCountManualAddDlg::CCountManualAddDlg(COLORREF defaultColour, QWidget* parent)
    : QDialog(parent), m_color(defaultColour)
{
    setWindowTitle(QStringLiteral("Add"));
    auto* form = new QFormLayout(this);
    m_edit = new QLineEdit(this);
    SetControlId(m_edit, 1039);
    m_colorButton = new CColorButton(defaultColour, this);
    SetControlId(m_colorButton, 1071);
    m_colorButton->SetPalette(CountColorPalette());
    m_colorButton->SetColor(CLR_NONE);
    m_sizes = new QComboBox(this);
    SetControlId(m_sizes, 1143);
    for (const char* key : {"ids_smallest", "ids_smaller", "ids_small", "ids_medium", "ids_large",
                            "ids_larger", "ids_largest"})
        m_sizes->addItem(i18n_string(QString::fromLatin1(key)));
    m_shapes = new CComboBoxCountManualShape(this);
    // Stored values are clamped before they select a row. Sizes count from 1 and rows from 0, so
    // the default size 3 selects row 2, "ids_small".
    m_size = ClampManualMarkSize(ImageProfileInt(ManualAddSection, QStringLiteral("size"), 3));
    m_shape = ClampManualMarkShape(ImageProfileInt(ManualAddSection, QStringLiteral("shape"), 0));
    m_sizes->setCurrentIndex(m_size - 1);
    m_shapes->setCurrentIndex(m_shape);
    form->addRow(QStringLiteral("Type:"), m_edit);
    form->addRow(QStringLiteral("Color:"), m_colorButton);
    form->addRow(QStringLiteral("Size:"), m_sizes);
    form->addRow(QStringLiteral("Shape:"), m_shapes);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    i18n_dialog(this, QStringLiteral("IDD_COUNT_MANUAL_ADD"));
}

void CCountManualAddDlg::accept()
{
    // The members are filled before QDialog::accept() ends exec(). A cancelled dialog never gets
    // here and leaves the stored size and shape as they were.
    m_name = m_edit->text().trimmed();
    m_color = m_colorButton->GetShownColor();
    m_size = ClampManualMarkSize(m_sizes->currentIndex() + 1);
    m_shape = ClampManualMarkShape(m_shapes->currentIndex());
    ImageWriteProfileInt(ManualAddSection, QStringLiteral("size"), m_size);
    ImageWriteProfileInt(ManualAddSection, QStringLiteral("shape"), m_shape);
    QDialog::accept();
}
