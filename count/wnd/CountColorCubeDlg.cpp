// The colour-cube counting dialog.
#include "count/wnd/CountColorCubeDlg.h"

#include "count/CountDepth.h"
#include "count/wnd/CountAutoDlg.h"
#include "count/wnd/CountPresetUi.h"
#include "image/ImageServices.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/WholeNumberSpinBox.h"
#include "view/wnd/ScopeView.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Profile section for the tolerances, the averaging size, the last colour and the presets of this
// dialog.
const QString ColorCubeSection = QStringLiteral("CountColorCubeDlg");

} // namespace

// A new category starts with the default colour and options and without samples, so OK stays
// disabled until the first sample or a preset that has some.
CCountColorCubeDlg::CCountColorCubeDlg(CCountAutoDlg* owner) : QDialog(owner), m_owner(owner)
{
    const CountNewClassDefaults d = ReadCountNewClassDefaults();
    m_color = d.objectColor;
    m_options = d.options;
    Build();
}

// Editing starts from copies of the category's values. The owner's data is not touched here; the
// accessors hand out the result after OK.
CCountColorCubeDlg::CCountColorCubeDlg(CCountAutoDlg* owner, int index, const QString& name,
                                       uint32_t color, const CountOptions& options,
                                       std::vector<ColorCubeSample> samples)
    : QDialog(owner), m_owner(owner), m_index(index), m_category(name), m_color(color),
      m_options(options), m_samples(std::move(samples))
{
    Build();
}

// Runs for OK and Cancel alike: sampling is switched off in the view, then the owner learns
// through m_accepted whether to take the values over.
CCountColorCubeDlg::~CCountColorCubeDlg()
{
    if (CScopeView* view = m_owner->view()) {
        view->SetColorSamplingArmed(false);
    }
    m_owner->OnColorCubeDlgClosed(m_accepted);
}

// Without an image the depth counts as 24 bits, so the ranges and scales derived from it stay
// defined.
int CCountColorCubeDlg::bitCount() const
{
    const PackedDib* image = m_owner->view()->image();
    return image ? image->header.biBitCount : 24;
}

