// CSequencerPage: the live window's exposure/gain/delay plan, programmed into the camera's
// sequencer when it has one, kept per model in the profile, and up to 32 named presets.
#include "view/wnd/TriggerPages.h"

#include "camerapane/CameraControl.h"
#include "camerapane/ExposureTimeText.h"
#include "camerapane/TriggerRules.h"
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "ui/widgets/WholeNumberSpinBox.h"
#include "view/wnd/SequenceManDlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Edits a table of steps, each an exposure, a gain and a delay, and on OnApply passes it to the
// camera and the profile. m_exposures and m_delays run index for index with the table rows, whose
// cells show only formatted text for them; a gain exists only as its cell's text. ShowPlan fills
// all of this from a list of steps, and CollectSteps checks it and turns it back into steps for
// both OnApply and SavePresetAs. OnInitDialog has to run before the page is used, since it loads
// m_presets and fills the mode box.
constexpr int MaxPresets = 32;
const QString SequencerSection = QStringLiteral("Sequencer");

QString SequencerText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// The QByteArray constructor copies the bytes, so a temporary vector may be passed in.
QByteArray Bytes(const std::vector<uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

} // namespace

CSequencerPage::CSequencerPage(TriggerSheetContext& context, QWidget* parent)
    : CTriggerPage(parent), m_ctx(context)
{
    m_mode = new QComboBox(this);
    m_count = new QLineEdit(this);
    // Three characters still let 256 to 999 through, which OnStepCountEntered turns down.
    m_count->setMaxLength(3);
    m_spin = new WholeNumberSpinBox(this);
    m_spin->setRange(0, 255);
    m_preset = new QPushButton(QStringLiteral("Preset"), this);
    m_preset->setMenu(new QMenu(m_preset));
    connect(m_preset->menu(), &QMenu::aboutToShow, this, &CSequencerPage::FillPresetMenu);
    m_list = new QTableWidget(0, 4, this);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setSectionsClickable(false);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Mode:"), this));
    row->addWidget(m_mode, 1);
    row->addWidget(new QLabel(QStringLiteral("Number:"), this));
    row->addWidget(m_count);
    row->addWidget(m_spin);
    row->addWidget(m_preset);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_list, 1);
}

// Reads the preset list afresh from the profile, without the MaxPresets cap. No profile, no entry,
// or an entry of 32 bytes or less gives an empty list silently; a longer one that yields no preset
// brings up a message unless it equals the blob written for an empty list.
std::vector<SequencerPlan> CSequencerPage::StoredPresets()
{
    if (!m_ctx.profile)
        return {};
    const std::optional<QByteArray> v =
        m_ctx.profile->getBinary(SequencerSection, QStringLiteral("save"));
    if (!v || v->size() <= 32)
        return {};
    std::vector<SequencerPlan> presets =
        ReadSequencerBlob(reinterpret_cast<const uint8_t*>(v->constData()), size_t(v->size()));
    // A list the manager emptied is stored as a blob with no preset: nothing to complain of.
    if (presets.empty() && *v != Bytes(WriteSequencerBlob({})))
        TriggerPageMessage(this, SequencerText("ids_seqpresetbad"));
    return presets;
}

void CSequencerPage::LoadPresets()
{
    // m_presets never holds more than MaxPresets entries: a longer stored list is cut here, and
    // SavePresetAs stops at the limit.
    m_presets = StoredPresets();
    if (m_presets.size() > MaxPresets)
        m_presets.resize(MaxPresets);
}

