// The histogram counting dialog.
#include "count/wnd/CountHistogramDlg.h"

#include "count/CountDepth.h"
#include "count/wnd/CountAutoDlg.h"
#include "count/wnd/CountPresetUi.h"
#include "image/ImageServices.h"
#include "platform/i18n/I18n.h"
#include "platform/pixolan/ZivaSegm.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/WholeNumberSpinBox.h"
#include "view/wnd/ScopeView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A level box: Return applies the typed level, as the arrows do, and goes no further; the
// dialog's default button would take it as OK and add a half-set category. A level typed past
// the channel's maximum becomes the maximum.
class LevelBox : public WholeNumberSpinBox {
public:
    using WholeNumberSpinBox::WholeNumberSpinBox;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // The base class goes first, so a typed level is applied before the key is marked as
        // handled.
        WholeNumberSpinBox::keyPressEvent(event);
        // A spin box leaves Return unaccepted and it would travel on to the dialog; accepting it
        // stops it here.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            event->accept();
    }
};

// Shared by the RGB and HSV forms for view settings and the last colour; presets have a section
// for each form.
const QString HistogramDlgSection = QStringLiteral("CountHistogramDlg");

} // namespace

CCountHistogramDlg::CCountHistogramDlg(CCountAutoDlg* owner, bool rgb)
    : QDialog(owner), m_owner(owner), m_rgb(rgb)
{
    const CountNewClassDefaults d = ReadCountNewClassDefaults();
    m_color = d.objectColor;
    m_options = d.options;
    m_max = CountChannelMax(bitCount());
    // The upper levels start at the channel's maximum and stay there if the segmentation supplies
    // no histogram. Build(true) lowers them when it does.
    for (int c = 0; c < 3; ++c)
        m_high[c] = uint16_t(m_max);
    Build(true);
}

// Opens an existing category with its own levels. Build(false) still reads the histogram for the
// graph, but does not let it change the range.
CCountHistogramDlg::CCountHistogramDlg(CCountAutoDlg* owner, bool rgb, int index,
                                       const uint16_t low[3], const uint16_t high[3],
                                       const QString& name, uint32_t color,
                                       const CountOptions& options)
    : QDialog(owner), m_owner(owner), m_rgb(rgb), m_index(index), m_category(name), m_color(color),
      m_options(options)
{
    m_max = CountChannelMax(bitCount());
    for (int c = 0; c < 3; ++c) {
        m_low[c] = low[c];
        m_high[c] = high[c];
    }
    Build(false);
}

CCountHistogramDlg::~CCountHistogramDlg()
{
    // The owner hears of the closing on OK and on Cancel, and m_accepted tells the two apart.
    m_owner->OnHistogramDlgClosed(m_accepted);
}

int CCountHistogramDlg::bitCount() const
{
    const PackedDib* image = m_owner->view()->image();
    // Without an image, 24 bits are assumed, so m_max and the bin count are still defined.
    return image ? image->header.biBitCount : 24;
}

QString CCountHistogramDlg::presetSection() const
{
    // RGB and HSV levels mean different things, so the two forms keep separate preset lists.
    return m_rgb ? QStringLiteral("CountHistogramRGBDlg") : QStringLiteral("CountHistogramHSVDlg");
}

int CCountHistogramDlg::channel() const
{
    // The list index is also the index into m_low and m_high: 0 is blue, 1 green and 2 red in the
    // RGB form, and 0 is hue and 1 saturation in the HSV form. It is -1 when nothing is selected.
    return m_channel->currentIndex();
}