void CCountColorCubeDlg::Build()
{
    // The dialog deletes itself on closing, so the destructor is the place that reports back, and
    // a pointer to the dialog must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Color"));
    const int bits = bitCount();
    const int32_t maximum = CountChannelMax(bits);
    // Tolerances are stored per bit depth: a 24-bit image reads "tr24", "tg24" and "tb24". A
    // stored value outside the channel's range is clamped, and a missing one falls back to the
    // default for the depth.
    for (int c = 0; c < 3; ++c) {
        static const char* names[] = {"tr%1", "tg%1", "tb%1"};
        m_tolerance[c] =
            std::clamp(ImageProfileInt(ColorCubeSection, QString::fromLatin1(names[c]).arg(bits),
                                       CountDefaultTolerance(bits)),
                       0, maximum);
    }
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_average = new QComboBox(this);
    SetControlId(m_average, 1143);
    m_average->addItems({QStringLiteral("1*1"), QStringLiteral("3*3"), QStringLiteral("5*5")});
    top->addWidget(m_average);
    m_plus = new QPushButton(QStringLiteral("+"), this);
    SetControlId(m_plus, 1092);
    m_minus = new QPushButton(QStringLiteral("-"), this);
    SetControlId(m_minus, 1101);
    for (QPushButton* b : {m_plus, m_minus}) {
        b->setCheckable(true);
        b->setIcon(QIcon::fromTheme(QStringLiteral("color-picker")));
        top->addWidget(b);
    }
    m_plus->setToolTip(QStringLiteral("Include"));
    m_minus->setToolTip(QStringLiteral("Exclude"));
    layout->addLayout(top);
    auto* group = new QGroupBox(QStringLiteral("Tolerance"), this);
    auto* grid = new QHBoxLayout(group);
    static const int ids[] = {1039, 1041, 1050};
    static const char* labels[] = {"R:", "G:", "B:"};
    for (int c = 0; c < 3; ++c) {
        grid->addWidget(new QLabel(QString::fromLatin1(labels[c]), group));
        // A tolerance typed past the channel's maximum becomes the maximum.
        m_tolEdit[c] = new WholeNumberSpinBox(group);
        SetControlId(m_tolEdit[c], ids[c]);
        // The whole channel of deep images can be reached, not only 0 .. 255.
        m_tolEdit[c]->setRange(0, maximum);
        m_tolEdit[c]->setGroupSeparatorShown(false);
        grid->addWidget(m_tolEdit[c]);
    }
    layout->addWidget(group);
    m_readout = new QLabel(QStringLiteral("RGB:"), this);
    SetControlId(m_readout, 1449);
    layout->addWidget(m_readout);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Category:"), this));
    m_name = new QLineEdit(this);
    SetControlId(m_name, 1057);
    row->addWidget(m_name, 1);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    m_preset = new CountPresetButton(this);
    m_optionsButton = new QPushButton(QStringLiteral("Options..."), this);
    SetControlId(m_optionsButton, 1103);
    // Without an installed options hook the button stays disabled; the click handler tests the
    // hook again before calling it.
    m_optionsButton->setEnabled(TheCountDialogHooks().runOptionsDialog != nullptr);
    buttons->addWidget(m_preset);
    buttons->addWidget(m_optionsButton);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = box->button(QDialogButtonBox::Ok);
    buttons->addWidget(box);
    layout->addLayout(buttons);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    i18n_dialog(this, QStringLiteral("IDD_COUNT_COLORCUBE"));
    m_presets = [] {
        const std::vector<uint8_t> blob =
            ReadCountPresetBlob(ColorCubeSection, QStringLiteral("preset1"));
        return ReadCountColorCubePresets(blob.data(), blob.size());
    }();
    CScopeView* view = m_owner->view();
    view->SetColorSamplingArmed(false);
    // A negative red value blanks the readout until there is a reading to show.
    ShowReading(-1, -1, -1);
    for (int c = 0; c < 3; ++c) {
        const int channel = c;
        connect(m_tolEdit[c], &QSpinBox::valueChanged, this, [this, channel](int v) {
            // Changes made while the dialog is being built are ignored, so the boxes' starting
            // values cannot overwrite the tolerances loaded from the profile.
            if (m_initialised)
                m_tolerance[channel] = v;
        });
    }
    // The stored value is the list index, not the size: the default 1 selects "3*3", and anything
    // outside 0 to 2 is clamped.
    const int average =
        std::clamp(ImageProfileInt(ColorCubeSection, QStringLiteral("average"), 1), 0, 2);
    // Set before the signal is connected, so opening the dialog does not write the value back to
    // the profile.
    m_average->setCurrentIndex(average);
    view->SetColorAverageIndex(average);
    connect(m_average, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        ImageWriteProfileInt(ColorCubeSection, QStringLiteral("average"), index);
        m_owner->view()->SetColorAverageIndex(index);
    });
    connect(m_plus, &QPushButton::clicked, this, [this] { SetExclude(false); });
    connect(m_minus, &QPushButton::clicked, this, [this] { SetExclude(true); });
    connect(m_name, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(m_optionsButton, &QPushButton::clicked, this, [this] {
        if (!TheCountDialogHooks().runOptionsDialog)
            return;
        // The options dialog works on copies, so cancelling it leaves the category's colour and
        // options as they were.
        uint32_t color = m_color;
        CountOptions options = m_options;
        bool ok = false;
        {
            // The lock lives only in this block, so it is released as soon as the options dialog
            // returns.
            ToolWindowsLock lock(
                [this](bool closable) { m_owner->SetToolWindowsClosable(closable); });
            ok = TheCountDialogHooks().runOptionsDialog(this, color, options);
        }
        if (ok) {
            m_color = color;
            m_options = options;
            UpdateOk();
        }
    });
    // Called for the menu's entries, so the list reflects presets saved or managed since the
    // dialog opened. Names and bit depths are passed as parallel lists, in the order that
    // ApplyPreset indexes.
    m_preset->items = [this] {
        std::vector<QString> names;
        std::vector<int32_t> bits;
        for (const CountColorCubeSave& p : m_presets) {
            names.push_back(p.name);
            bits.push_back(p.bits);
        }
        return CountPresetMenuItems(names, bits, bitCount(),
                                    i18n_string(QStringLiteral("ids_countpresetmore")));
    };
    m_preset->chosen = [this](uint32_t command) { OnPreset(command); };
    // The dialog opens in include mode with sampling armed, so a click on the image can add a
    // sample at once.
    SetExclude(false);
    m_ok->setEnabled(false);
    UpdatePreview();
    // From here on, edits in the tolerance boxes count as the user's.
    m_initialised = true;
}

void CCountColorCubeDlg::SetExclude(bool exclude)
{
    // The two buttons are checkable but not in a group, so both states are set here. Clicking the
    // button that is already checked would uncheck it, and this puts the check back.
    m_plus->setChecked(!exclude);
    m_minus->setChecked(exclude);
    m_owner->view()->SetColorSamplingArmed(true);
}

void CCountColorCubeDlg::UpdateOk()
{
    // At least one sample is needed for OK; an empty name does not block it.
    m_ok->setEnabled(!m_samples.empty());
}

void CCountColorCubeDlg::ShowReading(int32_t r, int32_t g, int32_t b)
{
    if (r < 0)
        m_readout->setText(QStringLiteral("RGB:"));
    else
        m_readout->setText(QStringLiteral("RGB: %1, %2, %3").arg(r).arg(g).arg(b));
}

