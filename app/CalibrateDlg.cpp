// The modeless calibration dialog of an image view.
#include "app/CalibrateDlg.h"

#include "app/MagnificationServices.h"
#include "measure/layers/CalibrationMath.h"
#include "measure/layers/LengthUnit.h"
#include "measure/layers/MagnificationTable.h"
#include "measure/shapes/ValueFormat.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/SvgIllustration.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeView.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString CalibrateDlgSection = QStringLiteral("Settings");
constexpr int MaxNameLength = 31;

QString CalibrateDlgText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// The unit box leaves out LengthUnits[0], the pixel unit, so item 0 is LengthUnits[1]. Callers
// rule out -1 (nothing selected) first, as it would give the pixel unit.
const LengthUnit& UnitOfItem(int item)
{
    return LengthUnits[size_t(item + 1)];
}

} // namespace

int32_t ReadEndPointStyle()
{
    const int32_t v = ViewProfileInt(CalibrateDlgSection, QStringLiteral("EndPoint"), 0);
    // Any stored value other than 0 counts as 1, so one of the two menu entries matches whatever
    // the profile holds.
    return v == 0 ? 0 : 1;
}

CCalibrateDlg::CCalibrateDlg(CScopeView* view)
    : QDialog(view, Qt::Tool), m_view(view), m_endPointStyle(ReadEndPointStyle())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Calibrate"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_pixels = new QLineEdit(this);
    m_pixels->setReadOnly(true);
    SetControlId(m_pixels, 1050);
    m_length = new QLineEdit(this);
    SetControlId(m_length, 1041);
    m_unit = new QComboBox(this);
    SetControlId(m_unit, 1143);
    m_resolution = new QLineEdit(this);
    m_resolution->setReadOnly(true);
    SetControlId(m_resolution, 1057);
    m_magnification = new QComboBox(this);
    m_magnification->setEditable(true);
    m_magnification->setInsertPolicy(QComboBox::NoInsert);
    SetControlId(m_magnification, 1147);
    for (const char* item : {"4X", "10X", "20X", "40X", "100X"})
        m_magnification->addItem(QString::fromLatin1(item));
    // No magnification is preselected: the user has to pick or type the name under which the entry
    // is stored.
    m_magnification->setCurrentIndex(-1);
    m_magnification->setEditText(QString());

    auto* lengthRow = new QHBoxLayout;
    lengthRow->addWidget(m_length, 1);
    lengthRow->addWidget(m_unit, 1);
    form->addRow(QStringLiteral("Pixel:"), m_pixels);
    form->addRow(QStringLiteral("Actual Length:"), lengthRow);
    form->addRow(QStringLiteral("Resolution (Pixel/Meter):"), m_resolution);
    form->addRow(QStringLiteral("Magnification:"), m_magnification);
    layout->addLayout(form);
    // How the line is laid and moved; a language with its own picture gets it.
    std::vector<uint32_t> pictures{378};
    if (i18n_current().key.startsWith(QStringLiteral("zh_CN")))
        pictures.insert(pictures.begin(), 479);
    auto* illustration = new SvgIllustration(std::move(pictures), this);
    SetControlId(illustration, 1141);
    layout->addWidget(illustration, 1);

    m_endPoint = new QToolButton(this);
    m_endPoint->setText(QStringLiteral("End Point"));
    m_endPoint->setPopupMode(QToolButton::InstantPopup);
    SetControlId(m_endPoint, 1092);
    auto* menu = new QMenu(m_endPoint);
    QAction* normal = menu->addAction(QStringLiteral("&Normal"));
    QAction* hStyle = menu->addAction(QStringLiteral("&H Style"));
    normal->setCheckable(true);
    hStyle->setCheckable(true);
    // The two entries are checkable but not in an exclusive group, so a click on the checked one
    // would uncheck it. Setting both marks each time the menu opens brings them back in line with
    // m_endPointStyle.
    connect(menu, &QMenu::aboutToShow, this, [this, normal, hStyle] {
        normal->setChecked(m_endPointStyle == 0);
        hStyle->setChecked(m_endPointStyle == 1);
    });
    connect(normal, &QAction::triggered, this, [this] { SetEndPointStyle(0); });
    connect(hStyle, &QAction::triggered, this, [this] { SetEndPointStyle(1); });
    m_endPoint->setMenu(menu);

    auto* buttons = new QDialogButtonBox(this);
    m_apply = buttons->addButton(QStringLiteral("Apply"), QDialogButtonBox::ApplyRole);
    SetControlId(m_apply, 1093);
    m_ok = buttons->addButton(QDialogButtonBox::Ok);
    SetControlId(m_ok, IDOK);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    SetControlId(cancel, IDCANCEL);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_endPoint);
    buttonRow->addWidget(buttons, 1);
    layout->addLayout(buttonRow);
    connect(m_ok, &QPushButton::clicked, this, &CCalibrateDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CCalibrateDlg::reject);
    connect(m_apply, &QPushButton::clicked, this, [this] { OnApply(); });

    // Units from index 1: the pixel unit cannot calibrate anything.
    const int32_t n = CountUnitsInUse();
    for (int32_t k = 1; k < n; ++k) {
        const LengthUnit& u = LengthUnits[size_t(k)];
        m_unit->addItem(
            QStringLiteral("%1 (%2)").arg(UnitText(u.name, std::size(u.name)), UnitSymbol(u)));
    }
    // A current unit below 1 is the pixel unit, which the box does not offer; the unit last used
    // in this dialog takes its place, or unit 4.
    int32_t d = CurrentLengthUnit;
    if (d < 1) {
        d = ViewProfileInt(CalibrateDlgSection, QStringLiteral("Man2DlgCombo"), 4);
        if (d < 1)
            d = 4;
    }
    // Unit index d is item d - 1. With three items and d = 4, d becomes 3 and the last item is
    // selected; an empty box gives -1, no selection.
    d = std::min(d, int32_t(m_unit->count()));
    m_unit->setCurrentIndex(d - 1);

    m_ok->setEnabled(false);
    const int32_t kind = view ? view->kind() : ViewStill;
    // These are the kinds AppliesToView accepts, so the two lists must change together. For other
    // kinds the button is hidden, and it stays so even when ComputeResolution enables it.
    if (kind == ViewStill || kind == ViewLiveStitch || kind == ViewLiveEdf)
        m_apply->setEnabled(false);
    else
        m_apply->hide();

    i18n_dialog(this, QStringLiteral("IDD_CALIBRATE"));

    // Connected last, so filling the boxes above does not run ComputeResolution, which would write
    // the unit to the profile.
    connect(m_length, &QLineEdit::textChanged, this, [this] { OnInputChanged(); });
    connect(m_unit, &QComboBox::currentIndexChanged, this, [this] { OnInputChanged(); });
    connect(m_magnification, &QComboBox::editTextChanged, this, [this] { OnInputChanged(); });
    connect(m_magnification, &QComboBox::currentIndexChanged, this, [this] { OnInputChanged(); });
}