void CCountHistogramDlg::Build(bool newClass)
{
    // Closing deletes the dialog, so the owner has to drop its pointer when OnHistogramDlgClosed
    // is called.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Histogram"));
    const int bits = bitCount();
    const int depth = CountChannelDepth(bits);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    m_graph = new CHistogramGraph(depth, this, this);
    SetControlId(m_graph, 1060);
    m_graph->setMinimumSize(460, 200);
    m_graph->channel = HC_RED;
    m_graph->hasData = true;
    m_graph->showAll = ImageProfileInt(HistogramDlgSection, QStringLiteral("ShowAll"), 1) != 0;
    left->addWidget(m_graph, 1);
    auto* row = new QHBoxLayout;
    m_lowEdit = new LevelBox(this);
    SetControlId(m_lowEdit, 1226);
    m_highEdit = new LevelBox(this);
    SetControlId(m_highEdit, 1214);
    for (QSpinBox* e : {m_lowEdit, m_highEdit}) {
        // m_max must be set before Build runs, as it limits the boxes and sizes the histogram
        // below.
        e->setRange(0, m_max);
        e->setGroupSeparatorShown(false);
        // Typing alone applies nothing; Return and the arrows do.
        e->setKeyboardTracking(false);
        row->addWidget(e);
    }
    m_channel = new QComboBox(this);
    SetControlId(m_channel, 1106);
    if (m_rgb)
        m_channel->addItems({i18n_string(QStringLiteral("ids_blue")),
                             i18n_string(QStringLiteral("ids_green")),
                             i18n_string(QStringLiteral("ids_red"))});
    else
        m_channel->addItems({i18n_string(QStringLiteral("ids_hue")),
                             i18n_string(QStringLiteral("ids_sat")),
                             i18n_string(QStringLiteral("ids_counthisv"))});
    row->addWidget(m_channel);
    m_showAll = new QCheckBox(QStringLiteral("Show All"), this);
    SetControlId(m_showAll, 1066);
    row->addWidget(m_showAll);
    m_readout = new QLabel(this);
    SetControlId(m_readout, 1449);
    m_readout->setMinimumWidth(140);
    row->addWidget(m_readout, 1);
    left->addLayout(row);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Category:"), this));
    m_name = new QLineEdit(this);
    SetControlId(m_name, 1057);
    nameRow->addWidget(m_name, 1);
    left->addLayout(nameRow);
    layout->addLayout(left, 1);
    auto* column = new QVBoxLayout;
    auto* box =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    m_ok = box->button(QDialogButtonBox::Ok);
    column->addWidget(box);
    column->addStretch(1);
    m_preset = new CountPresetButton(this);
    m_optionsButton = new QPushButton(QStringLiteral("Options..."), this);
    SetControlId(m_optionsButton, 1103);
    m_optionsButton->setEnabled(TheCountDialogHooks().runOptionsDialog != nullptr);
    column->addWidget(m_preset);
    column->addWidget(m_optionsButton);
    layout->addLayout(column);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    i18n_dialog(this, QStringLiteral("IDD_COUNT_HISTORGRAM"));
    {
        const std::vector<uint8_t> blob =
            ReadCountPresetBlob(presetSection(), QStringLiteral("preset1"));
        m_presets = ReadCountHistogramPresets(blob.data(), blob.size());
    }
    // The histogram of the image from the segmentation (started now when it is not yet).
    const int bins = m_max + 1;
    // Three channels lie one after another, one count per level: with a maximum of 255 that is 256
    // bins and 768 counts.
    std::vector<uint32_t> counts(size_t(bins) * 3, 0);
    CScopeView* view = m_owner->view();
    // Must come before segmHandle() is asked for; a null handle leaves the counts at zero and the
    // range unchanged.
    view->StartSegmentation();
    if (ZivaSegmHandle handle = view->segmHandle()) {
        int32_t out[3] = {m_max, m_max, m_max};
        const int rc = m_rgb ? ziva_segm_histogram_rgb(handle, counts.data(), out)
                             : ziva_segm_histogram_hsv(handle, counts.data(), out);
        // Only a new category takes its upper levels from the histogram. The results arrive in the
        // reverse of the dialog's channel order: 200, 180, 90 become m_high = {90, 180, 200}. The
        // clamp keeps them within the channel before they are narrowed to 16 bits.
        if (rc == 0 && newClass) {
            m_high[2] = uint16_t(std::clamp(out[0], 0, m_max));
            m_high[1] = uint16_t(std::clamp(out[1], 0, m_max));
            m_high[0] = uint16_t(std::clamp(out[2], 0, m_max));
        }
    }
    // The graph's data has four blocks of bins. The first stays zero and the three channels
    // follow, so with 256 bins the first count lands at index 256 of 1024.
    std::vector<float> values(size_t(bins) * 4, 0.0f);
    for (size_t i = 0; i < counts.size(); ++i)
        values[size_t(bins) + i] = float(counts[i]);
    m_graph->editable = true;
    m_graph->SetCounts(values.data());
    // Each form remembers its own channel, so a choice made for RGB does not change the one for
    // HSV.
    const QString channelKey = m_rgb ? QStringLiteral("RgbChannel") : QStringLiteral("HsvChannel");
    const int selected = std::clamp(ImageProfileInt(HistogramDlgSection, channelKey, 0), 0, 2);
    // Set before the signal is connected; otherwise it would write the profile and run a preview
    // while the dialog is still being built.
    m_channel->setCurrentIndex(selected);
    m_graph->channel = selected;
    m_showAll->setChecked(m_graph->showAll);
    m_readout->setText(m_rgb ? QStringLiteral("RGB: ") : QStringLiteral("HSV: "));
    m_ok->setEnabled(false);
    connect(m_name, &QLineEdit::textChanged, this, [this] { m_ok->setEnabled(true); });
    m_name->setText(m_category);
    // OK is available from the start, because a range exists before any edit.
    m_ok->setEnabled(true);
    connect(m_lowEdit, &QSpinBox::valueChanged, this, [this](int v) { ApplyEditValue(true, v); });
    connect(m_highEdit, &QSpinBox::valueChanged, this, [this](int v) { ApplyEditValue(false, v); });
    connect(m_channel, &QComboBox::currentIndexChanged, this,
            [this](int index) { SelectChannel(index); });
    connect(m_showAll, &QCheckBox::toggled, this, [this](bool on) {
        m_graph->showAll = on;
        m_graph->update();
    });
    connect(m_optionsButton, &QPushButton::clicked, this, [this] {
        if (!TheCountDialogHooks().runOptionsDialog)
            return;
        // Copies again, so a cancelled options dialog changes nothing; after OK the preview runs
        // at once with the new options.
        uint32_t color = m_color;
        CountOptions options = m_options;
        bool ok = false;
        {
            // Held only while the options dialog is open.
            ToolWindowsLock lock(
                [this](bool closable) { m_owner->SetToolWindowsClosable(closable); });
            ok = TheCountDialogHooks().runOptionsDialog(this, color, options);
        }
        if (ok) {
            m_color = color;
            m_options = options;
            m_ok->setEnabled(true);
            UpdatePreview();
        }
    });
    m_preset->items = [this] {
        std::vector<QString> names;
        std::vector<int32_t> bitsList;
        for (const CountHistogramSave& p : m_presets) {
            names.push_back(p.name);
            bitsList.push_back(p.bits);
        }
        return CountPresetMenuItems(names, bitsList, bitCount(),
                                    i18n_string(QStringLiteral("ids_countpresetmore")));
    };
    m_preset->chosen = [this](uint32_t command) { OnPreset(command); };
    // Runs last, when the levels, the channel and the controls are all set; it also fills the two
    // level boxes.
    UpdatePreview();
    m_graph->update();
}