void CCountColorCubeDlg::AddColorSample(const int32_t reading[3])
{
    // The sample takes the tolerances and the Include or Exclude state of this moment. A later
    // tolerance change affects only samples added afterwards, since nothing goes back over the
    // earlier ones.
    m_samples.push_back(MakeColorCubeSample(reading, m_tolerance, CountChannelMax(bitCount()),
                                            m_minus->isChecked()));
    Preview();
    m_ok->setEnabled(true);
}

// Writes the members back into the controls and then runs the preview. It replaces the text in the
// name box with m_category, so a name typed but not yet accepted is lost.
void CCountColorCubeDlg::UpdatePreview()
{
    for (int c = 0; c < 3; ++c) {
        // Signals are blocked because the value comes from m_tolerance and need not be stored
        // there again.
        const QSignalBlocker block(m_tolEdit[c]);
        m_tolEdit[c]->setValue(m_tolerance[c]);
    }
    m_name->setText(m_category);
    UpdateOk();
    Preview();
}

void CCountColorCubeDlg::Preview()
{
    // The scale follows the image's bit depth, as the options are turned into segmentation
    // parameters for this image.
    const SegmParams params = BuildSegmParams(m_color, m_options, GetChannelScale(bitCount()));
    CountAutoParam param;
    param.enable = 1;
    // Method 2 selects the colour samples; the histogram dialog uses 0 for RGB and 1 for HSV.
    param.method = 2;
    param.v = m_samples;
    m_owner->view()->RunSegmentation(param, params);
}

void CCountColorCubeDlg::OnPreset(uint32_t command)
{
    if (command == CountPresetCmd::Save) {
        if (int(m_presets.size()) >= CountPresetCmd::MaxPresets)
            return;
        // The names in use go to the name dialog along with the request for a new one.
        QStringList used;
        for (const CountColorCubeSave& p : m_presets)
            used << p.name;
        CCountPresetNameDlg dialog(QString(), QString(), used, this);
        int result = 0;
        {
            ToolWindowsLock lock(
                [this](bool closable) { m_owner->SetToolWindowsClosable(closable); });
            result = dialog.exec();
        }
        if (result != QDialog::Accepted)
            return;
        // The fields are filled by position: preset name, category, bit depth, colour, options,
        // samples. The category comes from the name box, as m_category is only updated on OK or by
        // a preset.
        m_presets.push_back(
            {dialog.name(), m_name->text().trimmed(), bitCount(), m_color, m_options, m_samples});
        // The whole list is written as one block, so each save replaces the stored presets.
        WriteCountPresetBlob(ColorCubeSection, QStringLiteral("preset1"),
                             WriteCountColorCubePresets(m_presets));
    } else if (command == CountPresetCmd::Manage) {
        const std::vector<uint8_t> blob =
            ReadCountPresetBlob(ColorCubeSection, QStringLiteral("preset1"));
        // The manager edits a list freshly read from the profile, and m_presets is replaced only
        // after OK, so Cancel discards its changes.
        CCountPreset<CountColorCubeSave> manager(
            QStringLiteral(".ccpst"), ReadCountColorCubePresets(blob.data(), blob.size()),
            &ReadCountColorCubePresets, &WriteCountColorCubePresets, this);
        int result = 0;
        {
            ToolWindowsLock lock(
                [this](bool closable) { m_owner->SetToolWindowsClosable(closable); });
            result = manager.exec();
        }
        if (result != QDialog::Accepted)
            return;
        WriteCountPresetBlob(ColorCubeSection, QStringLiteral("preset1"),
                             WriteCountColorCubePresets(manager.presets()));
        m_presets = manager.presets();
    } else if (const int index = CountPresetIndexOfCommand(command); index >= 0) {
        ApplyPreset(index);
    }
}

// The preset's samples replace those picked so far instead of joining them. The tolerances in the
// boxes stay, as they only matter for samples still to come.
void CCountColorCubeDlg::ApplyPreset(int index)
{
    if (index < 0 || size_t(index) >= m_presets.size())
        return;
    const CountColorCubeSave& p = m_presets[size_t(index)];
    m_category = p.category;
    m_color = p.color;
    m_samples = p.vec;
    m_options = p.extra;
    UpdatePreview();
}

void CCountColorCubeDlg::accept()
{
    // Must come before the tolerances are stored; when it fails, the dialog stays open and nothing
    // has been written.
    if (!CommitWholeNumberBoxes(this))
        return;
    const int bits = bitCount();
    static const char* names[] = {"tr%1", "tg%1", "tb%1"};
    for (int c = 0; c < 3; ++c)
        ImageWriteProfileInt(ColorCubeSection, QString::fromLatin1(names[c]).arg(bits),
                             m_tolerance[c]);
    ImageWriteProfileInt(ColorCubeSection, QStringLiteral("zcolor"), int32_t(m_color));
    m_category = m_name->text().trimmed();
    // Set before the base class closes the dialog, because the destructor passes this flag to the
    // owner.
    m_accepted = true;
    QDialog::accept();
}