CCalibrateDlg::~CCalibrateDlg()
{
    // The boxes go only after this part of the dialog has gone, and an editable box still
    // signals while it is taken apart; the handlers need the whole dialog.
    for (QObject* input : std::initializer_list<QObject*>{m_length, m_unit, m_magnification})
        disconnect(input, nullptr, this, nullptr);
}

// A missing view gives -1, which matches no kind, so callers may use m_view without a further
// check once this returns true.
bool CCalibrateDlg::AppliesToView() const
{
    const int32_t kind = m_view ? m_view->kind() : -1;
    return kind == ViewStill || kind == ViewLiveStitch || kind == ViewLiveEdf;
}

void CCalibrateDlg::SetMeasuredLine(double x1, double y1, double x2, double y2)
{
    m_x1 = x1;
    m_y1 = y1;
    m_x2 = x2;
    m_y2 = y2;
    // The straight distance in pixels: a line from (0, 0) to (30, 40) gives 50.
    m_distance = std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
    m_pixels->setText(FormatDecimal(m_distance, 3));
    if (m_view)
        m_view->viewport()->update();
    // The focus stays where it is, since the line can change while the user is busy elsewhere.
    ComputeResolution(nullptr, false);
}

QString CCalibrateDlg::FormatCalibration() const
{
    const int item = m_unit->currentIndex();
    if (item < 0)
        return QString();
    // All parts go into one arg call, so a percent sign in a translated word is not taken for a
    // placeholder.
    return QStringLiteral("%1 %2%3%4 %5")
        .arg(FormatDecimal(m_distance, 3), CalibrateDlgText("ids_calibratedlgpixels"),
             WrittenListSeparator(), FormatDecimal(TypedLength(m_length->text()), 3),
             UnitText(UnitOfItem(item).displayAbbreviation, 16));
}

