// The counting category options dialog.
#include "count/wnd/CountOptionDlg.h"

#include "count/wnd/CountPresetUi.h"
#include "image/ImageServices.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "ui/widgets/ColorButton.h"
#include "ui/widgets/ColorPopupMenu.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"
#include "view/ViewServices.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// COLORREF keeps red in the lowest byte, so 0x0000FF is red, not blue.
constexpr uint32_t OptionAutoLabelColor = 0x00FF00;  // RGB(0, 255, 0)
constexpr uint32_t OptionAutoObjectColor = 0x0000FF; // RGB(255, 0, 0)

// Takes the first length unit of the view services, or "pixel" when the service is not installed
// or its list is empty.
QString PixelUnitName()
{
    if (TheViewServices().lengthUnits) {
        const std::vector<ViewLengthUnit> units = TheViewServices().lengthUnits();
        if (!units.empty())
            return units[0].name;
    }
    return QStringLiteral("pixel");
}

} // namespace

// Works on copies of the colour and options. The caller reads the result through objectColor() and
// options() after the dialog is accepted.
CCountOptionDlg::CCountOptionDlg(QWidget* parent, uint32_t objectColor, const CountOptions& options)
    : QDialog(parent), m_objectColor(objectColor), m_options(options)
{
    setWindowTitle(QStringLiteral("Count Options"));
    m_labelColor = new CColorButton(OptionAutoLabelColor);
    SetControlId(m_labelColor, 1078);
    m_color = new CColorButton(OptionAutoObjectColor);
    SetControlId(m_color, 1082);
    const QString unit = PixelUnitName();
    m_area = new QCheckBox(
        QStringLiteral("%1 (%2)").arg(i18n_string(QStringLiteral("ids_sheet4")), unit));
    SetControlId(m_area, 1066);
    m_perimeter = new QCheckBox(
        QStringLiteral("%1 (%2)").arg(i18n_string(QStringLiteral("ids_perimeter")), unit));
    SetControlId(m_perimeter, 1076);
    // The order of the edits matters: 0 and 1 are the area minimum and maximum, 2 and 3 those of
    // the perimeter. ShowOptions, EnableEdits and ReadControls rely on these positions.
    const int ids[4] = {1039, 1041, 1044, 1048};
    for (int i = 0; i < 4; ++i) {
        m_edits[i] = new QLineEdit;
        SetControlId(m_edits[i], ids[i]);
    }

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Label color:")), 0, 0);
    grid->addWidget(m_labelColor, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Color:")), 0, 2);
    grid->addWidget(m_color, 0, 3);
    grid->addWidget(m_area, 1, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Minimum:")), 2, 0);
    grid->addWidget(m_edits[0], 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Maximum:")), 2, 2);
    grid->addWidget(m_edits[1], 2, 3);
    grid->addWidget(m_perimeter, 3, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Minimum:")), 4, 0);
    grid->addWidget(m_edits[2], 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Maximum:")), 4, 2);
    grid->addWidget(m_edits[3], 4, 3);
    m_preset = new CountPresetButton(this);
    m_preset->setText(QStringLiteral("Preset"));
    SetControlId(m_preset, 1542);
    m_presets = LoadCountOptionsPresets();
    // The button calls this each time it builds its menu, so presets saved or managed meanwhile
    // appear without further notice.
    m_preset->items = [this] {
        std::vector<QString> names;
        for (const CountOptionsSave& p : m_presets)
            names.push_back(p.name);
        return CountPresetMenuItems(names, std::vector<int32_t>(names.size(), 0), std::nullopt,
                                    i18n_string(QStringLiteral("ids_countpresetmore")));
    };
    m_preset->chosen = [this](uint32_t command) { OnPreset(command); };
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->addButton(m_preset, QDialogButtonBox::ActionRole);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    i18n_dialog(this, QStringLiteral("IDD_COUNT_OPTION"));

    // The controls are filled before the change handlers are connected, so the first fill does not
    // count as a change and OK stays disabled until the user alters something.
    ShowOptions();
    m_ok->setEnabled(false);
    m_labelColor->setColorChanged([this](COLORREF) { Changed(); });
    m_color->setColorChanged([this](COLORREF) { Changed(); });
    // The clicked signal comes from the user and not from setChecked, so ShowOptions has to call
    // EnableEdits itself.
    for (QCheckBox* box : {m_area, m_perimeter})
        connect(box, &QCheckBox::clicked, this, [this] {
            EnableEdits();
            Changed();
        });
    for (QLineEdit* edit : m_edits)
        connect(edit, &QLineEdit::textChanged, this, [this] { Changed(); });
}

// Copies the record into the controls; ReadControls is the way back. Used for the first fill and
// again when a preset is loaded.
void CCountOptionDlg::ShowOptions()
{
    m_labelColor->SetColorOrAutomatic(m_options.labelcolor);
    m_color->SetColorOrAutomatic(m_objectColor);
    m_area->setChecked(m_options.bEnableArea != 0);
    m_perimeter->setChecked(m_options.bEnablePerimeter != 0);
    // The presets keep the bounds with a point; the fields show them as the user types them.
    m_edits[0]->setText(LocalizeDecimalPoint(m_options.strminArea));
    m_edits[1]->setText(LocalizeDecimalPoint(m_options.strmaxArea));
    m_edits[2]->setText(LocalizeDecimalPoint(m_options.strminPerimeter));
    m_edits[3]->setText(LocalizeDecimalPoint(m_options.strmaxPerimeter));
    EnableEdits();
}

// The bounds of a filter can be edited only while its check box is on. Their text stays in the
// field when the box goes off, until ReadControls or a preset replaces the record and the fields
// are shown again.
void CCountOptionDlg::EnableEdits()
{
    m_edits[0]->setEnabled(m_area->isChecked());
    m_edits[1]->setEnabled(m_area->isChecked());
    m_edits[2]->setEnabled(m_perimeter->isChecked());
    m_edits[3]->setEnabled(m_perimeter->isChecked());
}

void CCountOptionDlg::Changed()
{
    m_ok->setEnabled(true);
}

// Everything is read into a local copy first, and the members change only when both filters have
// been read. A refused bound therefore leaves the options and the object colour as they were.
bool CCountOptionDlg::ReadControls()
{
    CountOptions o = m_options;
    // Reads one filter from the two edits starting at first: 0 for the area, 2 for the perimeter.
    const auto read = [this](bool on, int first, QString& minText, QString& maxText,
                             double& minValue, double& maxValue) {
        // A filter that is off does not look at its edits, so a bad number in a disabled field
        // cannot block OK. Its texts become empty and its range runs from 0 to CountFilterOpenMax.
        if (!on) {
            minText.clear();
            maxText.clear();
            minValue = 0;
            maxValue = CountFilterOpenMax;
            return true;
        }
        for (int i = 0; i < 2; ++i) {
            QLineEdit* edit = m_edits[first + i];
            double value = 0;
            // The second argument tells the parser whether this is the minimum or the maximum. On
            // a refusal the focus and selection are set before the message, so the user returns to
            // the field that needs correcting.
            if (!ParseTypedCountBound(edit->text(), i == 0, value)) {
                edit->setFocus();
                edit->selectAll();
                ShowDialogMessage(
                    this, MsgIcon::Stop,
                    RefusedNumberText(edit->text(), i18n_string(QStringLiteral("ids_inputv"))));
                return false;
            }
            // The text is stored beside the number, with a decimal point whatever the user's
            // locale: "2,5" typed with a decimal comma is kept as "2.5". A blank bound stays
            // blank.
            const QString typed = edit->text().trimmed();
            (i == 0 ? minText : maxText) =
                typed.isEmpty() ? typed : DecimalTextInCNotation(typed);
            (i == 0 ? minValue : maxValue) = value;
        }
        return true;
    };
    o.bEnableArea = m_area->isChecked() ? 1 : 0;
    o.bEnablePerimeter = m_perimeter->isChecked() ? 1 : 0;
    // The area is read first and a failure there skips the perimeter, so at most one message
    // appears for each attempt.
    if (!read(o.bEnableArea != 0, 0, o.strminArea, o.strmaxArea, o.areaMin, o.areaMax) ||
        !read(o.bEnablePerimeter != 0, 2, o.strminPerimeter, o.strmaxPerimeter, o.perimeterMin,
              o.perimeterMax))
        return false;
    o.labelcolor = m_labelColor->GetShownColor();
    m_objectColor = m_color->GetShownColor();
    m_options = o;
    return true;
}

// The dialog stays open when a bound is refused. The profile receives the two colours and the two
// filter switches; the bounds reach the caller through options().
void CCountOptionDlg::accept()
{
    if (!ReadControls())
        return;
    const QString section = QStringLiteral("CountOption");
    ImageWriteProfileInt(section, QStringLiteral("color"), int32_t(m_options.labelcolor));
    ImageWriteProfileInt(section, QStringLiteral("ocolor"), int32_t(m_objectColor));
    ImageWriteProfileInt(section, QStringLiteral("area"), m_options.bEnableArea);
    ImageWriteProfileInt(section, QStringLiteral("perimeter"), m_options.bEnablePerimeter);
    QDialog::accept();
}

void CCountOptionDlg::OnPreset(uint32_t command)
{
    if (command == CountPresetCmd::Save) {
        SavePreset();
    } else if (command == CountPresetCmd::Manage) {
        // An index outside the present list, such as one from a command that is no preset, is
        // ignored.
        ManagePresets();
    } else if (const int index = CountPresetIndexOfCommand(command);
               index >= 0 && size_t(index) < m_presets.size()) {
        const CountOptionsSave& p = m_presets[size_t(index)];
        m_objectColor = p.color;
        m_options = p.extra;
        ShowOptions();
        // Called explicitly because the edits report only a text that differs: a preset with the
        // same bounds but another colour would otherwise leave OK disabled.
        Changed();
    }
}

// Cancelling the name dialog afterwards does not undo this read: the members keep the values of
// the controls.
void CCountOptionDlg::SavePreset()
{
    // The preset keeps what the controls hold, so they must read first.
    if (!ReadControls())
        return;
    // At the limit nothing is added and the name is not asked for.
    if (int(m_presets.size()) >= CountPresetCmd::MaxPresets)
        return;
    QStringList used;
    for (const CountOptionsSave& p : m_presets)
        used << p.name;
    CCountPresetNameDlg dialog(QString(), QString(), used, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_presets.push_back(CountOptionsSave{dialog.name(), m_objectColor, m_options});
    StoreCountOptionsPresets(m_presets);
}

// The manager edits a list loaded afresh from the store, and Cancel discards its changes. After OK
// the list is stored and loaded again, so the menu offers what the store returns.
void CCountOptionDlg::ManagePresets()
{
    CCountPreset<CountOptionsSave> manager(QStringLiteral(".copst"), LoadCountOptionsPresets(),
                                           &ReadCountOptionsPresets, &WriteCountOptionsPresets,
                                           this);
    if (manager.exec() != QDialog::Accepted)
        return;
    StoreCountOptionsPresets(manager.presets());
    m_presets = LoadCountOptionsPresets();
}