// Copies the selected channel's stored levels into the boxes, without touching the other channels.
void CCountHistogramDlg::ShowLevels()
{
    const int c = channel();
    if (c < 0 || c > 2)
        return;
    // Without the blockers, setValue would come back through ApplyEditValue as if the user had
    // edited the level.
    const QSignalBlocker a(m_lowEdit), b(m_highEdit);
    if (m_lowEdit->value() != m_low[c])
        m_lowEdit->setValue(m_low[c]);
    if (m_highEdit->value() != m_high[c])
        m_highEdit->setValue(m_high[c]);
}

CountAutoParam CCountHistogramDlg::BuildRequest() const
{
    CountAutoParam p;
    p.enable = 1;
    // The request carries the ranges of all three channels, not only the one shown.
    p.method = m_rgb ? 0 : 1;
    p.r = RangeFromLevels(m_low, m_high);
    return p;
}

void CCountHistogramDlg::UpdatePreview()
{
    ShowLevels();
    // Cleared here so that a preview already queued by SchedulePreview finds nothing left to do
    // and the segmentation does not run twice.
    m_previewPending = false;
    ++m_previews;
    const SegmParams params = BuildSegmParams(m_color, m_options, GetChannelScale(bitCount()));
    m_owner->view()->RunSegmentation(BuildRequest(), params);
}