void CSequencerPage::ManagePresets()
{
    // The manager works on the list as stored, not on m_presets, so it also shows presets beyond
    // the cap. Cancelling leaves both the profile and m_presets alone.
    CSequenceManDlg dlg(StoredPresets(), m_ctx.askName, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    if (m_ctx.profile)
        m_ctx.profile->writeBinary(SequencerSection, QStringLiteral("save"),
                                   Bytes(WriteSequencerBlob(dlg.presets())));
    // Reloading brings m_presets in line with what was just stored; the menu picks it up the next
    // time it opens.
    LoadPresets();
}

void CSequencerPage::WritePresets()
{
    if (m_ctx.profile)
        m_ctx.profile->writeBinary(SequencerSection, QStringLiteral("save"),
                                   Bytes(WriteSequencerBlob(m_presets)));
}

void CSequencerPage::OnInitDialog()
{
    LoadPresets();
    m_mode->addItem(SequencerText("ids_dis"));
    m_mode->addItem(SequencerText("ids_plan"));
    // The third entry exists only with a camera that supports the sequencer. Its index, 2, is the
    // mode value tested in Recolour and OnApply, so the order of the entries matters.
    if (m_ctx.sequencerSupported)
        m_mode->addItem(SequencerText("ids_seqopt"));
    const int32_t mode = m_ctx.sequencerMode ? *m_ctx.sequencerMode : 0;
    // The clamp keeps the index among the entries present: a mode of 2 selects entry 1 when the
    // third entry was not added.
    m_mode->setCurrentIndex(std::clamp(mode, 0, m_mode->count() - 1));
    m_list->setHorizontalHeaderLabels({SequencerText("ids_index"), SequencerText("ids_expti"),
                                       SequencerText("ids_gain"), SequencerText("ids_delay")});
    m_list->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    if (m_ctx.sequencerList && !m_ctx.sequencerList->steps.empty())
        ShowPlan(m_ctx.sequencerList->steps);
    FillPresetMenu();
    Recolour();
    // Connected after the first fill, so setting the initial index does not run the handler;
    // Recolour has already been called once by hand.
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this] { Recolour(); });
    connect(m_spin, &QSpinBox::valueChanged, this, [this](int v) {
        m_count->setText(QString::number(v));
        SetStepCount(v);
    });
    // The Return key raises both signals. Only returnPressed may complain, so the user sees one
    // message, and merely leaving the field with bad text stays quiet.
    connect(m_count, &QLineEdit::returnPressed, this, [this] { OnStepCountEntered(true); });
    connect(m_count, &QLineEdit::editingFinished, this, [this] { OnStepCountEntered(false); });
    connect(m_list, &QTableWidget::cellDoubleClicked, this, &CSequencerPage::OnStepCellDoubleClick);
}

void CSequencerPage::FillPresetMenu()
{
    // One menu for the page's life, filled each time it opens: the list changes from the
    // menu's own items (saving, managing), and a menu replaced while it still handles the
    // click that changed it would be freed under its own feet.
    QMenu* menu = m_preset->menu();
    // QMenu::clear deletes the actions the menu owns, and their connections go with them, so
    // refilling does not pile up handlers.
    menu->clear();
    connect(menu->addAction(QStringLiteral("&Save...")), &QAction::triggered, this,
            &CSequencerPage::SavePresetAs);
    connect(menu->addAction(QStringLiteral("&Management...")), &QAction::triggered, this,
            &CSequencerPage::ManagePresets);
    menu->addSeparator();
    for (int i = 0; i < int(m_presets.size()); ++i) {
        QString name = QString::fromStdU16String(m_presets[size_t(i)].name);
        // A single ampersand would be taken as a shortcut mark: "R&G" has to be passed as "R&&G"
        // to appear as typed.
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The action remembers a position, not a preset, which holds because the menu is rebuilt
        // from m_presets before it opens; ApplyPreset checks the range all the same.
        connect(menu->addAction(name), &QAction::triggered, this, [this, i] { ApplyPreset(i); });
    }
}

void CSequencerPage::ApplyPreset(int index)
{
    if (index >= 0 && index < int(m_presets.size()))
        ShowPlan(m_presets[size_t(index)].steps);
}

void CSequencerPage::Recolour()
{
    // Values the chosen mode does not use are shown grey.
    const int mode = m_mode->currentIndex();
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    const QColor text = palette().color(QPalette::Text);
    for (int r = 0; r < m_list->rowCount(); ++r)
        for (int c = 0; c < 4; ++c)
            if (QTableWidgetItem* item = m_list->item(r, c))
                item->setForeground((mode == 0 && c >= 1) || (mode == 2 && c == 3) ? grey : text);
}

// Replaces the whole table and both value arrays with the given steps. A zero exposure, gain or
// delay is shown as an empty cell, which CollectSteps reads back as zero.
void CSequencerPage::ShowPlan(const std::vector<SequencerStep>& steps)
{
    m_count->setText(QString::number(steps.size()));
    m_exposures.assign(steps.size(), 0);
    m_delays.assign(steps.size(), 0);
    // Dropping to no rows first deletes the old items before new ones are put in.
    m_list->setRowCount(0);
    m_list->setRowCount(int(steps.size()));
    for (size_t i = 0; i < steps.size(); ++i) {
        const SequencerStep& s = steps[i];
        m_exposures[i] = s.exposureTime;
        m_delays[i] = s.delay;
        const int r = int(i);
        m_list->setItem(r, 0, new QTableWidgetItem(QString::number(i + 1)));
        m_list->setItem(
            r, 1,
            new QTableWidgetItem(s.exposureTime ? FormatExposureTime(s.exposureTime) : QString()));
        m_list->setItem(r, 2, new QTableWidgetItem(s.gain ? QString::number(s.gain) : QString()));
        m_list->setItem(r, 3, new QTableWidgetItem(s.delay ? FormatDelay(s.delay) : QString()));
    }
    Recolour();
}