// Input changes, Apply and OK all come through here, so the resolution field and both buttons
// follow the same result. Only Apply and OK pass moveFocus, as typing must not throw the user out
// of the field. unitAbbreviation is filled on success alone.
double CCalibrateDlg::ComputeResolution(QString* unitAbbreviation, bool moveFocus)
{
    auto fail = [&](QWidget* focus, const QString& text) {
        m_resolution->setText(text);
        if (moveFocus)
            focus->setFocus();
        m_ok->setEnabled(false);
        m_apply->setEnabled(false);
        return -1.0;
    };
    const int item = m_unit->currentIndex();
    if (item < 0)
        return fail(m_unit, QString());
    // Stored as an index into LengthUnits, one above the item, which is how the constructor reads
    // it back. It is kept even when the length then turns out unusable.
    ViewWriteProfileInt(CalibrateDlgSection, QStringLiteral("Man2DlgCombo"), item + 1);
    const LengthUnit& unit = UnitOfItem(item);
    const CalibrationResult r = ComputeCalibration(m_distance, m_length->text(), unit.ratio);
    if (r.resolution <= 0) {
        QString why = r.errorKey.isEmpty() ? QString() : i18n_string(r.errorKey);
        // A length that does not read as a number is told where the resolution would show,
        // with the two readings of an ambiguous one.
        if (why.isEmpty() && !m_length->text().trimmed().isEmpty())
            why = RefusedNumberText(m_length->text(), i18n_string(QStringLiteral("ids_inputv")));
        return fail(m_length, why);
    }
    m_resolution->setText(FormatSingle(r.resolution));
    // OK stores a named entry and so needs a name as well; Apply only sets the scale and does
    // without one.
    m_ok->setEnabled(!GetMagnificationName(m_magnification->currentText()).isEmpty());
    m_apply->setEnabled(true);
    if (unitAbbreviation)
        *unitAbbreviation = UnitText(unit.displayAbbreviation, 16);
    return r.resolution;
}

void CCalibrateDlg::OnInputChanged()
{
    // update only queues a repaint, so the view paints after the new result is in place although
    // the call comes first.
    if (m_view)
        m_view->viewport()->update();
    ComputeResolution(nullptr, false);
}

void CCalibrateDlg::OnApply()
{
    // Computed afresh instead of read back from the field, whose text may be rounded or an error
    // message. A failure gives -1 and leaves the view alone.
    const double r = ComputeResolution(nullptr, true);
    if (r > 0 && AppliesToView())
        m_view->SetPixelScale(r);
}

void CCalibrateDlg::SetEndPointStyle(int32_t style)
{
    m_endPointStyle = style;
    ViewWriteProfileInt(CalibrateDlgSection, QStringLiteral("EndPoint"), style);
    if (m_view)
        m_view->viewport()->update();
}

void CCalibrateDlg::Refuse(QWidget* control, const QString& text)
{
    control->setFocus();
    // The view is marked busy just for the span of the message, so the two calls must stay a pair.
    if (m_view)
        m_view->SetCalibrationBusy(true);
    ViewMessageBox(text, MsgBox::IconStop, this);
    if (m_view)
        m_view->SetCalibrationBusy(false);
}

// The name is checked first, then its uniqueness, then the length. Each failure returns with the
// dialog still open, and the table and the view's scale are touched only once all three have
// passed.
void CCalibrateDlg::accept()
{
    const QString name = GetMagnificationName(m_magnification->currentText());
    // A name of 31 characters passes, one of 32 is refused with the same message as an empty one.
    if (name.isEmpty() || name.size() > MaxNameLength) {
        Refuse(m_magnification, CalibrateDlgText("ids_calibratedlgmagnification"));
        return;
    }
    if (FindMagnification(Magnifications, name) >= 0) {
        Refuse(m_magnification, CalibrateDlgText("ids_calibratedlgmagnificationexists").arg(name));
        return;
    }
    QString unit;
    const double r = ComputeResolution(&unit, true);
    if (r <= 0)
        return;
    const int32_t n = CountMagnificationsInUse();
    // The count of entries in use is also the index of the next free slot: with three in use, the
    // new entry goes into slot 3 and becomes the active one.
    if (n < kMagnificationSlots) {
        SetMagnificationEntry(Magnifications[size_t(n)], name, r, unit);
        ActiveMagnification = n;
        StoreMagnificationTable();
    }
    if (AppliesToView())
        m_view->SetPixelScale(r);
    QDialog::accept();
    // The dialog is modeless and frees itself. Deletion is deferred because this still runs inside
    // the button's click signal, and a repeated request deletes only once.
    deleteLater();
}

void CCalibrateDlg::reject()
{
    QDialog::reject();
    deleteLater();
}
