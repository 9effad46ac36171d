// The rotate and image size dialogs.
#include "imageops/wnd/ResampleDlgs.h"

#include "imageops/ImageOpsKey.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"
#include "ui/widgets/FieldRefusal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Two dialogs that collect numbers and an interpolation choice and offer them through getters once
// OK has accepted them. Clicks and edits update members or the OK button as the user works;
// accept() then reads the text again, keeps the dialog open when a number is unusable, and
// otherwise stores the interpolation and closes. In the size dialog the two edits drive each other
// through a ratio fixed at construction, and flags and signal blockers stop one program-made
// change from setting off another. Both dialogs share the combo box built here, whose index (0
// bilinear, 1 bicubic) is itself the stored value.
QComboBox* InterpolationBox(QWidget* parent, int id, int32_t current)
{
    auto* combo = new QComboBox(parent);
    SetControlId(combo, id);
    combo->addItem(i18n_string(QStringLiteral("ids_bilinear")));
    combo->addItem(i18n_string(QStringLiteral("ids_bicubic")));
    combo->setCurrentIndex(current == 1 ? 1 : 0);
    return combo;
}

// OK and Cancel; OK goes through the dialog's own (virtual) accept.
QPushButton* AddOkCancel(QDialog* dialog, QVBoxLayout* layout)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    SetControlId(ok, IDOK);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog] { dialog->accept(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, [dialog] { dialog->reject(); });
    layout->addWidget(buttons);
    return ok;
}

} // namespace