// Grows or shrinks the table and keeps the rows that remain. Going from 3 rows to 5 adds rows 4
// and 5 with a number, empty cells and zero values; going back to 3 discards whatever was entered
// in them.
void CSequencerPage::SetStepCount(int n)
{
    n = std::clamp(n, 0, 255);
    const int before = m_list->rowCount();
    m_list->setRowCount(n);
    // Both arrays must change together with the row count, as the other methods index them by row.
    m_exposures.resize(size_t(n), 0);
    m_delays.resize(size_t(n), 0);
    for (int r = before; r < n; ++r)
        for (int c = 0; c < 4; ++c)
            m_list->setItem(r, c,
                            new QTableWidgetItem(c == 0 ? QString::number(r + 1) : QString()));
    Recolour();
}

void CSequencerPage::OnStepCountEntered(bool verbose)
{
    uint64_t value = 0;
    const NumberTextState s = ParseULongText(m_count->text(), value);
    // The limit matches the range of the spin box: 255 is taken, 256 is not.
    if (s == NumberTextState::Ok && value < 256) {
        SetStepCount(int(value));
        return;
    }
    if (!verbose)
        return;
    m_count->setFocus();
    TriggerPageMessage(this, s == NumberTextState::Ok ? SequencerText("ids_outofrange")
                                                      : SequencerText("ids_integerinvalid"));
}

void CSequencerPage::OnStepCellDoubleClick(int row, int column)
{
    CameraControl* c = m_ctx.camera;
    if (row < 0 || row >= m_list->rowCount() || size_t(row) >= m_exposures.size())
        return;
    if (column == 1 && c && m_ctx.askExposure) {
        uint32_t current = 0, mn = 0, mx = 0, def = 0, chosen = 0;
        // The present exposure of the camera is offered as the starting value, not the one already
        // stored in the row.
        c->get_RealExpoTime(&current);
        c->get_ExpTimeRange(&mn, &mx, &def);
        if (m_ctx.askExposure(mn, mx, current, chosen))
            m_exposures[size_t(row)] = chosen;
        // Runs after a cancelled question too, and then just rewrites the stored value; a zero
        // leaves the cell as it is.
        if (m_exposures[size_t(row)])
            m_list->item(row, 1)->setText(FormatExposureTime(m_exposures[size_t(row)]));
    } else if (column == 2 && c && m_ctx.askGain) {
        uint16_t current = 0, mn = 0, mx = 0, def = 0, chosen = 0;
        c->get_ExpoAGain(&current);
        c->get_ExpoAGainRange(&mn, &mx, &def);
        if (m_ctx.askGain(mn, mx, current, chosen))
            m_list->item(row, 2)->setText(QString::number(chosen));
    } else if (column == 3 && m_ctx.askDelay) {
        // A delay needs no camera, unlike exposure and gain, whose ranges come from it.
        uint32_t delay = 0;
        if (m_ctx.askDelay(delay)) {
            m_delays[size_t(row)] = delay;
            m_list->item(row, 3)->setText(FormatDelay(delay));
        }
    }
    Recolour();
}

// Builds the steps from the count field, the arrays and the gain cells, and returns false at the
// first bad value. On failure steps may hold the rows read so far and must not be used. With
// allowEmpty, an empty or zero count succeeds with no steps, which is how OnApply lets a plan be
// cleared.
bool CSequencerPage::CollectSteps(std::vector<SequencerStep>& steps, bool allowEmpty)
{
    steps.clear();
    uint64_t count = 0;
    const NumberTextState s = ParseULongText(m_count->text(), count);
    if (allowEmpty && (s == NumberTextState::Empty || (s == NumberTextState::Ok && count == 0)))
        return true;
    if (s != NumberTextState::Ok || count < 1 || count > 255) {
        m_count->setFocus();
        TriggerPageMessage(this, SequencerText("ids_integerinvalid"));
        return false;
    }
    // The count comes from the text field, so it is checked against the real rows before it serves
    // as an index. With 3 rows and a count of 5 the call fails without a message.
    if (uint64_t(m_list->rowCount()) < count || m_exposures.size() < count)
        return false;
    // The maxima stay 0 without a camera, and a maximum of 0 turns the matching range check off
    // below.
    uint32_t emin = 0, emax = 0, edef = 0;
    uint16_t gmin = 0, gmax = 0, gdef = 0;
    if (m_ctx.camera) {
        m_ctx.camera->get_ExpTimeRange(&emin, &emax, &edef);
        m_ctx.camera->get_ExpoAGainRange(&gmin, &gmax, &gdef);
    }
    for (size_t i = 0; i < count; ++i) {
        SequencerStep step;
        step.exposureTime = m_exposures[i];
        step.delay = m_delays[i];
        // A zero exposure skips the range check; only the first step is refused for it, just
        // below. The gain follows the same pattern: later steps may leave both empty.
        if (step.exposureTime && emax && (step.exposureTime < emin || step.exposureTime > emax)) {
            // Values go in by position; the text itself is never a format.
            TriggerPageMessage(this, SequencerText("ids_exptimeoutofrange")
                                         .arg(FormatExposureTime(emin), FormatExposureTime(emax)));
            return false;
        }
        if (i == 0 && step.exposureTime == 0) {
            TriggerPageMessage(this, SequencerText("ids_exptimeempty"));
            return false;
        }
        const QTableWidgetItem* item = m_list->item(int(i), 2);
        uint64_t gain = 0;
        const NumberTextState g = ParseULongText(item ? item->text() : QString(), gain);
        // Only unreadable text is refused here. An empty cell leaves the gain at 0 and passes,
        // except in the first row.
        if (g == NumberTextState::Invalid) {
            TriggerPageMessage(this, SequencerText("ids_inputv"));
            return false;
        }
        if (gain && gmax && (gain < gmin || gain > gmax)) {
            TriggerPageMessage(this, SequencerText("ids_outofrange"));
            return false;
        }
        if (i == 0 && gain == 0) {
            TriggerPageMessage(this, SequencerText("ids_inputv"));
            return false;
        }
        step.gain = uint32_t(gain);
        steps.push_back(step);
    }
    return true;
}