// Gathers rapid changes into one preview: the boxes follow at once, while the segmentation waits
// for the event loop. Three changes made before the loop runs again give three updates of the
// boxes and one segmentation.
void CCountHistogramDlg::SchedulePreview()
{
    ShowLevels();
    if (m_previewPending)
        return;
    m_previewPending = true;
    // The dialog is the timer's context object, so the call is dropped if the dialog is deleted
    // first.
    QTimer::singleShot(0, this, [this] {
        if (m_previewPending)
            UpdatePreview();
    });
}

void CCountHistogramDlg::ApplyEditValue(bool isLow, int64_t value)
{
    // The edit applies to the selected channel. When it is refused, the boxes go back to the
    // stored levels, so they do not show a value that is not in effect.
    if (!ApplyLevelEdit(m_low, m_high, channel(), isLow, value, m_max)) {
        ShowLevels();
        return;
    }
    m_ok->setEnabled(true);
    SchedulePreview();
    m_graph->update();
}

void CCountHistogramDlg::SelectChannel(int index)
{
    if (index < 0 || index > 2)
        return;
    // Needed when the call does not come from the list itself; the blocker keeps the list's signal
    // from calling this method a second time.
    if (m_channel->currentIndex() != index) {
        const QSignalBlocker block(m_channel);
        m_channel->setCurrentIndex(index);
    }
    m_graph->channel = index;
    // Stored at once, so the channel is remembered even after Cancel, unlike the Show All state,
    // which is stored on OK.
    ImageWriteProfileInt(HistogramDlgSection,
                         m_rgb ? QStringLiteral("RgbChannel") : QStringLiteral("HsvChannel"),
                         index);
    // Also brings the new channel's levels into the boxes, through ShowLevels.
    UpdatePreview();
    m_graph->update();
}

void CCountHistogramDlg::ShowPixelValue(int32_t c0, int32_t c1, int32_t c2)
{
    const QString space = m_rgb ? QStringLiteral("RGB") : QStringLiteral("HSV");
    // A negative first value means there is no pixel to show, and only the colour space is left in
    // the readout.
    if (c0 < 0)
        m_readout->setText(space + QStringLiteral(": "));
    else
        m_readout->setText(QStringLiteral("%1: %2, %3, %4").arg(space).arg(c0).arg(c1).arg(c2));
}

// Fills only the first three elements; the fourth of each array is left as the caller had it.
void CCountHistogramDlg::GetRange(uint16_t low[4], uint16_t high[4])
{
    for (int c = 0; c < 3; ++c) {
        low[c] = m_low[c];
        high[c] = m_high[c];
    }
}