// Any quality other than 1 becomes 0. m_quality is declared before m_combo in the class, so the
// combo box is built from the corrected value.
CRotateDlg::CRotateDlg(int32_t quality, QWidget* parent)
    : QDialog(parent), m_quality(quality == 1 ? 1 : 0), m_edit(new QLineEdit(this)),
      m_cw(new QRadioButton(QStringLiteral("CW"), this)),
      m_ccw(new QRadioButton(QStringLiteral("CCW"), this)),
      m_combo(InterpolationBox(this, 1051, m_quality))
{
    setWindowTitle(QStringLiteral("Rotate"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    SetControlId(m_edit, 1547);
    SetControlId(m_cw, 1171);
    SetControlId(m_ccw, 1176);
    m_edit->setText(QStringLiteral("0"));
    grid->addWidget(new QLabel(QStringLiteral("Degree:"), this), 0, 0);
    grid->addWidget(m_edit, 0, 1);
    grid->addWidget(m_cw, 1, 0);
    grid->addWidget(m_ccw, 1, 1);
    grid->addWidget(m_combo, 2, 0, 1, 2);
    layout->addLayout(grid);
    m_ok = AddOkCancel(this, layout);
    i18n_dialog(this, QStringLiteral("IDD_ROTATE"));
    m_cw->setChecked(true);
    // The "0" was set before textChanged is connected below, so OK stays disabled until the user
    // clicks a direction or edits the angle. Choosing another interpolation alone does not enable
    // it.
    m_ok->setEnabled(false);
    // clicked also comes when the button is already checked, so clicking CW at the start confirms
    // the preset direction and enables OK.
    connect(m_cw, &QRadioButton::clicked, this, [this] {
        m_direction = 1;
        m_ok->setEnabled(true);
    });
    connect(m_ccw, &QRadioButton::clicked, this, [this] {
        m_direction = -1;
        m_ok->setEnabled(true);
    });
    // Any change enables OK, even one that empties the field; whether the text is a number is
    // judged only in accept().
    connect(m_edit, &QLineEdit::textChanged, this, [this] { m_ok->setEnabled(true); });
    connect(m_combo, &QComboBox::activated, this, [this](int i) { m_quality = i; });
}

void CRotateDlg::accept()
{
    const std::optional<double> typed = ParseDecimal(m_edit->text());
    const float angle = typed ? float(*typed) : 0.0f;
    if (!typed || !std::isfinite(angle)) {
        m_edit->setFocus();
        ShowDialogMessage(this, MsgIcon::Exclamation,
                          RefusedNumberText(m_edit->text(),
                                            i18n_string(QStringLiteral("ids_inputv"))));
        return;
    }
    // Reached only with a usable angle, so a refused OK or a Cancel leaves both m_angle and the
    // stored quality as they were.
    m_angle = angle;
    WriteRotateQuality(m_quality);
    QDialog::accept();
}

// m_ratio is height over width, 0.75 for 800 x 600, and is never recomputed, so rounding in later
// edits does not build up in it. A width of 0 or less gives 1.0 instead of a division by zero.
// Unlike the rotate dialog, any method other than 0 becomes 1.
CScaleDlg::CScaleDlg(int32_t width, int32_t height, int32_t method, QWidget* parent)
    : QDialog(parent), m_ratio(width > 0 ? double(height) / width : 1.0), m_width(width),
      m_height(height), m_initialWidth(width), m_initialHeight(height),
      m_method(method == 0 ? 0 : 1), m_widthEdit(new QLineEdit(this)),
      m_heightEdit(new QLineEdit(this)),
      m_keep(new QCheckBox(QStringLiteral("Constrain Proportions"), this)),
      m_combo(InterpolationBox(this, 1153, m_method)),
      m_reset(new QPushButton(QStringLiteral("Reset"), this))
{
    setWindowTitle(QStringLiteral("Image Size"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    SetControlId(m_widthEdit, 1006);
    SetControlId(m_heightEdit, 1545);
    SetControlId(m_keep, 1546);
    SetControlId(m_reset, 1019);
    // Every key stays as typed (OK refuses what is no whole number): a dropped key would make
    // another size of the rest, "500,5" becoming 5005.
    for (QLineEdit* e : {m_widthEdit, m_heightEdit})
        e->setMaxLength(5);
    grid->addWidget(new QLabel(QStringLiteral("Width"), this), 0, 0);
    grid->addWidget(m_widthEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Height"), this), 1, 0);
    grid->addWidget(m_heightEdit, 1, 1);
    grid->addWidget(m_keep, 2, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Scale method"), this), 3, 0);
    grid->addWidget(m_combo, 3, 1);
    grid->addWidget(m_reset, 4, 1);
    layout->addLayout(grid);
    m_ok = AddOkCancel(this, layout);
    i18n_dialog(this, QStringLiteral("IDD_SCALE"));

    // The edits are filled before their signals are connected, so the starting size does not run
    // the handlers.
    m_widthEdit->setText(QString::number(width));
    m_heightEdit->setText(QString::number(height));
    m_keep->setChecked(true);
    m_ok->setEnabled(false);
    connect(m_widthEdit, &QLineEdit::textChanged, this, [this] { OnWidthChanged(); });
    connect(m_heightEdit, &QLineEdit::textChanged, this, [this] { OnHeightChanged(); });
    // clicked comes from the user and not from setChecked, so m_keepProportions, which starts true
    // like the box, flips in step with it.
    connect(m_keep, &QCheckBox::clicked, this, [this] {
        if (!m_ready)
            return;
        m_keepProportions = !m_keepProportions;
        if (m_keepProportions) {
            // Switching the proportions back on keeps the width and replaces the height: 400 x 500
            // from an 800 x 600 start becomes 400 x 300. The blocker keeps OnHeightChanged from
            // working the width out again from the truncated height.
            m_height = int32_t(m_width * m_ratio);
            const QSignalBlocker block(m_heightEdit);
            m_heightEdit->setText(QString::number(m_height));
            m_ok->setEnabled(true);
        }
    });
    connect(m_reset, &QPushButton::clicked, this, [this] {
        m_width = m_initialWidth;
        m_height = m_initialHeight;
        // Both edits are blocked so that restoring one cannot recompute the other. OK is disabled
        // by hand because UpdateOk does not run; the check box and the method keep their state.
        const QSignalBlocker a(m_widthEdit), b(m_heightEdit);
        m_widthEdit->setText(QString::number(m_width));
        m_heightEdit->setText(QString::number(m_height));
        m_ok->setEnabled(false);
    });
    connect(m_combo, &QComboBox::activated, this, [this](int i) { m_method = i; });
    m_ready = true;
}

void CScaleDlg::UpdateOk()
{
    // Compares the stored numbers, not the text. Text that does not parse leaves those numbers
    // alone, so OK then follows the last size that could be read.
    m_ok->setEnabled(m_width != m_initialWidth || m_height != m_initialHeight);
}

void CScaleDlg::OnWidthChanged()
{
    if (!m_ready || m_updating)
        return;
    // setText on the other edit calls its handler at once, and this flag makes that handler
    // return. Without it a typed width of 401 at ratio 0.75 would give height 300 (from 300.75),
    // which would turn the width into 400 under the user's cursor.
    m_updating = true;
    const std::optional<int64_t> w = ParseWholeNumber(m_widthEdit->text());
    if (w && *w >= 0 && *w <= INT32_MAX) {
        m_width = int32_t(*w);
        if (m_keepProportions) {
            m_height = int32_t(m_width * m_ratio);
            m_heightEdit->setText(QString::number(m_height));
        }
    }
    UpdateOk();
    m_updating = false;
}

void CScaleDlg::OnHeightChanged()
{
    if (!m_ready || m_updating)
        return;
    m_updating = true;
    const std::optional<int64_t> h = ParseWholeNumber(m_heightEdit->text());
    if (h && *h >= 0 && *h <= INT32_MAX) {
        m_height = int32_t(*h);
        // An image of height 0 has ratio 0, and the test avoids dividing by it. Otherwise the
        // height leads: 450 at ratio 0.75 gives a width of 600.
        if (m_keepProportions && m_ratio > 0) {
            m_width = int32_t(m_height / m_ratio);
            m_widthEdit->setText(QString::number(m_width));
        }
    }
    UpdateOk();
    m_updating = false;
}

void CScaleDlg::accept()
{
    // A number with a separator or an exponent is told first, in the field it was typed in: the
    // other size may have followed its first digits ("1" of "1.000" making the height 0), and
    // the range said of that one would hide why the typed one was refused.
    for (QLineEdit* e : {m_widthEdit, m_heightEdit}) {
        if (RefuseNotWholeNumber(this, e, MsgIcon::Exclamation))
            return;
    }
    for (QLineEdit* e : {m_heightEdit, m_widthEdit}) {
        // The text is parsed again because the change handlers skip what they cannot read, so
        // m_width and m_height may still hold an earlier size.
        const std::optional<int64_t> v = ParseWholeNumber(e->text());
        if (!v || *v <= 0 || *v >= 65535) {
            // The same message serves both fields, so the focus and the selection show which one
            // was refused.
            e->setFocus();
            e->selectAll();
            ShowDialogMessage(this, MsgIcon::Exclamation,
                              i18n_string(QStringLiteral("ids_pdinvalidheight")));
            return;
        }
        (e == m_heightEdit ? m_height : m_width) = int32_t(*v);
    }
    WriteScaleMethod(m_method);
    QDialog::accept();
}