bool CSequencerPage::OnApply()
{
    if (!CommitWholeNumberBoxes(this))
        return false;
    std::vector<SequencerStep> steps;
    if (!CollectSteps(steps, true))
        return false;
    const int32_t mode = m_mode->currentIndex();
    bool changed = false;
    // A new mode must count as a change by itself, or switching it with the same steps would never
    // reach the camera.
    if (m_ctx.sequencerMode && mode != *m_ctx.sequencerMode) {
        *m_ctx.sequencerMode = mode;
        changed = true;
    }
    // Modes 1 and 2 need at least one step; only mode 0 can be applied with an empty plan.
    if (mode != 0 && steps.empty()) {
        m_count->setFocus();
        TriggerPageMessage(this, SequencerText("ids_inputv"));
        return false;
    }
    SequencerPlan* plan = m_ctx.sequencerList;
    // With the same mode and equal steps the camera and the stored plan are left untouched.
    if (plan && (changed || plan->steps != steps)) {
        if (CameraControl* c = m_ctx.camera; c && m_ctx.sequencerSupported) {
            // Leaving mode 2 has to reach the camera as well, so the option is sent for each mode,
            // with 0 for modes 0 and 1.
            c->put_Option(TriggerOption::SequencerOnOff, mode == 2 ? 1 : 0);
            if (mode == 2) {
                const SequencerProgram p = ProgramSequencer(steps);
                // The first exposure and gain have calls of their own and go out before the option
                // list; a zero is not sent.
                if (p.firstExposure)
                    c->put_ModeExpoTime(true, p.firstExposure);
                if (p.firstGain)
                    c->put_ExpoAGain(uint16_t(p.firstGain));
                for (const auto& [option, value] : p.options)
                    c->put_Option(option, value);
            }
        }
        plan->steps = steps;
        // The plan is stored under the model name, so each model keeps its own, and without a name
        // nothing is written. It is a blob with a single entry, or an empty value when there are
        // no steps.
        if (m_ctx.profile && !m_ctx.modelName.isEmpty())
            m_ctx.profile->writeBinary(SequencerSection, m_ctx.modelName,
                                       steps.empty() ? QByteArray()
                                                     : Bytes(WriteSequencerBlob({*plan})));
    }
    WritePresets();
    if (m_ctx.setSequenceProgress && plan)
        m_ctx.setSequenceProgress(uint32_t(plan->steps.size()));
    return true;
}

void CSequencerPage::SavePresetAs()
{
    // At 32 presets the command does nothing, without a message.
    if (m_presets.size() >= MaxPresets)
        return;
    std::vector<SequencerStep> steps;
    // Unlike OnApply, this passes false: a preset needs at least one step.
    if (!CollectSteps(steps, false))
        return;
    std::vector<QString> taken;
    for (const SequencerPlan& p : m_presets)
        taken.push_back(QString::fromStdU16String(p.name));
    QString name;
    if (!m_ctx.askName || !m_ctx.askName(QString(), taken, name))
        return;
    SequencerPlan plan;
    plan.name = name.toStdU16String();
    plan.steps = std::move(steps);
    m_presets.push_back(std::move(plan));
    WritePresets();
}