// Takes a range set from outside the level boxes. The fourth elements are ignored, and the levels
// are stored as given, so the caller keeps them within 0 to m_max.
void CCountHistogramDlg::SetRange(const uint16_t low[4], const uint16_t high[4])
{
    bool same = true;
    for (int c = 0; c < 3; ++c)
        same = same && low[c] == m_low[c] && high[c] == m_high[c];
    // An unchanged range costs no new segmentation.
    if (same)
        return;
    for (int c = 0; c < 3; ++c) {
        m_low[c] = low[c];
        m_high[c] = high[c];
    }
    m_ok->setEnabled(true);
    // Queued instead of run directly, so a quick series of range changes does not start a
    // segmentation for each one.
    SchedulePreview();
}

void CCountHistogramDlg::OnPreset(uint32_t command)
{
    const QString section = presetSection();
    if (command == CountPresetCmd::Save) {
        // At the limit, Save does nothing, not even ask for a name.
        if (int(m_presets.size()) >= CountPresetCmd::MaxPresets)
            return;
        QStringList used;
        for (const CountHistogramSave& p : m_presets)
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
        CountHistogramSave p;
        p.name = dialog.name();
        // Taken from the name box, since m_category does not follow the typing.
        p.category = m_name->text().trimmed();
        // The depth is saved with the levels, which only make sense relative to a channel's
        // maximum; the preset menu receives it too.
        p.bits = bitCount();
        p.color = m_color;
        for (int c = 0; c < 3; ++c) {
            p.low[c] = m_low[c];
            p.high[c] = m_high[c];
        }
        p.extra = m_options;
        m_presets.push_back(p);
        WriteCountPresetBlob(section, QStringLiteral("preset1"),
                             WriteCountHistogramPresets(m_presets));
    } else if (command == CountPresetCmd::Manage) {
        const std::vector<uint8_t> blob = ReadCountPresetBlob(section, QStringLiteral("preset1"));
        // Works on a list read anew from this form's section; the dialog's own list changes only
        // after OK.
        CCountPreset<CountHistogramSave> manager(
            QStringLiteral(".chpst"), ReadCountHistogramPresets(blob.data(), blob.size()),
            &ReadCountHistogramPresets, &WriteCountHistogramPresets, this);
        int result = 0;
        {
            ToolWindowsLock lock(
                [this](bool closable) { m_owner->SetToolWindowsClosable(closable); });
            result = manager.exec();
        }
        if (result != QDialog::Accepted)
            return;
        WriteCountPresetBlob(section, QStringLiteral("preset1"),
                             WriteCountHistogramPresets(manager.presets()));
        m_presets = manager.presets();
    } else if (const int index = CountPresetIndexOfCommand(command); index >= 0) {
        ApplyPreset(index);
    }
}

void CCountHistogramDlg::ApplyPreset(int index)
{
    if (index < 0 || size_t(index) >= m_presets.size())
        return;
    const CountHistogramSave& p = m_presets[size_t(index)];
    m_category = p.category;
    m_color = p.color;
    for (int c = 0; c < 3; ++c) {
        // A preset may come from a deeper image, so its levels are cut to this channel's maximum:
        // with m_max at 255, a range of 100 to 4000 becomes 100 to 255.
        m_low[c] = uint16_t(std::min<int32_t>(p.low[c], m_max));
        m_high[c] = uint16_t(std::min<int32_t>(p.high[c], m_max));
    }
    m_options = p.extra;
    // Replaces whatever was typed as the name with the preset's category.
    m_name->setText(m_category);
    UpdatePreview();
    m_graph->update();
}

void CCountHistogramDlg::accept()
{
    // Comes before anything is stored; a failure keeps the dialog open and leaves the profile as
    // it was.
    if (!CommitWholeNumberBoxes(this))
        return;
    ImageWriteProfileInt(HistogramDlgSection, QStringLiteral("ShowAll"), m_graph->showAll ? 1 : 0);
    ImageWriteProfileInt(HistogramDlgSection, QStringLiteral("zcolor"), int32_t(m_color));
    m_category = m_name->text().trimmed();
    // Has to be set before the base class closes the dialog, as the destructor hands it to the
    // owner.
    m_accepted = true;
    QDialog::accept();
}
